#pragma once

#include <QString>
#include <optional>

namespace corvantis {

class ScheduleStore;

// The subtitles of the day's lists: the panel's Today and Backlog sections and the board's
// backlog column. Today counts calibrated effort, the backlog raw effort.
namespace LaneCopy {

// "2/5 done · 1h 23m left"; none while the day has no task at all.
std::optional<QString> today(const ScheduleStore& store);
// The raw efforts of the backlog; none for an empty backlog.
std::optional<QString> backlog(const ScheduleStore& store);

} // namespace LaneCopy
} // namespace corvantis
