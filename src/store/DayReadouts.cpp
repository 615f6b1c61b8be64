/*
 * Turns a Day into the figures and lists that describe it, without changing it or keeping anything
 * between calls, so the functions can be called in any order. Two sums feed the load readings:
 * calibrated minutes for what is still queued today and raw estimates for what is done.
 * cautionTest weighs them against capacity, the end of the day and busy times, and both
 * cautionActive and dayFit take their verdict from it. Most readings use day.now, but todayDoneDay
 * and staleCandidates ask Clock.
 */
#include "store/DayReadouts.h"

#include "planning/CalendarReader.h"
#include "planning/RitualStreak.h"
#include "planning/Scheduler.h"
#include "planning/StaleSweep.h"
#include "util/Clock.h"

namespace corvantis::DayReadouts {
namespace {

qint64 calibratedMinutes(const Day& day, const TodoItem& task)
{
    return Scheduler::effectiveMinutes(task, day.context);
}

qint64 plannedMinutes(const Day& day)
{
    qint64 planned = 0;
    for (const TodoItem& task : day.queue.today)
        planned += calibratedMinutes(day, task);
    return planned;
}

// The raw estimates of what is done today, not calibrated.
qint64 minutesDoneToday(const Day& day)
{
    qint64 sum = 0;
    for (const TodoItem& task : day.queue.completedToday)
        sum += task.effortMinutes;
    return sum;
}

QList<Commitments::Interval> busyAt(const Day& day, const QDateTime& now)
{
    return day.calendar ? day.calendar->busy(now) : QList<Commitments::Interval>{};
}

bool cautionTest(const Day& day, qint64 planned, qint64 done)
{
    // Done work uses up capacity first: with 240 minutes of capacity, 180 done and 90 planned, 60
    // remain and the test is true. The floor at 0 keeps an overrun from counting against an empty
    // plan, since -60 < 0 would hold.
    qint64 remaining = day.context.dailyCapacityMinutes - done;
    if (remaining < 1)
        remaining = 0;
    const QDateTime end = Scheduler::endOfDay(day.now, day.context);
    const bool late = day.now.addSecs(planned * 60) > end;
    const QList<Commitments::Interval> busy = busyAt(day, day.now);
    if (!busy.isEmpty()) {
        // Free time is compared in seconds, hence the factor 60; a plan that exactly fills it
        // still passes.
        const double free = Commitments::freeTime(day.now, end, busy);
        return late || double(planned) * 60.0 > free || remaining < planned;
    }
    return late || remaining < planned;
}

} // namespace

Commitments::Flow todayFlow(const Day& day)
{
    QList<qint64> efforts;
    for (const TodoItem& task : day.queue.today)
        efforts.append(calibratedMinutes(day, task));
    return Commitments::flow(efforts, day.now, busyAt(day, day.now));
}

WeekLoad weekLoad(const Day& day)
{
    return Scheduler::projectWeek(day.admittedTodos, day.queue.today, day.armedRepeats, day.context, day.now,
                                  minutesDoneToday(day));
}

bool cautionActive(const Day& day)
{
    // An empty plan never warns, even when day.now is past the end and cautionTest alone would
    // report it late.
    if (day.queue.today.isEmpty())
        return false;
    return cautionTest(day, plannedMinutes(day), minutesDoneToday(day));
}

DayFit dayFit(const Day& day)
{
    const qint64 planned = plannedMinutes(day);
    const qint64 done = minutesDoneToday(day);
    // The verdict isn't just the sum against capacity: 60 done plus 120 planned is under 240, yet
    // doesn't fit with an hour left.
    return DayFit{done + planned, day.context.dailyCapacityMinutes, !cautionTest(day, planned, done)};
}

int streakAfterClosing(const Day& day)
{
    const QString today = day.now.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
    // Edits a copy, so asking for the streak closes nothing in doneLog; a closing time already
    // there is kept.
    QList<DoneDay> days = day.doneLog;
    bool found = false;
    for (DoneDay& d : days) {
        if (d.date != today)
            continue;
        if (!d.closed)
            d.closed = QStringLiteral("00:00");
        found = true;
        break;
    }
    if (!found) {
        DoneDay closed;
        closed.id = today;
        closed.date = today;
        closed.closed = QStringLiteral("00:00");
        days.append(closed);
    }
    return RitualStreak::compute(days, day.now.toLocalTime().date());
}

std::optional<DayNote> dayNote(const Day& day)
{
    if (day.errorMessage)
        return std::nullopt;
    return DayNotes::pick(day.queue, day.doneLog, day.context, day.now);
}

std::optional<DoneDay> todayDoneDay(const Day& day)
{
    const QString today = Clock::current().now().toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
    for (const DoneDay& d : day.doneLog) {
        if (d.date == today)
            return d;
    }
    return std::nullopt;
}

QList<TodoItem> staleCandidates(const Day& day)
{
    return StaleSweep::candidates(day.queue.tomorrow + day.queue.backlog, 7, Clock::current().now());
}

} // namespace corvantis::DayReadouts
