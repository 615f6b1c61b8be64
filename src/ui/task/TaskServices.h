#pragma once

#include "vault/TodoItem.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace corvantis {

// A linked co-worker as the hand-off menu offers it.
struct HandoffPeer {
    QString id;
    std::optional<QString> name;

    // The menu title: the name as stored when it holds more than blanks, else "coworker".
    QString title() const;
    friend bool operator==(const HandoffPeer&, const HandoffPeer&) = default;
};

// What a task card needs of the co-worker service: the linked co-workers, and sending one task
// as a hand-off the person prepared. The co-worker subsystem implements it; without one the
// card offers no hand-off.
class TaskHandoff : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QList<HandoffPeer> peers() const = 0;
    // Sends the task; `done` runs once on this thread with true when the service accepted it.
    virtual void send(const TodoItem& task, const HandoffPeer& peer, std::function<void(bool)> done) = 0;

    // A task being sent right now: a second choice would send it twice and remove it twice.
    bool isSending(const TodoItem& task) const { return m_sending.contains(task.id); }
    // Starts a send unless one for the same task is under way; false when refused.
    bool begin(const TodoItem& task);
    void end(const TodoItem& task);

signals:
    void peersChanged();

private:
    QSet<QUuid> m_sending;
};

// The services the task views find in their view environment, put there once by the screen
// that hosts them.
struct TaskServices {
    QPointer<TaskHandoff> handoff; // none: no co-workers
    // The home folder whose ~/scheduler/attachments holds the attachment files; empty: the
    // user's own. It is the store's home, which tests move into a temporary folder.
    QString home;

    static TaskServices of(const QWidget* widget);
    static void put(QWidget* root, const TaskServices& services);
};

} // namespace corvantis

Q_DECLARE_METATYPE(corvantis::TaskServices)
