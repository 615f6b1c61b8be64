/*
 * Works out a task's measured time from its spent minutes and a running timer.
 */
#include "vault/TodoItem.h"

#include "records/TaskTimer.h"

#include <limits>

namespace corvantis {

std::optional<qint64> TodoItem::measuredMinutes(const QDateTime& now) const
{
    // A completed task ignores its timer; without spent minutes the result is then empty.
    if (isCompleted || !timerStartedAt())
        return spentMinutes();
    const qint64 base = spentMinutes().value_or(0);
    const qint64 running = TaskTimer::minutes(*timerStartedAt(), now);
    qint64 sum = 0;
    if (__builtin_add_overflow(base, running, &sum))
        return std::numeric_limits<qint64>::max();
    return sum;
}

} // namespace corvantis
