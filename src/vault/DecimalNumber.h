#pragma once

#include <QStringView>
#include <QtGlobal>
#include <optional>

// Whole numbers as the vault's documents write them (priorities, capacities, carried counts).
namespace corvantis::DecimalNumber {

// Signed decimal whole number of ASCII digits with an optional sign and nothing else.
// `overflow` tells a well-formed number too large for 64 bits from text that is no number.
// Inline: the todo reader calls it for every priority and carried count of a document.
inline std::optional<qint64> parse(QStringView s, bool* overflow = nullptr)
{
    if (overflow)
        *overflow = false;
    qsizetype i = 0;
    bool negative = false;
    if (!s.isEmpty() && (s[0] == u'+' || s[0] == u'-')) {
        negative = s[0] == u'-';
        i = 1;
    }
    if (i >= s.size())
        return std::nullopt;
    qint64 v = 0;
    bool tooBig = false;
    for (; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int d = c - u'0';
        if (!tooBig && (__builtin_mul_overflow(v, qint64(10), &v)
                        || __builtin_add_overflow(v, qint64(negative ? -d : d), &v)))
            tooBig = true;
    }
    if (tooBig) {
        if (overflow)
            *overflow = true;
        return std::nullopt;
    }
    return v;
}

} // namespace corvantis::DecimalNumber
