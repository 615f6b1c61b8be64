#pragma once

#include "records/PlannedReminder.h"
#include "vault/TodoItem.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Finding the task a reminder belongs to in the lines of todos.md, and the times a snooze
// writes. The desk never trusts a title alone: several tasks can share one, and a person may
// have moved the reminder since it rang.
namespace corvantis::ReminderTasks {

// The task a reminder fired for, as the desk remembers it.
struct FiredTask {
    QString reminderId;
    QString title;
    QDateTime fireAt;
    // The task line as it was read when the reminder fired (its place and stable identity);
    // nothing when no open line carried the reminder then.
    std::optional<TodoItem> asRead;
};

// The open tasks whose line plans exactly this reminder: the same reminder id at the same time.
QList<TodoItem> carrying(const QStringList& lines, const QString& reminderId, const QDateTime& fireAt);

// What names a task reminder apart from the task's title: its time and the rest of its line
// (timer, spent and ran tokens left out, since timing a task does not make it another task).
// Empty for a line that is not a task line.
QString taskKey(QStringView line, const QDateTime& fireAt);

struct Match {
    enum class Outcome {
        found,
        gone,      // no open task has that title any more
        moved,     // the task is there, but its reminder is no longer the time that rang
        ambiguous, // several open tasks fit and none is the one that rang
    };
    Outcome outcome = Outcome::gone;
    TodoItem task; // when found
};

// The open task a fired reminder belongs to now, in `lines` as they are. Only a task with the
// same title still carrying the time that rang can be it; among several, the one with the
// identity and place it had when it rang.
Match find(const QStringList& lines, const FiredTask& fired);

inline constexpr qint64 snoozeSeconds = 3600;

// When a reminder snoozed at `now` rings again: the first moment that a "remind:" stamp can
// name (whole local minutes) and that is at least an hour after `now`. On the night clocks
// fall back, a stamp inside the doubled hour reads as its first occurrence, so the stamp an
// hour on may read as now; the time moves past the doubled hour instead.
QDateTime snoozeUntil(const QDateTime& now);

} // namespace corvantis::ReminderTasks
