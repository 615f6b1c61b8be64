#pragma once

#include "vault/TodoItem.h"

#include <QList>
#include <QUuid>

#include <optional>

namespace corvantis {

class ScheduleStore;
class WritePath;
struct DayQueue;

// The day board's drags turned into changes of todos.md: a reorder moves a task line with its
// notes beside the task it was dropped on (the planner keeps file order among equals), and a
// move onto another section sets or clears the task's defer: day (the planner derives the
// sections from it). Positions are positions in the planned lists, not line numbers.
class BoardMoves {
public:
    enum class Section { today, tomorrow, backlog };

    BoardMoves(ScheduleStore& store, WritePath& write);

    // The task's position in the section's planned list.
    std::optional<int> index(const QUuid& id, Section section) const;
    void moveTask(const QUuid& id, int toIndex, Section section);
    void moveTaskToSection(const QUuid& id, Section to);

    static const QList<TodoItem>& sectionList(const DayQueue& queue, Section section);

private:
    ScheduleStore& m_store;
    WritePath& m_write;
};

} // namespace corvantis
