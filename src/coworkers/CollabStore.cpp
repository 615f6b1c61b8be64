/*
 * Passes each vault call of the co-worker service straight to one ScheduleStore and hands back the
 * store's own answer. It holds that store by reference, so the store must outlive this adapter.
 */
#include "coworkers/CollabStore.h"

#include "store/ScheduleStore.h"

namespace corvantis {

ScheduleCollabStore::ScheduleCollabStore(ScheduleStore& store, QObject* parent) : CollabStore(parent), m_store(store)
{
    // Signal to signal, so listeners on the base class hear of changed lines without knowing
    // ScheduleStore.
    connect(&store, &ScheduleStore::rawTodoLinesChanged, this, &CollabStore::tasksChanged);
}

ScheduleCollabStore::~ScheduleCollabStore() = default;

void ScheduleCollabStore::setTaskDoneCallback(std::function<void(const QUuid&)> callback)
{
    // Assigning replaces any earlier callback.
    m_store.onCollabTaskDone = std::move(callback);
}

bool ScheduleCollabStore::appendSharedTask(const SharedTask& task)
{
    return m_store.appendSharedTask(task);
}

bool ScheduleCollabStore::completeCollabTask(const QUuid& id)
{
    return m_store.completeCollabTask(id);
}

bool ScheduleCollabStore::hasCollabTask(const QUuid& id) const
{
    return m_store.hasCollabTask(id);
}

QSet<QUuid> ScheduleCollabStore::doneCollabTasks() const
{
    return m_store.doneCollabTasks();
}

bool ScheduleCollabStore::removeHandedOffTask(const TodoItem& task)
{
    return m_store.tasks().removeTask(task);
}

} // namespace corvantis
