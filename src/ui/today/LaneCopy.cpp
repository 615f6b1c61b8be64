/*
 * Writes list subtitles from the store's present queue, context and counts, or returns nothing
 * when there is nothing to count.
 */
#include "ui/today/LaneCopy.h"

#include "records/DurationParser.h"
#include "store/ScheduleStore.h"
#include "ui/today/DayReadings.h"

namespace corvantis::LaneCopy {

std::optional<QString> today(const ScheduleStore& store)
{
    // Tests the total and not the open tasks, so a finished day still gets its subtitle, such as
    // 5/5 done.
    if (store.totalTodayCount() <= 0)
        return std::nullopt;
    const qint64 remaining = DayReadings::calibratedMinutes(store.queue().today, store.context());
    return QStringLiteral("%1/%2 done \u00B7 ").arg(store.completedTodayCount()).arg(store.totalTodayCount())
           + DurationParser::format(remaining) + QStringLiteral(" left");
}

std::optional<QString> backlog(const ScheduleStore& store)
{
    if (store.queue().backlog.isEmpty())
        return std::nullopt;
    return DurationParser::format(DayReadings::rawMinutes(store.queue().backlog));
}

} // namespace corvantis::LaneCopy
