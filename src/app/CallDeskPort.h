#pragma once

#include "ports/DeskPort.h"

#include <memory>

class QSettings;

namespace corvantis {

class CallDesk;

// The agents' calls desk behind the app's desk port: made at once (nothing rings yet), given
// the store and the account's session after the store's first seed, then started.
class CallDeskPort final : public DeskPort {
    Q_OBJECT
public:
    // The desk of this desktop (voice, presence, the call panel); `memory` is the app's
    // settings and must outlive the port.
    explicit CallDeskPort(QSettings* memory, QObject* parent = nullptr);
    // Tests: a desk of their own making.
    explicit CallDeskPort(std::unique_ptr<CallDesk> desk, QObject* parent = nullptr);
    ~CallDeskPort() override;

    void configure(ScheduleStore& store, AccountsPort& accounts) override;
    void start() override;

    CallDesk& desk() { return *m_desk; }

private:
    std::unique_ptr<CallDesk> m_desk;
};

} // namespace corvantis
