#pragma once

#include "planning/Commitments.h"
#include "planning/WeekLoad.h"
#include "vault/DayQueue.h"
#include "vault/MemoryContext.h"
#include "vault/TodoItem.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// The deterministic day planner. The same tasks, context and moment always give the same
// plan; only the local zone and the locale's month names influence it.
namespace corvantis::Scheduler {

// --- Day plan --------------------------------------------------------------------------------

// Whether today still takes tasks. Once the person has closed the day out, its remaining room
// is nil until the date changes: every task waits for tomorrow or the backlog.
enum class Today { open, closed };

// Today, tomorrow and backlog, with a rationale and block for each task.
DayQueue schedule(const QList<TodoItem>& todos, const MemoryContext& context, const QDateTime& today,
                  Today status = Today::open);
// The same with the tasks' planning order already known: the indices of `todos` in that order
// (detail::sortedOrder, or detail::carriedOrder from the last plan's).
DayQueue schedule(const QList<TodoItem>& todos, const QList<qsizetype>& order, const MemoryContext& context,
                  const QDateTime& today, Today status);
// Planning order: deadline (none is latest), effective priority, file, line index.
bool lessThan(const TodoItem& a, const TodoItem& b, const MemoryContext& context);
// The task's own priority, else its project's (exact name), else the largest number.
qint64 effectivePriority(const TodoItem& task, const MemoryContext& context);
// The raw effort times the task's calibration multiplier, rounded half away from zero.
qint64 effectiveMinutes(const TodoItem& task, const MemoryContext& context);
// " · deadline Mar 5 · P1 · 45m effective (30m × 1.5)", or empty.
QString rationaleSuffix(const TodoItem& task, qint64 effort, const MemoryContext& context);

// --- Rest of the day -------------------------------------------------------------------------

// The end of the working day: the admin block's end hour today, midnight above 23.
QDateTime endOfDay(const QDateTime& now, const MemoryContext& context);

struct Reflow {
    QList<TodoItem> kept;
    QList<TodoItem> diverted;
    friend bool operator==(const Reflow&, const Reflow&) = default;
};
// Splits the open tasks into those that still fit the rest of today and those that do not.
Reflow reflow(const QList<TodoItem>& todos, const MemoryContext& context, const QDateTime& now,
              qint64 minutesDoneToday, const QList<Commitments::Interval>& busy);

int wheelsDownDayOffset(const QDateTime& now, const QDateTime& wheelsDown);
// "17:45" the same day, else the remaining time in capitals ("26H 30M").
QString wheelsDownReadout(const QDateTime& now, const QDateTime& finish);
// "done by" / "until done", with " · N event(s)" when work flows around events.
QString wheelsDownLabel(int dayOffset, int events);

// --- Week projection -------------------------------------------------------------------------

// Seven days from today: today's plan on day 0, every other open task and the coming
// occurrences of repeating tasks packed into days 1 to 6.
WeekLoad projectWeek(const QList<TodoItem>& todos, const std::optional<QList<TodoItem>>& packedToday,
                     const QList<TodoItem>& armed, const MemoryContext& context, const QDateTime& today,
                     qint64 minutesDoneToday);

} // namespace corvantis::Scheduler
