#pragma once

#include "platform/DesktopNotifier.h"
#include "store/StoreNeighbours.h"

#include <functional>
#include <memory>

namespace corvantis {

namespace platform {
class SystemTimeEvents;
}

// The store's neighbours as the app has them: something agents did plays the scan cue; an
// agent's completed tasks get one desktop notification each; the agent hookup runs the
// registration the app was given; the planned reminders of every read pass go to the
// reminders desk once it is configured; the system's reports of a wake, a set clock or another
// time zone come to the store as the word that the time moved.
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
    // How the system's time reports are made; empty: there are none.
    void setTimeEventsMaker(std::function<std::shared_ptr<platform::SystemTimeEvents>()> make)
    {
        m_makeTimeEvents = std::move(make);
    }
    // The system's time reports, made on the first ask and relayed as timeMoved() from then on;
    // the one source the store and the reminders desk share. Null without a maker.
    std::shared_ptr<platform::SystemTimeEvents> timeEvents();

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
    std::function<std::shared_ptr<platform::SystemTimeEvents>()> m_makeTimeEvents;
    std::shared_ptr<platform::SystemTimeEvents> m_timeEvents;
    bool m_planRead = false;
};

} // namespace corvantis
