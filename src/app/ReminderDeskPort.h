#pragma once

#include "ports/DeskPort.h"

#include <memory>

namespace corvantis {

class AppNeighbours;
class ReminderDesk;
namespace platform {
class DesktopPresence;
}

// The reminders desk behind the app's desk port. The store hands its planned reminders to its
// neighbours on every read pass; once configured, the desk receives them from there, the plan
// already read first, so a reminder due just before launch still rings.
class ReminderDeskPort final : public DeskPort {
    Q_OBJECT
public:
    // The desk of this desktop: the scan cue, desktop notifications, the person's presence,
    // and the system's time reports the neighbours hand the store too.
    explicit ReminderDeskPort(AppNeighbours& neighbours, QObject* parent = nullptr);
    // Tests: a desk of their own making.
    ReminderDeskPort(AppNeighbours& neighbours, std::unique_ptr<ReminderDesk> desk, QObject* parent = nullptr);
    ~ReminderDeskPort() override;

    void configure(ScheduleStore& store, AccountsPort& accounts) override;
    void start() override;

    ReminderDesk& desk() { return *m_desk; }

private:
    AppNeighbours& m_neighbours;
    std::unique_ptr<platform::DesktopPresence> m_presence;
    std::unique_ptr<ReminderDesk> m_desk;
};

} // namespace corvantis
