#pragma once

#include <QList>
#include <QObject>
#include <functional>

namespace corvantis {

class AccountsPort;
class CoworkersPort;
class DeskPort;
class ScheduleStore;
class SyncPort;
class UpdatesPort;

// What start-up reaches through the app: each service is made the first time it is asked for.
struct AppServices {
    std::function<ScheduleStore&()> store;
    std::function<AccountsPort&()> accounts;
    std::function<SyncPort&()> sync;
    std::function<CoworkersPort&()> coworkers;
    std::function<UpdatesPort&()> updates;
    std::function<DeskPort&()> calls;
    std::function<DeskPort&()> reminders;
    std::function<void()> openMainWindow;
};

// The start-up work the app's pieces carry when they appear. There is no single start routine:
// the tray label, the panel and the main window each wait for what they need and start what
// they own, and every start is guarded by a mark owned by what it starts (the store's started
// flag and seed, the store's sync hook, the desks' own once-guards), so any order in which the
// pieces appear gives the same result.
class StartupWiring : public QObject {
    Q_OBJECT
public:
    struct Timings {
        int windowDelayMs = 400; // "-cv-window": the extra open after the label appears
    };

    explicit StartupWiring(AppServices services, QObject* parent = nullptr);
    StartupWiring(AppServices services, Timings timings, QObject* parent = nullptr);

    // The tray label appeared: after the seed, configure and start the calls and reminders desks,
    // then run a read pass unless the store, started, has made its own; with "-cv-window", open
    // the main window 0.4 s later.
    void labelAppeared();
    // The panel's content appeared: after the seed, wire sync.
    void panelAppeared();
    // A main window's content appeared: after the seed, wire sync and kick the co-worker
    // service; then, while a main window lives, the updater checks now and every 6 hours.
    void mainWindowAppeared(QObject* window);

    // Binds sync and the co-worker service to the account and the store, once: the store's sync
    // hook being set is the mark. From then on a change of sign-in state kicks sync and the
    // co-worker service at once, whether or not a window is open.
    void wireSync();
    bool wired() const;

private:
    void afterSeed(std::function<void()> then);
    void followSignIn(AccountsPort& accounts);
    void checkUpdatesWhileShown(QObject* window);

    AppServices m_services;
    Timings m_timings;
    // The windows the updater checks for; it stops when the last one goes.
    QList<QObject*> m_checkingFor;
};

} // namespace corvantis
