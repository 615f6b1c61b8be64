/*
 * Reads the text of a repeat value into a rule, writes a rule back as text, and steps a date one
 * occurrence forward or back. Reading lower-cases the text, tries the fixed words, then the
 * "every" form, and last a comma list of weekdays. Different spellings of one schedule collapse
 * into one kind, so rules read from text can be compared with ==. Both step directions share one
 * function that takes the sign as +1 or -1 and works on local calendar days.
 */
#include "records/RepeatRule.h"

#include "util/LocalTime.h"
#include "util/Text.h"

#include <algorithm>
#include <iterator>

namespace corvantis {
namespace {

// dayListFrom compares its list with this one by ==, so the order here must be the one weekOrder()
// gives.
const QList<Weekday>& mondayToFriday()
{
    static const QList<Weekday> days{Weekday::mon, Weekday::tue, Weekday::wed, Weekday::thu,
                                     Weekday::fri};
    return days;
}

// Takes what follows "every": " 3d" gives 3 and the unit "d". Blanks before the number are
// optional, and without a number there is no rule, so "everyday" gives nothing.
std::optional<RepeatRule> everyFromRest(QStringView rest)
{
    qsizetype i = 0;
    while (i < rest.size() && rest[i].isSpace())
        ++i;
    const qsizetype runStart = i;
    while (i < rest.size() && rest[i].isNumber())
        ++i;
    const QStringView run = rest.mid(runStart, i - runStart);
    if (run.isEmpty())
        return std::nullopt;
    // Numerals of other scripts are no rule; a long run saturates and fails the range check.
    int n = 0;
    for (QChar c : run) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        // n is at most 1000000 before each step, so the product stays below the limit of a 32-bit
        // int.
        n = std::min(n * 10 + (c.unicode() - u'0'), 1000000);
    }
    if (n < 1 || n > RepeatRule::maxDays)
        return std::nullopt;
    const QStringView unit = Text::trimmedView(rest.mid(i));
    // A bare number counts days, so "every 3" equals "every 3d"; "every 2 weeks" is no rule.
    if (!(unit.isEmpty() || unit == u"d" || unit == u"day" || unit == u"days"))
        return std::nullopt;
    // Steps that have a word of their own take that kind: "every 7 days" becomes weekly and is
    // written back as "weekly".
    if (n == 1)
        return RepeatRule::daily();
    if (n == 7)
        return RepeatRule::weekly();
    return RepeatRule::everyDays(n);
}

// One unknown name rejects the whole list, while empty pieces and repeats are passed over:
// "thu,mon,,thu" gives the same rule as "mon,thu".
std::optional<RepeatRule> dayListFrom(QStringView t)
{
    QList<Weekday> found;
    for (QStringView piece : t.split(u',', Qt::SkipEmptyParts)) {
        const auto d = weekdayNamed(piece);
        if (!d)
            return std::nullopt;
        if (!found.contains(*d))
            found.append(*d);
    }
    if (found.isEmpty())
        return std::nullopt;
    QList<Weekday> ordered;
    for (Weekday d : weekOrder())
        if (found.contains(d))
            ordered.append(d);
    if (ordered == mondayToFriday())
        return RepeatRule::weekdays();
    return RepeatRule::days(ordered);
}

// Moves from the local day of d by one occurrence, with s as +1 or -1. A target day that can't be
// represented falls back to a valid day instead of an invalid time.
QDateTime stepFrom(const RepeatRule& rule, const QDateTime& d, int s)
{
    const QDate day = d.toLocalTime().date();
    const QDateTime start = LocalTime::startOfDay(day);
    if (!start.isValid())
        return start;

    auto shifted = [&](qint64 days) {
        const QDate to = day.addDays(days);
        const QDateTime r = to.isValid() ? LocalTime::startOfDay(to) : QDateTime();
        return r.isValid() ? r : start;
    };

    switch (rule.kind) {
    case RepeatRule::Kind::daily:
        return shifted(s);
    case RepeatRule::Kind::weekly:
        return shifted(7LL * s);
    case RepeatRule::Kind::everyDays:
        // A hand-built rule may hold a step below 1; it still moves a day, never stays.
        return shifted(qint64(std::max(rule.step, 1)) * s);
    case RepeatRule::Kind::monthly: {
        // Each step counts from the day given, so in a common year 31 January leads to 28
        // February, and that leads to 28 March.
        const QDate to = day.addMonths(s); // clamps to the last day of a shorter month
        const QDateTime r = to.isValid() ? LocalTime::resolve(to, start.time()) : QDateTime();
        return r.isValid() ? r : start;
    }
    case RepeatRule::Kind::days:
    case RepeatRule::Kind::weekdays: {
        const QList<Weekday>& set =
            rule.kind == RepeatRule::Kind::weekdays ? mondayToFriday() : rule.dayList;
        // Seven days visit each weekday once, so a list with a day in it matches by the last
        // round. Weekdays from a Friday pass Saturday and Sunday and stop at Monday, i = 3; a list
        // of just Monday, asked on a Monday, stops at i = 7. An empty list ends seven days away.
        QDateTime reached = start;
        for (int i = 1; i <= 7; ++i) {
            const QDate to = day.addDays(qint64(i) * s);
            const QDateTime r = to.isValid() ? LocalTime::startOfDay(to) : QDateTime();
            if (!r.isValid())
                return reached;
            reached = r;
            if (set.contains(weekdayOf(to)))
                return r;
        }
        return reached;
    }
    }
    return start;
}

} // namespace

