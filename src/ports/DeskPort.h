#pragma once

#include <QObject>

namespace corvantis {

class AccountsPort;
class ScheduleStore;

// What start-up needs of the calls desk and the reminders desk: binding each to the store and
// the account's session, then starting it (its folder watch and timers), once. Until the
// desks are wired in, calls and reminders are not rung here; the stand-in does nothing.
class DeskPort : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void configure(ScheduleStore& store, AccountsPort& accounts) = 0;
    // Runs once; later calls do nothing.
    virtual void start() = 0;
};

class IdleDesk final : public DeskPort {
    Q_OBJECT
public:
    using DeskPort::DeskPort;
    void configure(ScheduleStore&, AccountsPort&) override {}
    void start() override {}
};

} // namespace corvantis
