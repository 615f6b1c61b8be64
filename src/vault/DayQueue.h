#pragma once

#include "vault/PlannedTasks.h"

namespace corvantis {

// The planned day. The planner fills today, tomorrow and backlog from the parsed tasks, each
// section sharing their list; completedToday is always returned empty (today's completions
// come from done.md).
struct DayQueue {
    PlannedTasks today;
    PlannedTasks tomorrow;
    PlannedTasks backlog;
    PlannedTasks completedToday;

    friend bool operator==(const DayQueue&, const DayQueue&) = default;
};

} // namespace corvantis