// Neither checks nor normalises n: everyDays(1) steps like daily() but is not equal to it, and its
// token "every 1d" reads back as daily.
RepeatRule RepeatRule::everyDays(int n)
{
    return {Kind::everyDays, n, {}};
}

RepeatRule RepeatRule::days(QList<Weekday> list)
{
    return {Kind::days, 0, std::move(list)};
}

std::optional<RepeatRule> RepeatRule::fromToken(QStringView token)
{
    // Every repeating line is read on every pass: a short ASCII rule is lower-cased on the
    // stack, anything else through the full mapping.
    const QStringView trimmed = Text::trimmedView(token);
    char16_t buf[48];
    QString wide;
    // Views either buf or wide, so both must outlive it.
    QStringView t;
    if (trimmed.size() <= qsizetype(std::size(buf))
        && std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        for (qsizetype i = 0; i < trimmed.size(); ++i) {
            const char16_t u = trimmed[i].unicode();
            buf[i] = (u >= u'A' && u <= u'Z') ? char16_t(u + 32) : u;
        }
        t = QStringView(buf, trimmed.size());
    } else {
        wide = Text::lower(trimmed);
        t = wide;
    }
    if (t.isEmpty())
        return std::nullopt;
    if (t == u"daily")
        return daily();
    if (t == u"weekdays" || t == u"weekday")
        return weekdays();
    if (t == u"weekly")
        return weekly();
    if (t == u"monthly")
        return monthly();
    if (t.startsWith(u"every"))
        return everyFromRest(t.mid(5));
    return dayListFrom(t);
}

QString RepeatRule::token() const
{
    switch (kind) {
    case Kind::everyDays:
        return QStringLiteral("every ") + QString::number(step) + u'd';
    case Kind::days: {
        QStringList parts;
        for (Weekday d : dayList)
            parts.append(weekdayToken(d));
        return parts.join(u',');
    }
    case Kind::daily:
        return QStringLiteral("daily");
    case Kind::weekdays:
        return QStringLiteral("weekdays");
    case Kind::weekly:
        return QStringLiteral("weekly");
    case Kind::monthly:
        return QStringLiteral("monthly");
    }
    return {};
}

QString RepeatRule::shortLabel() const
{
    if (kind != Kind::days)
        return token();
    QStringList parts;
    for (Weekday d : dayList)
        parts.append(weekdayToken(d));
    return parts.join(u' ');
}

QDateTime RepeatRule::nextDate(const QDateTime& after) const
{
    return stepFrom(*this, after, +1);
}

// Not an exact inverse of nextDate: with weekdays, Saturday leads on to Monday, but Monday leads
// back to Friday.
QDateTime RepeatRule::previousDate(const QDateTime& before) const
{
    return stepFrom(*this, before, -1);
}

} // namespace corvantis
