/*
 * Works out figures about the current plan from the store's members without changing them. Planned
 * work is summed in calibrated minutes and finished work in the tasks' own effort minutes.
 * cautionTest weighs both against the daily capacity, the end of the day and the calendar, on
 * behalf of cautionActive and dayFit.
 */
#include "store/ScheduleStore.h"

#include "planning/CalendarReader.h"
#include "planning/RitualStreak.h"
#include "planning/Scheduler.h"
#include "planning/StaleSweep.h"
#include "util/Clock.h"

namespace corvantis {

qint64 ScheduleStore::calibratedMinutes(const TodoItem& task) const
{
    return Scheduler::effectiveMinutes(task, m_context);
}

qint64 ScheduleStore::minutesDoneToday() const
{
    qint64 sum = 0;
    for (const TodoItem& task : m_queue.completedToday)
        sum += task.effortMinutes;
    return sum;
}

QList<Commitments::Interval> ScheduleStore::busyNow(const QDateTime& now) const
{
    return m_calendar ? m_calendar->busy(now) : QList<Commitments::Interval>{};
}

Commitments::Flow ScheduleStore::todayFlow() const
{
    QList<qint64> efforts;
    for (const TodoItem& task : m_queue.today)
        efforts.append(calibratedMinutes(task));
    return Commitments::flow(efforts, m_now, busyNow(m_now));
}

WeekLoad ScheduleStore::weekLoad() const
{
    return Scheduler::projectWeek(m_admittedTodos, m_queue.today, m_armedRepeats, m_context, m_now, minutesDoneToday());
}

bool ScheduleStore::cautionTest(const QDateTime& now, qint64 planned, qint64 done) const
{
    // Finished work uses up capacity first: with a capacity of 240, 200 done and 60 planned, 40
    // remain and the answer is true. Past capacity the remainder is held at zero, so zero planned
    // minutes don't count as too much.
    qint64 remaining = m_context.dailyCapacityMinutes - done;
    if (remaining < 1)
        remaining = 0;
    const QDateTime end = Scheduler::endOfDay(now, m_context);
    // At 17:00 with 90 minutes planned and a day ending at 18:00, work would run to 18:30, which
    // is late.
    const bool late = now.addSecs(planned * 60) > end;
    const QList<Commitments::Interval> busy = busyNow(now);
    if (!busy.isEmpty()) {
        // Catches a plan that would end in time if the busy intervals didn't take up part of the
        // day.
        const double free = Commitments::freeTime(now, end, busy);
        return late || double(planned) * 60.0 > free || remaining < planned;
    }
    return late || remaining < planned;
}

bool ScheduleStore::cautionActive() const
{
    // An empty plan gives no warning even after the end of the day, where cautionTest would answer
    // true for zero minutes.
    if (m_queue.today.isEmpty())
        return false;
    qint64 planned = 0;
    for (const TodoItem& task : m_queue.today)
        planned += calibratedMinutes(task);
    return cautionTest(m_now, planned, minutesDoneToday());
}

ScheduleStore::DayFit ScheduleStore::dayFit() const
{
    qint64 planned = 0;
    for (const TodoItem& task : m_queue.today)
        planned += calibratedMinutes(task);
    const qint64 done = minutesDoneToday();
    return DayFit{done + planned, m_context.dailyCapacityMinutes, !cautionTest(m_now, planned, done)};
}

int ScheduleStore::streakAfterClosing() const
{
    const QString today = m_now.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
    // Only this copy is marked closed, m_doneLog stays as it is. A closing time already there is
    // kept.
    QList<DoneDay> days = m_doneLog;
    bool found = false;
    for (DoneDay& day : days) {
        if (day.date != today)
            continue;
        if (!day.closed)
            day.closed = QStringLiteral("00:00");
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
    return RitualStreak::compute(days, m_now.toLocalTime().date());
}

std::optional<DayNote> ScheduleStore::dayNote() const
{
    if (m_errorMessage)
        return std::nullopt;
    return DayNotes::pick(m_queue, m_doneLog, m_context, m_now);
}

std::optional<DoneDay> ScheduleStore::todayDoneDay() const
{
    const QString today = Clock::current().now().toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
    for (const DoneDay& day : m_doneLog) {
        if (day.date == today)
            return day;
    }
    return std::nullopt;
}

QList<TodoItem> ScheduleStore::staleCandidates() const
{
    return StaleSweep::candidates(m_queue.tomorrow + m_queue.backlog, 7, Clock::current().now());
}

} // namespace corvantis
