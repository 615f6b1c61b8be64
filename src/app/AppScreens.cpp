#include "app/AppScreens.h"

#include "app/AccountServicePort.h"
#include "app/CollabServicePort.h"
#include "app/CorvantisApp.h"
#include "app/DesktopServices.h"
#include "sync/SyncEngine.h"
#include "ui/coworker/CollabTaskHandoff.h"
// The Coworker screen reads its cards through QPointers inline: the card types must be complete.
#include "ui/coworker/ComposerCard.h"
#include "ui/coworker/HandoffCards.h"
#include "ui/coworker/PeersCard.h"
#include "ui/coworker/CoworkerScreen.h"
// IdeasView.h reads its editor through a QPointer inline: the editor type must be complete.
#include "ui/ideas/IdeaEditorView.h"
#include "ui/ideas/IdeasSession.h"
#include "ui/ideas/IdeasView.h"
#include "ui/log/FlightLogView.h"
#include "ui/onboarding/OnboardingState.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/settings/SettingsRoute.h"
#include "ui/settings/SettingsServices.h"
#include "ui/settings/SettingsView.h"
#include "ui/shell/PlainState.h"
#include "ui/shell/ShellContext.h"
#include "ui/task/TaskServices.h"
#include "ui/today/TodayView.h"

#include <QSettings>
#include <memory>

namespace corvantis {

// In a file of its own: the day panel's namespace and the Log's day panel class share a name.
void registerDayPanel(std::function<TaskServices()> taskServices);

namespace {

SyncStatus syncStatusOf(const SyncEngine& engine)
{
    SyncStatus status;
    switch (engine.status().kind) {
    case SyncEngine::Status::Kind::idle:
        status.kind = SyncStatus::Kind::idle;
        break;
    case SyncEngine::Status::Kind::syncing:
        status.kind = SyncStatus::Kind::syncing;
        break;
    case SyncEngine::Status::Kind::ok:
        status.kind = SyncStatus::Kind::ok;
        status.at = engine.status().at;
        break;
    case SyncEngine::Status::Kind::retrying:
        status.kind = SyncStatus::Kind::retrying;
        break;
    }
    return status;
}

// One service's real backend, making that service alone: a screen of the first window that
// asked for all of them would make the desks, sync and the update checker before its frame.
CollabServicePort* coworkersOf(CorvantisApp& app)
{
    return qobject_cast<CollabServicePort*>(&app.coworkers());
}

AccountServicePort* accountsOf(CorvantisApp& app)
{
    return qobject_cast<AccountServicePort*>(&app.accounts());
}

// What the task cards of Today and of the tray panel find around them: the hand-off to
// co-workers when the co-worker service runs, and the user's own vault's attachments.
TaskServices taskServicesOf(CorvantisApp& app)
{
    CollabServicePort* coworkers = coworkersOf(app);
    return TaskServices{coworkers ? &coworkers->cardHandoff() : nullptr, QString()};
}

} // namespace

// A screen registers with the factory of its place; the factory gets the window's context
// (store, account, co-workers, sync, updates, settings route, onboarding, the window opener)
// and the parent, and returns the screen. Screens that need a real service rather than its
// port read it through the app (null under a stand-in); a place with nothing
// registered shows the store's plain state.
void registerAppScreens(CorvantisApp& app, QSettings& settings)
{
    registerDayPanel([&app] { return taskServicesOf(app); });

    ShellScreens::setTab(SidebarTab::today, [&app](const ShellContext& c, QWidget* parent) -> QWidget* {
        return new TodayView(c.store, taskServicesOf(app), std::nullopt, parent);
    });

    // An idea being written survives switching tabs and closing the window: the session lives
    // as long as the app.
    auto* ideas = new IdeasSession(&app);
    ShellScreens::setTab(SidebarTab::ideas, [ideas](const ShellContext& c, QWidget* parent) -> QWidget* {
        return new IdeasView(c.store, *ideas, parent);
    });

    ShellScreens::setTab(SidebarTab::flightLog, [&app](const ShellContext& c, QWidget* parent) -> QWidget* {
        // The year grid offers GitHub's contributions when the account service is the real one.
        AccountServicePort* accounts = accountsOf(app);
        return new FlightLogView(c.store, accounts ? &accounts->github() : nullptr, parent);
    });

    ShellScreens::setTab(SidebarTab::tandemo, [&app](const ShellContext& c, QWidget* parent) -> QWidget* {
        CollabServicePort* coworkers = coworkersOf(app);
        if (!coworkers)
            return new PlainStateScreen(SidebarTab::tandemo, c, parent);
        auto* screen = new CoworkerScreen(c.store, coworkers->service(), parent);
        SettingsRoute* route = &c.settingsRoute;
        QObject::connect(screen, &CoworkerScreen::openAccountSettings, screen,
                         [route] { route->open(SettingsCategory::account); });
        return screen;
    });

    // Settings read the engine's status through a board the app keeps current from the first
    // time settings are built: asking for the engine here would make every service before the
    // first window.
    auto* syncBoard = new SyncStatusBoard(&app);
    auto boardFollows = std::make_shared<bool>(false);
    ShellScreens::setSettings([&app, &settings, syncBoard, boardFollows](const ShellContext& c, QWidget* parent) -> QWidget* {
        const DesktopBackends backends = backendsOf(app);
        if (SyncEngine* engine = backends.sync; engine && !*boardFollows) {
            *boardFollows = true;
            syncBoard->set(syncStatusOf(*engine));
            QObject::connect(engine, &SyncEngine::statusChanged, syncBoard,
                             [syncBoard, engine] { syncBoard->set(syncStatusOf(*engine)); });
        }
        SettingsServices services;
        services.store = &c.store;
        // The reader the store counts with: the row switches and shows the events the day sees.
        services.calendar = app.calendar();
        services.settings = &settings;
        services.account = backends.account;
        services.github = backends.github;
        services.calls = backends.calls;
        services.updates = backends.updates;
        services.sync = syncBoard;
        OnboardingState* onboarding = &c.onboarding;
        services.replayOnboarding = [onboarding] { onboarding->replay(); };
        return new SettingsView(c.settingsRoute, services, parent);
    });

    ShellScreens::setOnboarding([&app, &settings](const ShellContext& c, QWidget* parent) -> QWidget* {
        OnboardingServices services;
        services.store = &c.store;
        services.state = &c.onboarding;
        AccountServicePort* accounts = accountsOf(app);
        services.account = accounts ? &accounts->service() : nullptr;
        services.settings = &settings;
        return new OnboardingView(services, parent);
    });
}

} // namespace corvantis
