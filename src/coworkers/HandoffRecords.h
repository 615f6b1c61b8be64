#pragma once

#include "store/CollabBridge.h"

#include <QString>
#include <QUuid>
#include <optional>

namespace corvantis {

// Where a hand-off stands. It moves only from delivered to accepted or declined, and from
// accepted to done; declined and done are final.
enum class TaskStatus { delivered, accepted, declined, done };

QString word(TaskStatus status);
// The four words exactly (case-sensitive, no trimming); nothing for any other text.
std::optional<TaskStatus> taskStatusFromWord(const QString& text);
// The status a hand-off keeps when it stands at `stored` and `reported` comes in: the one step
// forward when `reported` is it, otherwise `stored`. Every change of a kept status goes through
// this, so no answer, feed row or re-send ever moves a hand-off back.
TaskStatus advanced(TaskStatus stored, TaskStatus reported);

// Who prepared a hand-off: the person, or an AI agent whose request the person released.
enum class TaskOrigin { human, agent };

QString word(TaskOrigin origin);
std::optional<TaskOrigin> taskOriginFromWord(const QString& text);

// A hand-off the person received. `fromUser` is the sender's account id as the feed gave it:
// rows about this hand-off are only taken from the same sender. `unread` is set on hand-offs
// that arrive still delivered and cleared when the Coworker screen is shown or they are answered.
struct InboxItem {
    SharedTask task;
    QString fromPeer;
    TaskStatus status = TaskStatus::delivered;
    bool unread = false;
    TaskOrigin origin = TaskOrigin::human;
    QString fromUser;

    const QUuid& id() const { return task.id; }
    friend bool operator==(const InboxItem&, const InboxItem&) = default;
};

// A hand-off the person sent. `toUser` is the receiver's account id; `restoreOnDecline` is
// kept for the record's shape and nothing depends on it.
struct OutboxItem {
    SharedTask task;
    QString toPeer;
    TaskStatus status = TaskStatus::delivered;
    bool restoreOnDecline = false;
    TaskOrigin origin = TaskOrigin::human;
    QString toUser;

    const QUuid& id() const { return task.id; }
    friend bool operator==(const OutboxItem&, const OutboxItem&) = default;
};

} // namespace corvantis
