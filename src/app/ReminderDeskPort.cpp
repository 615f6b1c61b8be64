/*
 * Connects a reminders desk to the app: the desktop constructor builds one with sound, presence
 * and window-opening callbacks, and configure gives it the store and sessions before planned
 * reminders are routed to it. That route is held by the neighbours and keeps a bare desk pointer,
 * so the destructor replaces it with an empty one while the desk still exists. The neighbours must
 * therefore outlive the port.
 */
#include "app/ReminderDeskPort.h"

#include "app/AppNeighbours.h"
#include "app/WindowOpener.h"
#include "platform/calls/DesktopPresence.h"
#include "ports/AccountsPort.h"
#include "reminders/ReminderDesk.h"
#include "ui/design/Sound.h"

namespace corvantis {

namespace {

std::unique_ptr<ReminderDesk> desktopReminders(platform::DesktopPresence* presence,
                                               std::shared_ptr<platform::SystemTimeEvents> timeEvents)
{
    auto desk = std::make_unique<ReminderDesk>(ReminderDesk::appParts(
        [] { Sound::shared().playScan(); },
        [presence]() -> std::optional<MacPresence> {
            // An empty result means presence is unknown, which is kept distinct from any actual
            // reading.
            if (!presence->knowsPresence())
                return std::nullopt;
            return presence->current();
        },
        std::move(timeEvents)));
    desk->setWindowOpener([] { WindowOpener::shared().open(); });
    return desk;
}

} // namespace

// The presence member is declared before the desk, so it is made first and destroyed last; the
// desk's callback holds a bare pointer to it.
ReminderDeskPort::ReminderDeskPort(AppNeighbours& neighbours, QObject* parent)
    : DeskPort(parent), m_neighbours(neighbours), m_presence(std::make_unique<platform::DesktopPresence>()),
      m_desk(desktopReminders(m_presence.get(), neighbours.timeEvents()))
{
}

ReminderDeskPort::ReminderDeskPort(AppNeighbours& neighbours, std::unique_ptr<ReminderDesk> desk, QObject* parent)
    : DeskPort(parent), m_neighbours(neighbours), m_desk(std::move(desk))
{
}

ReminderDeskPort::~ReminderDeskPort()
{
    m_neighbours.forwardPlannedReminders({});
}

void ReminderDeskPort::configure(ScheduleStore& store, AccountsPort& accounts)
{
    m_desk->configure(store, accounts.sessions());
    ReminderDesk* desk = m_desk.get();
    m_neighbours.forwardPlannedReminders([desk](const QList<PlannedReminder>& planned) { desk->setPlanned(planned); });
}

void ReminderDeskPort::start()
{
    m_desk->start();
}

} // namespace corvantis
