#pragma once

#include "vault/DoneLog.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

// The Log screen's figures, derived from the parsed documents at every redraw and never kept.
// Only entries (the "- [x] " lines) count anywhere; calls and the started, preflight and closed
// lines of a day do not.
namespace corvantis::LogStats {

struct BestDay {
    QString date;
    int count = 0;
    friend bool operator==(const BestDay&, const BestDay&) = default;
};

// Every entry of every day.
int totalCompleted(const QList<DoneDay>& days);
// Entries of the days of the week that holds `today`, the week starting on `firstDay`. A day
// after the end of that week is not this week; a heading that is not a date never counts.
int thisWeekCompleted(const QList<DoneDay>& days, QDate today, Qt::DayOfWeek firstDay);
// The day with the most entries; a tie keeps the day that comes first in the file. None when
// there are no days or the best has no entries.
std::optional<BestDay> bestDay(const QList<DoneDay>& days);
// Days on which something was completed. A day whose section holds only the morning's
// "started" marker, or only calls or a closing line, was not an active day.
int activeDays(const QList<DoneDay>& days);
// Entries per day heading for the year grid; two sections with one heading add up, as the
// totals do, and a section without entries counts 0.
QHash<QString, int> clearedByDay(const QList<DoneDay>& days);
// Whether a day has anything to show: an entry, a call or its closing line. A section the
// morning card opened and nothing else reached is not listed.
bool hasRecord(const DoneDay& day);
// The days to list, newest heading first; equal headings keep their order from the file.
QList<DoneDay> listed(const QList<DoneDay>& days);
// Minutes a day's entries were planned to take: each entry's effort, 15 for an entry without a
// readable one; calls and measured times add nothing.
qint64 burned(const DoneDay& day);
// "1 note", "3 notes".
QString noteCount(const DoneEntry& entry);

} // namespace corvantis::LogStats
