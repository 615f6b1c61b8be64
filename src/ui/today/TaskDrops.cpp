#include "ui/today/TaskDrops.h"

#include "planning/Scheduler.h"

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

const QList<TodoItem>& listOf(const DayQueue& queue, Section section)
{
    switch (section) {
    case Section::today: return queue.today;
    case Section::tomorrow: return queue.tomorrow;
    case Section::backlog: break;
    }
    return queue.backlog;
}

// Moves to another list; a task that left the plan while it was dragged is reported, not lost
// without a word.
Outcome moveToSection(ScheduleStore& store, const QUuid& id, Section section, bool commit)
{
    if (!commit)
        return {true, std::nullopt};
    if (!sectionOf(store, id)) {
        store.setVaultNotice(staleNotice());
        return {true, staleNotice()};
    }
    store.moveTaskToSection(id, section);
    return {true, std::nullopt};
}

} // namespace

QString staleNotice()
{
    return QStringLiteral("that task changed while you were moving it \u2014 nothing was moved, try again");
}

QString orderNotice()
{
    return QStringLiteral("the plan puts deadlines and priorities first \u2014 nothing was moved");
}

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
        if (holds(listOf(store.queue(), s), id))
            return s;
    }
    return std::nullopt;
}

std::optional<TodoItem> taskOf(const ScheduleStore& store, const QUuid& id)
{
    for (Section s : {Section::today, Section::tomorrow, Section::backlog}) {
        for (const TodoItem& t : listOf(store.queue(), s)) {
            if (t.id == id)
                return t;
        }
    }
    return std::nullopt;
}

bool planHonours(const ScheduleStore& store, const TodoItem& moving, const TodoItem& target)
{
    return moving.deadline == target.deadline
           && Scheduler::effectivePriority(moving, store.context()) == Scheduler::effectivePriority(target, store.context())
           && moving.file == target.file;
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
    if (!to)
        return {};
    const auto moving = taskOf(store, *id);
    if (!moving) {
        if (commit)
            store.setVaultNotice(staleNotice());
        return {commit, commit ? std::optional<QString>(staleNotice()) : std::nullopt};
    }
    // A reorder the planner would undo is not offered at all.
    if (moving->id != target.id && !planHonours(store, *moving, target))
        return {};
    if (commit)
        store.moveTask(*id, *to, section);
    return {true, std::nullopt};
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
    const auto id = draggedId(data);
    if (!id)
        return {};
    if (holds(shown, *id) && !store.index(target.id, section))
        return moveToSection(store, *id, section, commit);
    return dropOnCard(store, data, target, section, shown, commit);
}

void moveWithin(ScheduleStore& store, const TodoItem& task, const TodoItem& neighbour, Section section)
{
    const auto to = store.index(neighbour.id, section);
    const auto moving = taskOf(store, task.id);
    if (!to || !moving) {
        store.setVaultNotice(staleNotice());
        return;
    }
    if (!planHonours(store, *moving, neighbour)) {
        store.setVaultNotice(orderNotice());
        return;
    }
    store.moveTask(task.id, *to, section);
}

void moveAcross(ScheduleStore& store, const TodoItem& task, Section to)
{
    if (!sectionOf(store, task.id)) {
        store.setVaultNotice(staleNotice());
        return;
    }
    store.moveTaskToSection(task.id, to);
}

} // namespace corvantis::TaskDrops
