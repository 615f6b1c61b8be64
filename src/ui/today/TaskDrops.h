#pragma once

#include "store/ScheduleStore.h"
#include "ui/task/TaskCardView.h"
#include "vault/TodoItem.h"

#include <QList>
#include <QUuid>
#include <optional>

class QMimeData;

namespace corvantis {

// What a task dropped on a list means for the plan, shared by the board's columns and the panel's
// sections. A drag carries the task's id as plain text; the drop hands the store that id.
namespace TaskDrops {

using Section = ScheduleStore::Section;

// The first dropped text, when it reads as a task id.
std::optional<QUuid> draggedId(const QMimeData* data);

// Where the task with that id stands in the plan now (today, tomorrow or the backlog).
std::optional<Section> sectionOf(const ScheduleStore& store, const QUuid& id);

struct Outcome {
    bool accepted = false;
    // Where a reorder puts the task: in the place of the card dropped on, so just above it when
    // it comes from below and just below it when it comes from above. A task from another list
    // lands wherever the plan puts it.
    enum class Lands { anywhere, above, below };
    Lands lands = Lands::anywhere;
    // Why the drop will move nothing, for the person to read while the drag still hovers; once
    // the drop is tried, why it moved nothing, for the list it was aimed at to tell (the plan's
    // reasons are a drop's, not the files': they never go to the vault notice).
    std::optional<QString> refusal;
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

// A drop on the card of `target` in a list of `section` whose rows are `shown`. `commit` false
// only asks what the drop would do (while the drag hovers). A task id dropped is always taken:
// an order the plan would undo, or a move onto a closed day, is taken to say why nothing moves,
// and when the plan moved on meanwhile nothing moves and the outcome's refusal says why.
Outcome dropOnCard(ScheduleStore& store, const QMimeData* data, const TodoItem& target, Section section,
                   const QList<TodoItem>& shown, bool commit);
// A drop on a list's free space.
Outcome dropOnList(ScheduleStore& store, const QMimeData* data, Section section, const QList<TodoItem>& shown,
                   bool commit);
// The panel's sections take a drop on a row of another list as a move to that list, and a drop
// within the list as a reorder wherever the plan can keep it; a drop on a row that changed since
// it was shown is refused, and the outcome says why.
Outcome dropOnRow(ScheduleStore& store, const QMimeData* data, const TodoItem& target, Section section,
                  const QList<TodoItem>& shown, bool commit);

// The keyboard's moves of a card (Alt with an arrow): up and down past its neighbour in the list
// where the plan keeps that order, left and right into the list beside. Why nothing moved, when
// the plan refused, for the card's list to tell.
std::optional<QString> keyboardMove(ScheduleStore& store, const TodoItem& task, TaskCardView::Move move,
                                    Section section, const QList<TodoItem>& items);

} // namespace TaskDrops
} // namespace corvantis
