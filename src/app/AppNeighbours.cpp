#include "app/AppNeighbours.h"

#include "platform/SystemTimeEvents.h"
#include "ui/design/Sound.h"

namespace corvantis {

AppNeighbours::AppNeighbours(platform::Notifier* notifier) : m_notifier(notifier)
{
    // Sound keeps silent by itself when the person turned it off.
    connect(this, &StoreNeighbours::scanCue, this, [] { Sound::shared().playScan(); });
}

AppNeighbours::~AppNeighbours() = default;

void AppNeighbours::forwardPlannedReminders(std::function<void(const QList<PlannedReminder>&)> sink)
{
    m_reminders = std::move(sink);
    // Before the first read pass there is no plan yet, and an empty one would read as "none due".
    if (m_reminders && m_planRead)
        m_reminders(plannedReminders());
}

std::shared_ptr<platform::SystemTimeEvents> AppNeighbours::timeEvents()
{
    if (!m_timeEvents && m_makeTimeEvents) {
        m_timeEvents = m_makeTimeEvents();
        if (platform::SystemTimeEvents* events = m_timeEvents.get()) {
            connect(events, &platform::SystemTimeEvents::woke, this, &StoreNeighbours::timeMoved);
            connect(events, &platform::SystemTimeEvents::zoneChanged, this, &StoreNeighbours::timeMoved);
            connect(events, &platform::SystemTimeEvents::clockChanged, this, &StoreNeighbours::timeMoved);
        }
    }
    return m_timeEvents;
}

void AppNeighbours::ensureAgentsRegistered()
{
    if (m_registration)
        m_registration();
}

void AppNeighbours::setPlannedReminders(const QList<PlannedReminder>& planned)
{
    StoreNeighbours::setPlannedReminders(planned);
    m_planRead = true;
    if (m_reminders)
        m_reminders(planned);
}

void AppNeighbours::agentsCompleted(const QStringList& titles)
{
    if (titles.isEmpty())
        return;
    platform::agentsCompleted(notifier(), titles);
}

bool AppNeighbours::tell(const QString& title, const QString& body)
{
    return notifier().post(title, body);
}

platform::Notifier& AppNeighbours::notifier()
{
    if (!m_notifier) {
        // The session bus is reached only when there is something to say.
        m_desktop = std::make_unique<platform::DesktopNotifier>();
        m_notifier = m_desktop.get();
    }
    return *m_notifier;
}

} // namespace corvantis
