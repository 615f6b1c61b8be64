#include "app/StartupWiring.h"

#include "app/WindowOpener.h"
#include "ports/AccountsPort.h"
#include "ports/CoworkersPort.h"
#include "ports/DeskPort.h"
#include "ports/SyncPort.h"
#include "ports/UpdatesPort.h"
#include "store/ScheduleStore.h"
#include "ui/kit/DebugLaunch.h"

#include <QPointer>
#include <QTimer>

namespace corvantis {

StartupWiring::StartupWiring(AppServices services, QObject* parent)
    : StartupWiring(std::move(services), Timings{}, parent)
{
}

StartupWiring::StartupWiring(AppServices services, Timings timings, QObject* parent)
    : QObject(parent), m_services(std::move(services)), m_timings(timings)
{
}

void StartupWiring::afterSeed(std::function<void()> then)
{
    // The seed settles the vault migration first, so waiting for it covers both. The wait
    // belongs to the app, not to the piece that asked: a window closed meanwhile still gets
    // its wiring done.
    ScheduleStore& store = m_services.store();
    store.seedIfNeeded();
    if (store.seeded()) {
        then();
        return;
    }
    connect(&store, &ScheduleStore::seedFinished, this, std::move(then), Qt::SingleShotConnection);
}

void StartupWiring::labelAppeared()
{
    afterSeed([this] {
        ScheduleStore& store = m_services.store();
        AccountsPort& accounts = m_services.accounts();
        DeskPort& calls = m_services.calls();
        calls.configure(store, accounts);
        calls.start();
        DeskPort& reminders = m_services.reminders();
        reminders.configure(store, accounts);
        reminders.start();
        // The reminders desk is handed the plan the store has already read; a started store
        // made its first read pass before the seed let this run, and a second one would only
        // rebuild every screen with the same tasks while the first frame waits.
        if (!store.started())
            store.recompute();
    });
    if (DebugLaunch::isPresent(QStringLiteral("-cv-window"))) {
        QTimer::singleShot(m_timings.windowDelayMs, this, [this] {
            if (m_services.openMainWindow)
                m_services.openMainWindow();
        });
    }
}

void StartupWiring::panelAppeared()
{
    afterSeed([this] { wireSync(); });
}

bool StartupWiring::wired() const
{
    return bool(m_services.store().syncKick);
}

void StartupWiring::wireSync()
{
    ScheduleStore& store = m_services.store();
    if (store.syncKick)
        return;
    AccountsPort& accounts = m_services.accounts();
    SyncPort& sync = m_services.sync();
    sync.configure(accounts, store);
    m_services.coworkers().configure(accounts, store);
    // The engine runs a cycle 4 s after the last time the store read changed documents.
    QPointer<SyncPort> engine(&sync);
    store.syncKick = [engine] {
        if (engine)
            engine->kickSoon();
    };
    followSignIn(accounts);
}

void StartupWiring::followSignIn(AccountsPort& accounts)
{
    // For the life of the app, not of a window: a sign-in finished in the browser after the
    // window was closed would otherwise wait for the engine's next round to sync. The state
    // found at wiring is not a change; a sign-in before it is met by the wiring's own first
    // cycle.
    auto last = std::make_shared<bool>(accounts.signedIn());
    connect(&accounts, &AccountsPort::accountChanged, this, [this, last] {
        const bool now = m_services.accounts().signedIn();
        if (now == *last)
            return;
        *last = now;
        // Separate kicks; neither waits for the other.
        QTimer::singleShot(0, this, [this] { m_services.sync().kick(); });
        QTimer::singleShot(0, this, [this] { m_services.coworkers().kick(); });
    });
}

void StartupWiring::mainWindowAppeared(QObject* window)
{
    QPointer<QObject> alive(window);
    afterSeed([this, alive] {
        wireSync();
        m_services.coworkers().kick();
        // A window closed while the store was being prepared checks for no update.
        if (!alive)
            return;
        checkUpdatesWhileShown(alive);
    });
}

void StartupWiring::checkUpdatesWhileShown(QObject* window)
{
    // A new window checks at once, clearing a failure, even when another one still lives.
    m_checkingFor << window;
    m_services.updates().startChecking();
    connect(window, &QObject::destroyed, this, [this, window] {
        m_checkingFor.removeAll(window);
        if (m_checkingFor.isEmpty())
            m_services.updates().stopChecking();
    });
}

} // namespace corvantis
