#pragma once

#include "ports/SyncPort.h"
#include "sync/SyncEngine.h"

#include <QPointer>
#include <functional>
#include <memory>

namespace corvantis {

class ReminderDesk;

// The document sync engine behind the app's sync port. A cycle in which no document failed
// hands its agreement to the reminders desk, which may upload the reminder list.
class SyncEnginePort final : public SyncPort {
    Q_OBJECT
public:
    // `reminders` names the reminders desk at the time of each agreement; none: nobody hears.
    explicit SyncEnginePort(std::function<ReminderDesk*()> reminders, SyncEngine::Options options = {},
                            QObject* parent = nullptr);
    ~SyncEnginePort() override;

    void configure(AccountsPort& accounts, ScheduleStore& store) override;
    void kick() override;
    void kickSoon() override;

    // What the engine does after an agreeing cycle; `finished` runs once, always.
    void handleAgreement(const SyncEngine::Agreement& agreement, std::function<void()> finished);

    SyncEngine& engine() { return *m_engine; }

private:
    std::function<ReminderDesk*()> m_reminders;
    std::unique_ptr<SyncEngine> m_engine;
};

} // namespace corvantis
