#pragma once

#include "platform/DesktopNotifier.h"
#include "store/StoreNeighbours.h"

#include <functional>
#include <memory>

namespace corvantis {

// The store's neighbours as the app has them: something agents did plays the scan cue; an
// agent's completed tasks get one desktop notification each; the agent hookup runs the
// registration the app was given; the planned reminders of every read pass go to the
// reminders desk once it is configured.
class AppNeighbours : public StoreNeighbours {
public:
    // `notifier` empty: the desktop's notification service, reached on first use.
    explicit AppNeighbours(platform::Notifier* notifier = nullptr);
    ~AppNeighbours() override;

    // What registering with the agents does; empty: nothing is registered.
    void setAgentRegistration(std::function<void()> registration) { m_registration = std::move(registration); }
    // Where the planned reminders go from now on; the plan already read is handed over at
    // once. Empty: they are only kept.
    void forwardPlannedReminders(std::function<void(const QList<PlannedReminder>&)> sink);

    void ensureAgentsRegistered() override;
    void setPlannedReminders(const QList<PlannedReminder>& planned) override;
    void agentsCompleted(const QStringList& titles) override;
    // Posts the app's own notification; false when none could be handed to the desktop.
    bool tell(const QString& title, const QString& body);

private:
    platform::Notifier& notifier();

    platform::Notifier* m_notifier;
    std::unique_ptr<platform::DesktopNotifier> m_desktop;
    std::function<void()> m_registration;
    std::function<void(const QList<PlannedReminder>&)> m_reminders;
    bool m_planRead = false;
};

} // namespace corvantis
