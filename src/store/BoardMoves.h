#pragma once

#include "vault/PlannedTasks.h"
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
    // Whether dropping the task on position `toIndex` of its section is an order the plan keeps:
    // the planner sorts by deadline, then priority, then file order, and packs today into energy
    // blocks, so the board offers only drops that land where they were dropped. Costs one re-plan.
    bool canReorder(const QUuid& id, int toIndex, Section section) const;
    // A reorder within a section. A drop on a plan that moved on since the board showed it (the
    // task or the list changed, the position is gone) is refused, and so is an order the plan
    // would undo; dropping a task on itself does nothing. A refusal is said through the store's
    // dropRefused(), for the list the move was aimed at to tell; a file that cannot be read or
    // written is still the vault notice's.
    bool moveTask(const QUuid& id, int toIndex, Section section);
    // A move onto another section: sets the defer: day (today clears it). A task no longer
    // planned is refused, and so is a move onto a today already closed out; both as above.
    bool moveTaskToSection(const QUuid& id, Section to);

    static QString staleDropNotice();
    static QString unkeptOrderNotice();
    // Why a drop would move nothing, said while the drag still hovers; the notices say it again,
    // with what happened, once the drop was tried (through dropRefused()).
    static QString unkeptOrderReason();
    static QString closedDayReason();
    static QString closedDayNotice();

    static const PlannedTasks& sectionList(const DayQueue& queue, Section section);

private:
    ScheduleStore& m_store;
    WritePath& m_write;
};

} // namespace corvantis
