/*
 * Counts closed days backwards from today, or from yesterday while today is still open, stepping
 * over a forgiven gap without counting it.
 */
#include "planning/RitualStreak.h"

#include "util/DateText.h"

#include <QSet>

namespace corvantis::RitualStreak {

namespace {

QDate weekStart(QDate day, Qt::DayOfWeek first)
{
    // Adding 7 keeps the remainder from going negative: Wednesday (3) with weeks starting Sunday
    // (7) gives 3 days back.
    return day.addDays(-((day.dayOfWeek() - int(first) + 7) % 7));
}

} // namespace

int compute(const QList<DoneDay>& days, QDate today, Qt::DayOfWeek firstDayOfWeek)
{
    QSet<QDate> closed;
    for (const DoneDay& day : days) {
        if (!day.closed)
            continue;
        if (const auto date = DateText::parseDay(day.date))
            closed.insert(*date);
    }
    if (closed.isEmpty())
        return 0;

    QDate cursor = today;
    if (!closed.contains(cursor))
        cursor = cursor.addDays(-1);
    int count = 0;
    bool graceUsed = false;
    QDate graceWeek;
    for (;;) {
        if (closed.contains(cursor)) {
            ++count;
            cursor = cursor.addDays(-1);
            continue;
        }
        const QDate week = weekStart(cursor, firstDayOfWeek);
        if (graceUsed && week == graceWeek)
            break;
        graceWeek = week;
        // Two missed days in a row end the streak, even when this week's grace is unused.
        if (!closed.contains(cursor.addDays(-1)))
            break;
        graceUsed = true;
        cursor = cursor.addDays(-1);
    }
    return count;
}

} // namespace corvantis::RitualStreak
