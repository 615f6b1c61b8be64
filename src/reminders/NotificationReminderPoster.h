#pragma once

#include "platform/NotificationActions.h"
#include "reminders/ReminderPosting.h"

#include <QHash>
#include <memory>

namespace corvantis {

// Reminders as desktop notifications. A task reminder is titled "Reminder" with the task's
// title as its text and the buttons Done and Snooze 1h; a digest shows its own title and text.
// Neither plays a sound: the desk plays its own cue. Each notification remembers the reminder
// it shows, which is what an answer to it refers to.
class NotificationReminderPoster final : public ReminderPosting {
    Q_OBJECT
public:
    // `notifications` empty: the desktop's service on the session bus.
    explicit NotificationReminderPoster(std::unique_ptr<platform::NotificationActions> notifications = {},
                                        QObject* parent = nullptr);
    ~NotificationReminderPoster() override;

    void post(const PlannedReminder& reminder, const QString& category, std::function<void(bool)> done) override;
    void tell(const QString& title, const QString& body) override;

    static platform::NotificationActions::Notice notice(const PlannedReminder& reminder, const QString& category);

private:
    void onAction(uint id, const QString& key);

    std::unique_ptr<platform::NotificationActions> m_notifications;
    QHash<uint, ReminderAnswer> m_shown;
};

} // namespace corvantis
