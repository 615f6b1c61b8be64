/*
 * Turns the day's plan into the numbers and phrases the screens show. Open work is summed with
 * calibrated effort and finished work with the written one, and the captions and the load share
 * are built on those two sums. Nothing is kept between calls.
 */
#include "ui/today/DayReadings.h"

#include "planning/Scheduler.h"
#include "records/DurationParser.h"

namespace corvantis::DayReadings {

EnergyMode energyMode(int hour, const EnergyBlocks& e)
{
    // Each block holds its start and not its end: with deep work 9 to 12 and light to 15, hour 12
    // is light. Where hours out of order make blocks overlap, the earlier test wins.
    if (e.deepWorkStart <= hour && hour < e.deepWorkEnd)
        return EnergyMode::deepWork;
    if (e.deepWorkEnd <= hour && hour < e.lightEnd)
        return EnergyMode::light;
    if (e.lightEnd <= hour && hour < e.adminEnd)
        return EnergyMode::admin;
    return EnergyMode::windDown;
}

QString caption(EnergyMode mode)
{
    switch (mode) {
    case EnergyMode::deepWork: return QStringLiteral("deep work");
    case EnergyMode::light: return QStringLiteral("light");
    case EnergyMode::admin: return QStringLiteral("admin");
    case EnergyMode::windDown: break;
    }
    return QStringLiteral("wind down");
}

qint64 calibratedMinutes(const QList<TodoItem>& tasks, const MemoryContext& context)
{
    qint64 sum = 0;
    for (const TodoItem& t : tasks)
        sum = DurationParser::add(sum, Scheduler::effectiveMinutes(t, context));
    return sum;
}

qint64 rawMinutes(const QList<TodoItem>& tasks)
{
    qint64 sum = 0;
    for (const TodoItem& t : tasks)
        sum = DurationParser::add(sum, t.effortMinutes);
    return sum;
}

double payloadFraction(const DayQueue& queue, const MemoryContext& context)
{
    const qint64 done = rawMinutes(queue.completedToday);
    const qint64 open = calibratedMinutes(queue.today, context);
    const qint64 capacity = std::max<qint64>(1, context.dailyCapacityMinutes);
    // Both sides become doubles first, as whole-number division would drop the fraction: 60 done
    // and 90 open over 240 give 0.625.
    return double(done + open) / double(capacity);
}

QString leftCaption(const DayQueue& queue, const MemoryContext& context)
{
    const qint64 open = calibratedMinutes(queue.today, context);
    // The second test catches open tasks whose efforts add up to nothing.
    if (queue.today.isEmpty() || open <= 0)
        return QStringLiteral("Nothing left today");
    return DurationParser::format(open) + QStringLiteral(" left of ")
           + DurationParser::format(context.dailyCapacityMinutes);
}

QString doneCaption(int completed, int total, const DayQueue& queue)
{
    const QString counts = QStringLiteral("%1 of %2").arg(completed).arg(total);
    const qint64 done = rawMinutes(queue.completedToday);
    if (done > 0)
        return counts + QStringLiteral(" done \u00B7 ") + DurationParser::format(done);
    return counts + QStringLiteral(" done");
}

} // namespace corvantis::DayReadings
