#pragma once

#include <QObject>

namespace corvantis {

class AccountsPort;
class ScheduleStore;

// What the app needs of the document sync engine. `configure` binds it to the account and the
// store once, loads its saved document states, starts its 60 s cycle and runs one cycle; `kick`
// runs a cycle now (cancelling a pending debounced one); `kickSoon` runs one 4 s after the last
// call. Until the engine is wired into the app, nothing syncs: the stand-in does nothing.
class SyncPort : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void configure(AccountsPort& accounts, ScheduleStore& store) = 0;
    virtual void kick() = 0;
    virtual void kickSoon() = 0;
};

class IdleSync final : public SyncPort {
    Q_OBJECT
public:
    using SyncPort::SyncPort;
    void configure(AccountsPort&, ScheduleStore&) override {}
    void kick() override {}
    void kickSoon() override {}
};

} // namespace corvantis
