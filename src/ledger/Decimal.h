#pragma once

#include <QStringView>
#include <limits>
#include <optional>

namespace corvantis::detail {

// A strict decimal integer: an optional "+" or "-", then digits only; anything else, or a
// value beyond 64 bits, gives nothing. Counters and tokens written by hand go through this.
inline std::optional<qint64> parseDecimal(QStringView s)
{
    bool negative = false;
    if (!s.isEmpty() && (s.front() == u'+' || s.front() == u'-')) {
        negative = s.front() == u'-';
        s = s.mid(1);
    }
    if (s.isEmpty())
        return std::nullopt;
    quint64 v = 0;
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    for (QChar c : s) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const quint64 d = c.unicode() - u'0';
        if (v > (limit - d) / 10)
            return std::nullopt;
        v = v * 10 + d;
    }
    if (negative)
        return v == quint64(std::numeric_limits<qint64>::max()) + 1
                   ? std::numeric_limits<qint64>::min()
                   : -qint64(v);
    return qint64(v);
}

} // namespace corvantis::detail
