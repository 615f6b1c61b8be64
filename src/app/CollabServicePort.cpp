/*
 * Owns the co-worker service and the task cards' hand-off built on it, relaying inbox changes as
 * the port's unread signal.
 */
#include "app/CollabServicePort.h"

#include "ports/AccountsPort.h"
#include "ui/coworker/CollabTaskHandoff.h"
#include "ui/design/Sound.h"

namespace corvantis {

CollabServicePort::CollabServicePort(QObject* parent) : CollabServicePort(CollabSetup{}, parent)
{
}

CollabServicePort::CollabServicePort(CollabSetup setup, QObject* parent)
    : CoworkersPort(parent), m_notifier(std::make_unique<platform::DesktopNotifier>())
{
    // Fills in only a missing notifier; the service gets a plain pointer either way.
    if (!setup.notifier)
        setup.notifier = m_notifier.get();
    m_service = std::make_unique<CollabService>(setup);
    m_handoff = std::make_unique<CollabTaskHandoff>(*m_service);
    connect(m_service.get(), &CollabService::inboxChanged, this, &CoworkersPort::unreadCountChanged);
    connect(m_service.get(), &CollabService::scanCue, this, [] { Sound::shared().playScan(); });
}

// Members go in reverse order of declaration: hand-off, service, then notifier, so each goes
// before what it was built on.
CollabServicePort::~CollabServicePort() = default;

void CollabServicePort::configure(AccountsPort& accounts, ScheduleStore& store)
{
    // The first call decides: a later one with another store or account changes nothing.
    if (m_configured)
        return;
    m_configured = true;
    m_service->configure(&accounts.sessions(), store);
}

void CollabServicePort::kick()
{
    m_service->kick();
}

int CollabServicePort::unreadCount() const
{
    return m_service->unreadCount();
}

} // namespace corvantis
