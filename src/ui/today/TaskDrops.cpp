#include "ui/today/TaskDrops.h"

#include "ui/today/CardList.h"

#include <QMimeData>

namespace corvantis::TaskDrops {

namespace {

bool holds(const QList<TodoItem>& shown, const QUuid& id)
{
    for (const TodoItem& t : shown) {
        if (t.id == id)
            return true;
    }
    return false;
}

// Runs one of the store's board moves, shown as a move, and gives back why it moved nothing
// when the store refused it.
template <typename Move>
std::optional<QString> refusalOf(ScheduleStore& store, Move&& move)
{
    std::optional<QString> said;
    const QMetaObject::Connection told =
        QObject::connect(&store, &ScheduleStore::dropRefused, [&said](const QString& why) { said = why; });
    {
        const CardList::Glide moving;
        move();
    }
    QObject::disconnect(told);
    return said;
}

// Another list's task joins this one; the store refuses a task that left the plan while it was
// dragged, and any task onto a today already closed out.
Outcome moveToSection(ScheduleStore& store, const QUuid& id, Section section, bool commit)
{
    Outcome taken;
    taken.accepted = true;
    if (commit)
        taken.refusal = refusalOf(store, [&] { store.moveTaskToSection(id, section); });
    else if (section == Section::today && store.todayStatus() == Scheduler::Today::closed)
        taken.refusal = BoardMoves::closedDayReason();
    return taken;
}

} // namespace

std::optional<QUuid> draggedId(const QMimeData* data)
{
    if (!data || !data->hasText())
        return std::nullopt;
    const QString first = data->text().section(u'\n', 0, 0).trimmed();
    const QUuid id = QUuid::fromString(first);
    if (id.isNull())
        return std::nullopt;
    return id;
}

std::optional<Section> sectionOf(const ScheduleStore& store, const QUuid& id)
{
    for (Section s : {Section::today, Section::tomorrow, Section::backlog}) {
        if (BoardMoves::sectionList(store.queue(), s).indexOf(id) >= 0)
            return s;
    }
    return std::nullopt;
}

Outcome dropOnCard(ScheduleStore& store, const QMimeData* data, const TodoItem& target, Section section,
                   const QList<TodoItem>& shown, bool commit)
{
    const auto id = draggedId(data);
    if (!id)
        return {};
    if (!holds(shown, *id))
        return moveToSection(store, *id, section, commit);
    // A reorder within the list: the target's place in the whole list, not the filtered one.
    const auto to = store.index(target.id, section);
    if (!commit) {
        // A card the plan no longer holds is about to be redrawn: nothing is offered on it.
        if (!to)
            return {};
        Outcome offered;
        offered.accepted = true;
        if (*id == target.id)
            return offered;
        const auto from = store.index(*id, section);
        offered.lands = from && *from < *to ? Outcome::Lands::below : Outcome::Lands::above;
        // Asked once per card a drag enters: the answer costs a re-plan.
        if (!store.canReorder(*id, *to, section))
            offered.refusal = BoardMoves::unkeptOrderReason();
        return offered;
    }
    // The plan may have moved on since the drag was offered: the drop is taken and the person told
    // why nothing moved (the store says so when it refuses), never ignored without a word.
    Outcome taken;
    taken.accepted = true;
    if (!to)
        taken.refusal = BoardMoves::staleDropNotice();
    else if (*id != target.id)
        taken.refusal = refusalOf(store, [&] { store.moveTask(*id, *to, section); });
    return taken;
}

Outcome dropOnList(ScheduleStore& store, const QMimeData* data, Section section, const QList<TodoItem>& shown,
                   bool commit)
{
    const auto id = draggedId(data);
    if (!id || holds(shown, *id))
        return {};
    return moveToSection(store, *id, section, commit);
}

Outcome dropOnRow(ScheduleStore& store, const QMimeData* data, const TodoItem& target, Section section,
                  const QList<TodoItem>& shown, bool commit)
{
    // A row of the task's own list that the plan no longer holds is one that changed since it was
    // shown: the drop is refused aloud, not turned into a move onto the list (which would write a
    // fresh defer: day over a backlog task's own).
    return dropOnCard(store, data, target, section, shown, commit);
}

std::optional<QString> keyboardMove(ScheduleStore& store, const TodoItem& task, TaskCardView::Move move,
                                    Section section, const QList<TodoItem>& items)
{
    qsizetype at = -1;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items[i].id == task.id)
            at = i;
    }
    if (at < 0)
        return std::nullopt;
    const auto within = [&](qsizetype neighbour) -> std::optional<QString> {
        // The store says why when the plan moved on or would undo the order.
        if (const auto to = store.index(items[neighbour].id, section))
            return refusalOf(store, [&] { store.moveTask(task.id, *to, section); });
        return BoardMoves::staleDropNotice();
    };
    const auto across = [&](Section to) {
        return refusalOf(store, [&] { store.moveTaskToSection(task.id, to); });
    };
    switch (move) {
    case TaskCardView::Move::up:
        if (at > 0)
            return within(at - 1);
        break;
    case TaskCardView::Move::down:
        if (at + 1 < items.size())
            return within(at + 1);
        break;
    case TaskCardView::Move::left:
        if (section != Section::today)
            return across(Section(int(section) - 1));
        break;
    case TaskCardView::Move::right:
        if (section != Section::backlog)
            return across(Section(int(section) + 1));
        break;
    }
    return std::nullopt;
}

} // namespace corvantis::TaskDrops
