/*
 * Turns typed durations into whole minutes and back, and does arithmetic on them that stops at the
 * ends of the range. strictMinutes scans left to right with digitRun and accepts a text only when
 * nothing is left over; parseMinutes puts a default on top of it. Nothing here keeps state between
 * calls, so they can come in any order.
 */
#include "records/DurationParser.h"

#include <algorithm>
#include <limits>

namespace corvantis::DurationParser {
namespace {

constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

// Reads a run of ASCII digits starting at i. The run's value is 0 when it does not fit.
qsizetype digitRun(QStringView s, qsizetype i, qint64& value)
{
    value = 0;
    bool fits = true;
    qsizetype j = i;
    for (; j < s.size(); ++j) {
        const char16_t c = s[j].unicode();
        if (c < u'0' || c > u'9')
            break;
        // Once the value no longer fits, the loop still counts digits, so the returned length
        // covers the whole run and the caller can step over it to the unit letter.
        if (fits && (__builtin_mul_overflow(value, qint64(10), &value)
                     || __builtin_add_overflow(value, qint64(c - u'0'), &value)))
            fits = false;
    }
    if (!fits)
        value = 0;
    return j - i;
}

} // namespace

std::optional<qint64> strictMinutes(QStringView text)
{
    // Every task line has an effort: the usual text without white space is read in place.
    QString stripped;
    QStringView s = text;
    if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); })) {
        stripped.reserve(text.size());
        for (QChar c : text)
            if (!c.isSpace()) // QChar::isSpace is exactly the White_Space property
                stripped.append(c);
        // From here on s is a view into stripped, which is why stripped is declared outside this
        // block and must outlive the scan.
        s = stripped;
    }
    if (s.isEmpty())
        return std::nullopt;

    qint64 hours = 0;
    qint64 minutes = 0;
    qsizetype i = 0;
    qint64 first = 0;
    const qsizetype firstLen = digitRun(s, i, first);
    if (firstLen == 0)
        return std::nullopt;
    i += firstLen;
    if (i < s.size() && s[i] == u'h') {
        hours = first;
        ++i;
        qint64 second = 0;
        const qsizetype secondLen = digitRun(s, i, second);
        // Minutes after hours are optional, but digits there need their "m": "1h30m" gives 60 + 30
        // = 90, "2h" gives 120, and "1h30" is rejected.
        if (secondLen > 0) {
            i += secondLen;
            if (i >= s.size() || s[i] != u'm')
                return std::nullopt;
            minutes = second;
            ++i;
        }
    } else if (i < s.size() && s[i] == u'm') {
        minutes = first;
        ++i;
    } else {
        return std::nullopt;
    }
    if (i != s.size())
        return std::nullopt;

    qint64 total = 0;
    if (__builtin_mul_overflow(hours, qint64(60), &total) || __builtin_add_overflow(total, minutes, &total))
        return qint64(0);
    return total;
}

qint64 parseMinutes(QStringView text)
{
    return strictMinutes(text).value_or(15);
}

QString format(qint64 minutes)
{
    if (minutes >= -59 && minutes <= 59)
        return QString::number(minutes) + u'm';
    const qint64 h = minutes / 60; // truncates toward zero; the remainder keeps the sign
    const qint64 r = minutes % 60;
    if (r == 0)
        return QString::number(h) + u'h';
    return QString::number(h) + QStringLiteral("h ") + QString::number(r) + u'm';
}

qint64 add(qint64 a, qint64 b)
{
    qint64 r = 0;
    // A sum can overflow only when both operands have the same sign, so the sign of b alone tells
    // which end was passed.
    if (__builtin_add_overflow(a, b, &r))
        return b > 0 ? kMax : kMin;
    return r;
}

qint64 toSeconds(qint64 minutes)
{
    qint64 r = 0;
    if (__builtin_mul_overflow(minutes, qint64(60), &r))
        return minutes > 0 ? kMax : kMin;
    return r;
}

int toInt(qint64 minutes)
{
    if (minutes > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (minutes < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return int(minutes);
}

} // namespace corvantis::DurationParser
