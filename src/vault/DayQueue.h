#pragma once

#include "vault/TodoItem.h"

#include <QList>

namespace corvantis {

// The planned day. The planner fills today, tomorrow and backlog with copies of the parsed
// tasks; completedToday is always returned empty (today's completions come from done.md).
struct DayQueue {
    QList<TodoItem> today;
    QList<TodoItem> tomorrow;
    QList<TodoItem> backlog;
    QList<TodoItem> completedToday;

    friend bool operator==(const DayQueue&, const DayQueue&) = default;
};

} // namespace corvantis
