#pragma once

#include <QObject>
#include <QString>
#include <optional>

namespace corvantis {

class AccountsPort;
class ScheduleStore;

// What the app needs of the document sync engine. `configure` binds it to the account and the
// store once, loads its saved document states, starts its 60 s cycle and runs one cycle; `kick`
// runs a cycle now (cancelling a pending debounced one); `kickSoon` runs one 4 s after the last
// call. Until the engine is wired into the app, nothing syncs: the stand-in does nothing and
// says so.
class SyncPort : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void configure(AccountsPort& accounts, ScheduleStore& store) = 0;
    virtual void kick() = 0;
    virtual void kickSoon() = 0;
    // What the windows say while documents can't sync here; nothing once they can.
    virtual std::optional<QString> unavailableNote() const { return std::nullopt; }
};

class IdleSync final : public SyncPort {
    Q_OBJECT
public:
    using SyncPort::SyncPort;
    void configure(AccountsPort&, ScheduleStore&) override {}
    void kick() override {}
    void kickSoon() override {}
    std::optional<QString> unavailableNote() const override
    {
        return QStringLiteral("Sync isn't connected yet: the vault stays on this computer.");
    }
};

} // namespace corvantis
