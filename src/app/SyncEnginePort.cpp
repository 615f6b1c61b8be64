/*
 * Passes sync requests to the engine and carries its agreements on to the reminders desk. The desk
 * is looked up afresh at each agreement, so it may be made later than this port.
 */
#include "app/SyncEnginePort.h"

#include "ports/AccountsPort.h"
#include "reminders/ReminderDesk.h"
#include "sync/StoreSyncBridge.h"

namespace corvantis {

SyncEnginePort::SyncEnginePort(std::function<ReminderDesk*()> reminders, SyncEngine::Options options, QObject* parent)
    : SyncPort(parent), m_reminders(std::move(reminders)), m_engine(std::make_unique<SyncEngine>(std::move(options)))
{
    // Capturing this is sound because the port owns the engine that holds the handler.
    m_engine->setAgreementHandler([this](const SyncEngine::Agreement& agreement, std::function<void()> finished) {
        handleAgreement(agreement, std::move(finished));
    });
}

SyncEnginePort::~SyncEnginePort() = default;

void SyncEnginePort::configure(AccountsPort& accounts, ScheduleStore& store)
{
    m_engine->configure(&accounts.sessions(), std::make_shared<StoreSyncBridge>(store));
}

void SyncEnginePort::kick()
{
    m_engine->kick();
}

void SyncEnginePort::kickSoon()
{
    m_engine->kickSoon();
}

void SyncEnginePort::handleAgreement(const SyncEngine::Agreement& agreement, std::function<void()> finished)
{
    ReminderDesk* desk = m_reminders ? m_reminders() : nullptr;
    // With no desk to take over the callback, it is run here instead, if one was given.
    if (!desk) {
        if (finished)
            finished();
        return;
    }
    // Stays empty when the agreement carries no revisions, so the desk isn't handed made-up
    // numbers.
    std::optional<ReminderRevisions> revisions;
    if (agreement.revisions)
        revisions = ReminderRevisions{agreement.revisions->todos, agreement.revisions->memory};
    desk->syncAgreed(revisions, agreement.now, ReminderDocuments{agreement.todo, agreement.done, agreement.memory},
                     std::move(finished));
}

} // namespace corvantis
