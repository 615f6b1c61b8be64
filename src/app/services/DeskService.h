#pragma once

#include <QObject>

namespace corvantis {

class AccountService;
class ScheduleStore;

// What start-up needs of the calls desk and the reminders desk: binding each to the store and
// the account's session, then starting it (its folder watch and timers), once. Until the
// desks are wired in, calls and reminders are not rung here; the stand-in does nothing.
class DeskService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void configure(ScheduleStore& store, AccountService& accounts) = 0;
    // Runs once; later calls do nothing.
    virtual void start() = 0;
};

class IdleDesk final : public DeskService {
    Q_OBJECT
public:
    using DeskService::DeskService;
    void configure(ScheduleStore&, AccountService&) override {}
    void start() override {}
};

} // namespace corvantis
