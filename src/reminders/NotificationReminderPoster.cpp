#include "reminders/NotificationReminderPoster.h"

#include <QPointer>

namespace corvantis {

NotificationReminderPoster::NotificationReminderPoster(std::unique_ptr<platform::NotificationActions> notifications,
                                                       QObject* parent)
    : ReminderPosting(parent),
      m_notifications(notifications ? std::move(notifications) : std::make_unique<platform::NotificationActions>())
{
    connect(m_notifications.get(), &platform::NotificationActions::actionInvoked, this,
            [this](uint id, const QString& key) { onAction(id, key); });
    connect(m_notifications.get(), &platform::NotificationActions::closed, this,
            [this](uint id) { m_shown.remove(id); });
}

NotificationReminderPoster::~NotificationReminderPoster() = default;

platform::NotificationActions::Notice NotificationReminderPoster::notice(const PlannedReminder& reminder,
                                                                         const QString& category)
{
    platform::NotificationActions::Notice n;
    const bool task = reminder.kind == PlannedReminder::Kind::task;
    n.title = task ? QStringLiteral("Reminder") : reminder.title;
    n.body = task ? reminder.title : reminder.body;
    // "default" is the click on the notification; the service shows no button for it.
    n.actions = {QStringLiteral("default"), QString()};
    if (category == taskCategory)
        n.actions << doneAction << QStringLiteral("Done") << snoozeAction << QStringLiteral("Snooze 1h");
    n.hints.insert(QStringLiteral("suppress-sound"), true);
    return n;
}

void NotificationReminderPoster::post(const PlannedReminder& reminder, const QString& category,
                                      std::function<void(bool)> done)
{
    const ReminderAnswer answer{reminder.id, reminder.title, reminder.fireAt};
    QPointer<NotificationReminderPoster> alive(this);
    m_notifications->post(notice(reminder, category), [alive, answer, done](std::optional<uint> id) {
        if (alive && id)
            alive->m_shown.insert(*id, answer);
        done(id.has_value());
    });
}

void NotificationReminderPoster::tell(const QString& title, const QString& body)
{
    platform::NotificationActions::Notice n;
    n.title = title;
    n.body = body;
    n.hints.insert(QStringLiteral("suppress-sound"), true);
    m_notifications->post(n, [](std::optional<uint>) {});
}

void NotificationReminderPoster::onAction(uint id, const QString& key)
{
    const auto it = m_shown.constFind(id);
    if (it == m_shown.constEnd())
        return; // a notice of ours that is no reminder
    const ReminderAnswer answer = *it;
    if (key != doneAction && key != snoozeAction) {
        emit opened(answer);
        return;
    }
    // An answered reminder leaves the screen: services that keep notifications with buttons up
    // after a press (GNOME Shell, Plasma) would otherwise go on offering Done and Snooze for a
    // reminder already settled. Closing one the service took away already does nothing.
    m_shown.erase(it);
    m_notifications->close(id);
    emit actionChosen(key == doneAction ? ReminderAction::done : ReminderAction::snooze, answer);
}

} // namespace corvantis
