#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringView>
#include <optional>

namespace corvantis {

// One reminder to fire: a task's own reminder, or the day's digest of tasks due.
struct PlannedReminder {
    enum class Kind { task, digest };

    QString id;    // 16 lower-case hex digits; the same task and time give the same id
    QString title; // task: its title; digest: the count line
    QString body;  // task: empty; digest: the first titles
    QDateTime fireAt;
    Kind kind = Kind::task;

    // {"id", "title", "body", "fireAt" (ISO 8601 UTC, whole seconds), "kind" ("task"/"digest")}
    QJsonObject toJson() const;
    static std::optional<PlannedReminder> fromJson(const QJsonObject& o);

    bool operator==(const PlannedReminder&) const = default;
};

QString toText(PlannedReminder::Kind kind);
std::optional<PlannedReminder::Kind> plannedReminderKindFromText(QStringView text);

} // namespace corvantis
