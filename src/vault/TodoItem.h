#pragma once

#include "vault/Attachment.h"
#include "vault/BlockClass.h"
#include "records/RepeatRule.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

namespace corvantis {

// One task line of todos.md as read. Day tokens (deadline, defer, kept, started) are calendar
// days; stamps (timer, remind, done) are local moments. rationale and assignedBlock are only
// ever filled by the planner, file only by the store.
struct TodoItem {
    QUuid id;
    QString title;
    std::optional<QString> project;
    qint64 effortMinutes = 15;
    bool effortSpecified = false;
    std::optional<QDate> deadline;
    bool isCompleted = false;
    qsizetype lineIndex = 0;
    QStringList notes;
    std::optional<int> priority;
    QList<Attachment> attachments;
    std::optional<QDate> deferUntil;
    qint64 carried = 0;
    std::optional<QDate> keptOn;
    std::optional<QDate> startedOn;
    std::optional<QDateTime> timerStartedAt;
    std::optional<qint64> spentMinutes;
    std::optional<qint64> ranMinutes;
    std::optional<QString> addedBy;
    bool isProposed = false;
    std::optional<QString> removalRequestedBy;
    std::optional<QDateTime> remindAt;
    std::optional<BlockClass> block;
    std::optional<RepeatRule> repeatRule;
    std::optional<QString> rationale;
    std::optional<BlockClass> assignedBlock;
    std::optional<QString> owner;
    std::optional<QString> file;
    std::optional<QDateTime> doneAt;
    std::optional<QString> finishedBy;

    // Minutes measured on the task at `now`, a running timer included; the sum never overflows.
    std::optional<qint64> measuredMinutes(const QDateTime& now) const;
    bool isTiming() const { return !isCompleted && timerStartedAt.has_value(); }

    friend bool operator==(const TodoItem&, const TodoItem&) = default;
};

} // namespace corvantis

// Every member is a Qt value or an optional of one, none of which points into itself, so lists
// of tasks may grow by moving bytes instead of re-constructing ten thousand items.
Q_DECLARE_TYPEINFO(corvantis::TodoItem, Q_RELOCATABLE_TYPE);
