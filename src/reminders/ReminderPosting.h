#pragma once

#include "records/PlannedReminder.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace corvantis {

// The person's answer to a task reminder.
enum class ReminderAction { done, snooze };

// What a reminder notification carries back when it is answered.
struct ReminderAnswer {
    QString reminderId;
    QString title;
    std::optional<QDateTime> fireAt;
    friend bool operator==(const ReminderAnswer&, const ReminderAnswer&) = default;
};

// Where reminders are shown. A task reminder ("reminder") offers Done and Snooze 1h; the
// day's digest ("reminder.read") offers nothing but a click.
class ReminderPosting : public QObject {
    Q_OBJECT
public:
    static inline const QString taskCategory = QStringLiteral("reminder");
    static inline const QString readCategory = QStringLiteral("reminder.read");
    static inline const QString doneAction = QStringLiteral("reminder.done");
    static inline const QString snoozeAction = QStringLiteral("reminder.snooze");

    using QObject::QObject;

    // `done` runs once, later: true when the notification was handed to the desktop.
    virtual void post(const PlannedReminder& reminder, const QString& category, std::function<void(bool)> done) = 0;
    // A plain notice without buttons: why a Done or Snooze was not applied.
    virtual void tell(const QString& title, const QString& body) = 0;

signals:
    void actionChosen(corvantis::ReminderAction action, const corvantis::ReminderAnswer& answer);
    // The notification itself was clicked.
    void opened(const corvantis::ReminderAnswer& answer);
};

} // namespace corvantis
