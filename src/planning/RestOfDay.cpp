/*
 * Splits the open tasks into those that still fit today and those that don't, and words the finish
 * time for display. reflow takes the smaller of the capacity left and the free time until
 * endOfDay, then fills it in the shared planning order. The readout and the label both turn on
 * whether the finish falls on a later local day.
 */
#include "planning/PlanningOrder.h"
#include "planning/Scheduler.h"

#include "util/DateText.h"
#include "records/DurationParser.h"
#include "util/LocalTime.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvantis::Scheduler {

QDateTime endOfDay(const QDateTime& now, const MemoryContext& context)
{
    const QDate day = now.toLocalTime().date();
    const int h = context.energy.adminEnd;
    QDateTime end;
    // An hour past 23 means midnight at the end of the day; a negative one leaves `end` invalid,
    // so `now` is returned and no time remains.
    if (h > 23)
        end = LocalTime::startOfDay(day.addDays(1));
    else if (h >= 0)
        end = LocalTime::resolve(day, QTime(h, 0));
    return end.isValid() ? end : now;
}

Reflow reflow(const QList<TodoItem>& todos, const MemoryContext& context, const QDateTime& now,
              qint64 minutesDoneToday, const QList<Commitments::Interval>& busy)
{
    const QDateTime end = endOfDay(now, context);
    const double freeSeconds = Commitments::freeTime(now, end, busy);
    const qint64 freeMinutes = qint64(std::trunc(freeSeconds / 60.0));
    qint64 room = 0;
    // On overflow the sign of the minutes done tells the direction: positive means far below zero,
    // so no room; negative means more than the type holds.
    if (__builtin_sub_overflow(context.dailyCapacityMinutes, minutesDoneToday, &room))
        room = minutesDoneToday > 0 ? 0 : std::numeric_limits<qint64>::max();
    room = std::max<qint64>(0, room);
    const qint64 budget = std::min(room, freeMinutes);
    const QDate tomorrow = now.toLocalTime().date().addDays(1);

    Reflow out;
    qint64 kept = 0;
    detail::EffortScale scale(context);
    for (qsizetype index : detail::sortedOrder(todos, context)) {
        const TodoItem& task = todos[index];
        if (task.deferUntil && *task.deferUntil >= tomorrow)
            continue;
        const qint64 e = scale.minutes(task);
        // A task that doesn't fit is passed over without ending the search: with a budget of 60,
        // tasks of 45, 30 and 15 minutes keep the first and last.
        if (DurationParser::add(kept, e) <= budget) {
            kept = DurationParser::add(kept, e);
            out.kept.append(task);
        } else {
            out.diverted.append(task);
        }
    }
    return out;
}

int wheelsDownDayOffset(const QDateTime& now, const QDateTime& wheelsDown)
{
    const qint64 days = now.toLocalTime().date().daysTo(wheelsDown.toLocalTime().date());
    return int(std::clamp<qint64>(days, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

QString wheelsDownReadout(const QDateTime& now, const QDateTime& finish)
{
    if (wheelsDownDayOffset(now, finish) > 0) {
        const double minutes = std::round(double(now.secsTo(finish)) / 60.0);
        // Bounded before the cast, since converting an out-of-range double to an integer is
        // undefined.
        const qint64 m = minutes <= 0 ? 0 : (minutes >= 9.2e18 ? std::numeric_limits<qint64>::max() : qint64(minutes));
        return DurationParser::format(m).toUpper();
    }
    return DateText::clock(finish.toLocalTime().time());
}

QString wheelsDownLabel(int dayOffset, int events)
{
    QString label = dayOffset <= 0 ? QStringLiteral("done by") : QStringLiteral("until done");
    if (events > 0)
        label += QStringLiteral(" \u00B7 ") + QString::number(events) + QStringLiteral(" event")
            + (events == 1 ? QString() : QStringLiteral("s"));
    return label;
}

} // namespace corvantis::Scheduler
