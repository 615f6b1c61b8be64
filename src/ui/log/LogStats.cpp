/*
 * Computes the log's figures by walking the parsed days afresh on each call; nothing is stored
 * between calls. The counts rest on the number of entries per section, while listed filters with
 * hasRecord before it sorts.
 */
#include "ui/log/LogStats.h"

#include "records/DurationParser.h"
#include "util/DateText.h"

namespace corvantis::LogStats {

int totalCompleted(const QList<DoneDay>& days)
{
    int total = 0;
    for (const DoneDay& day : days)
        total += int(day.entries.size());
    return total;
}

int thisWeekCompleted(const QList<DoneDay>& days, QDate today, Qt::DayOfWeek firstDay)
{
    if (!today.isValid())
        return 0;
    // Steps back to the start of the week. For a Wednesday (3) and a Monday start (1), (3 - 1 + 7)
    // % 7 gives 2 days back; for a Sunday start (7) it gives 3. Adding 7 keeps the remainder from
    // going negative.
    const QDate start = today.addDays(-((today.dayOfWeek() - int(firstDay) + 7) % 7));
    const QDate end = start.addDays(7);
    int count = 0;
    for (const DoneDay& day : days) {
        const auto date = DateText::parseDay(day.date);
        // The end is exclusive: it is already the first day of the next week.
        if (date && *date >= start && *date < end)
            count += int(day.entries.size());
    }
    return count;
}

std::optional<BestDay> bestDay(const QList<DoneDay>& days)
{
    if (days.isEmpty())
        return std::nullopt;
    const DoneDay* best = &days.first();
    for (const DoneDay& day : days) {
        if (day.entries.size() > best->entries.size())
            best = &day;
    }
    // The best day being empty means that every day is.
    if (best->entries.isEmpty())
        return std::nullopt;
    return BestDay{best->date, int(best->entries.size())};
}

int activeDays(const QList<DoneDay>& days)
{
    int count = 0;
    for (const DoneDay& day : days)
        count += day.entries.isEmpty() ? 0 : 1;
    return count;
}

QHash<QString, int> clearedByDay(const QList<DoneDay>& days)
{
    QHash<QString, int> counts;
    counts.reserve(days.size());
    // A heading not seen before starts at 0, so a section without entries still leaves a key in
    // the result.
    for (const DoneDay& day : days)
        counts[day.date] += int(day.entries.size());
    return counts;
}

bool hasRecord(const DoneDay& day)
{
    return !day.entries.isEmpty() || !day.calls.isEmpty() || day.closed.has_value();
}

QList<DoneDay> listed(const QList<DoneDay>& days)
{
    QList<DoneDay> out;
    out.reserve(days.size());
    for (const DoneDay& day : days) {
        if (hasRecord(day))
            out.append(day);
    }
    return DoneLogParser::newestFirst(std::move(out));
}

qint64 burned(const DoneDay& day)
{
    qint64 minutes = 0;
    // An effort that reads as 30 minutes beside one that cannot be read comes to 45.
    for (const DoneEntry& entry : day.entries)
        minutes = DurationParser::add(minutes, DurationParser::strictMinutes(entry.effort).value_or(15));
    return minutes;
}

QString noteCount(const DoneEntry& entry)
{
    const qsizetype n = entry.notes.size();
    return QString::number(n) + (n == 1 ? QStringLiteral(" note") : QStringLiteral(" notes"));
}

} // namespace corvantis::LogStats
