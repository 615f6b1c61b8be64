#pragma once

#include "store/CollabBridge.h"

#include <QSet>
#include <QUuid>

namespace corvantis {

class ScheduleStore;
class TaskOperations;
class WritePath;

// The store's side of co-worker hand-offs: an accepted hand-off becomes an open task line of
// todos.md carrying its "collab:" id, and the task of a hand-off is ticked off like any other.
// When such a line turns done — whoever ticked it — the read pass hands its id to the store's
// onCollabTaskDone callback, which the co-worker service sets.
class CollabTasks {
public:
    CollabTasks(ScheduleStore& store, WritePath& write, TaskOperations& tasks);

    // Appends the hand-off's task line and its note lines after the last line of todos.md through
    // the write path. A task line that already carries the id counts as the hand-off's line, so
    // accepting twice (or a line that arrived by sync) never adds a second one. True when the
    // hand-off's line stands in todos.md afterwards; false with the store's notice when the file
    // could not take it.
    bool appendSharedTask(const SharedTask& task);

    // Ticks off the first open task line carrying the id exactly as the person's tick does
    // (timer paused, repeat re-armed, entry logged in done.md). False, writing nothing, when no
    // open line carries it or the store refused (its notice says why).
    bool completeCollabTask(const QUuid& id);

    // Whether a task line of todos.md, open or done, carries the id (as the store last read it).
    bool hasCollabTask(const QUuid& id) const;
    // The ids whose task line is ticked off in todos.md now.
    QSet<QUuid> doneCollabTasks() const;

private:
    ScheduleStore& m_store;
    WritePath& m_write;
    TaskOperations& m_tasks;
};

} // namespace corvantis
