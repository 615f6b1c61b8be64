#pragma once

#include "store/CollabBridge.h"
#include "vault/TodoItem.h"

#include <QObject>
#include <QSet>
#include <QUuid>
#include <functional>

namespace corvantis {

class ScheduleStore;

// What the co-worker service needs of the vault: the hand-off task lines of todos.md, the
// callback the read pass fires when one of them turns done, and removing a task the person
// handed over. The schedule store is the real one (ScheduleCollabStore); tests use their own.
class CollabStore : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Called with a hand-off's id each time its task line turned from open to done.
    virtual void setTaskDoneCallback(std::function<void(const QUuid&)> callback) = 0;
    // True when the hand-off's task line stands in todos.md afterwards (added now or already
    // there); false when the file could not take it (the store's notice says why).
    virtual bool appendSharedTask(const SharedTask& task) = 0;
    // Ticks off the hand-off's open task line; false when there is none or the store refused.
    virtual bool completeCollabTask(const QUuid& id) = 0;
    // Whether a task line carries the hand-off's id, and which of them are ticked off.
    virtual bool hasCollabTask(const QUuid& id) const = 0;
    virtual QSet<QUuid> doneCollabTasks() const = 0;
    // Removes the task exactly as it was read, or refuses with the store's notice.
    virtual bool removeHandedOffTask(const TodoItem& task) = 0;

signals:
    // todos.md was read or written: hand-off lines may have come, gone or been ticked.
    void tasksChanged();
};

// The schedule store as the co-worker service sees it.
class ScheduleCollabStore final : public CollabStore {
    Q_OBJECT
public:
    explicit ScheduleCollabStore(ScheduleStore& store, QObject* parent = nullptr);
    ~ScheduleCollabStore() override;

    void setTaskDoneCallback(std::function<void(const QUuid&)> callback) override;
    bool appendSharedTask(const SharedTask& task) override;
    bool completeCollabTask(const QUuid& id) override;
    bool hasCollabTask(const QUuid& id) const override;
    QSet<QUuid> doneCollabTasks() const override;
    bool removeHandedOffTask(const TodoItem& task) override;

    ScheduleStore& store() const { return m_store; }

private:
    ScheduleStore& m_store;
};

} // namespace corvantis
