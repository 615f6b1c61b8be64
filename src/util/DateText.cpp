/*
 * Turns dates and times into fixed-width text and back. The two writers of a full stamp convert to
 * local time first and drop the seconds. Their readers check length and separator, pass the halves
 * to parseDay and parseClock, and let LocalTime::resolve pick the instant; malformed text gives
 * nullopt.
 */
#include "util/DateText.h"

#include "util/LocalTime.h"

namespace corvantis::DateText {
namespace {

// Callers check the length first, as nothing here bounds the index. Only ASCII digits pass, so a
// sign or space fails.
bool digits(QStringView s, qsizetype from, qsizetype count, int& out)
{
    out = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        out = out * 10 + (c - u'0');
    }
    return true;
}

QString pad(int v, int width)
{
    return QString::number(v).rightJustified(width, u'0');
}

std::optional<QDateTime> parseDayAndClock(QStringView s, QChar separator)
{
    if (s.size() != 16 || s[10] != separator)
        return std::nullopt;
    // In 2024-03-05 14:30 the day fills indexes 0 to 9, the separator is index 10 and the clock
    // starts at 11.
    const auto d = parseDay(s.left(10));
    const auto t = parseClock(s.mid(11));
    if (!d || !t)
        return std::nullopt;
    QDateTime r = LocalTime::resolve(*d, *t);
    if (!r.isValid())
        return std::nullopt;
    return r;
}

} // namespace

QString day(QDate d)
{
    return pad(d.year(), 4) + u'-' + pad(d.month(), 2) + u'-' + pad(d.day(), 2);
}

QString clock(QTime t)
{
    return pad(t.hour(), 2) + u':' + pad(t.minute(), 2);
}

QString stamp(const QDateTime& t)
{
    const QDateTime l = t.toLocalTime();
    return day(l.date()) + u' ' + clock(l.time());
}

QString isoMinute(const QDateTime& t)
{
    const QDateTime l = t.toLocalTime();
    return day(l.date()) + u'T' + clock(l.time());
}

std::optional<QDate> parseDay(QStringView s)
{
    int y, m, d;
    if (s.size() != 10 || s[4] != u'-' || s[7] != u'-' || !digits(s, 0, 4, y) || !digits(s, 5, 2, m)
        || !digits(s, 8, 2, d))
        return std::nullopt;
    // Digits alone would let 2023-02-30 through; the validity check rejects it.
    const QDate r(y, m, d);
    if (!r.isValid())
        return std::nullopt;
    return r;
}

std::optional<QTime> parseClock(QStringView s)
{
    int h, m;
    if (s.size() != 5 || s[2] != u':' || !digits(s, 0, 2, h) || !digits(s, 3, 2, m))
        return std::nullopt;
    // Likewise 24:00 has the right shape but is no valid QTime.
    const QTime r(h, m);
    if (!r.isValid())
        return std::nullopt;
    return r;
}

std::optional<QDateTime> parseStamp(QStringView s)
{
    return parseDayAndClock(s, u' ');
}

std::optional<QDateTime> parseIsoMinute(QStringView s)
{
    return parseDayAndClock(s, u'T');
}

} // namespace corvantis::DateText
