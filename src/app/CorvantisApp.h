#pragma once

#include "app/AppNeighbours.h"
#include "app/LaunchRequest.h"
#include "app/StartupWiring.h"
#include "app/services/AccountService.h"
#include "app/services/CoworkerService.h"
#include "app/services/DeskService.h"
#include "app/services/OnboardingState.h"
#include "app/services/SettingsRoute.h"
#include "app/services/SyncService.h"
#include "app/services/UpdateService.h"
#include "store/ScheduleStore.h"
#include "ui/shell/PanelWindow.h"
#include "ui/shell/ShellContext.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

namespace corvantis {

class MainWindow;
class MenubarHUD;
namespace platform {
class GlobalHotKeys;
}

// How the app makes its long-lived services; the defaults are the app's own. The account,
// sync, co-worker, update and desk services plug in here as they are built.
struct AppFactories {
    std::function<std::unique_ptr<ScheduleStore>(StoreNeighbours&)> store;
    std::function<std::unique_ptr<AccountService>()> accounts;
    std::function<std::unique_ptr<SyncService>()> sync;
    std::function<std::unique_ptr<CoworkerService>()> coworkers;
    std::function<std::unique_ptr<UpdateService>()> updates;
    std::function<std::unique_ptr<DeskService>()> calls;
    std::function<std::unique_ptr<DeskService>()> reminders;
    // Whether to register the global keys (tests leave the session's keys alone).
    bool hotKeys = true;
    // Whether to put the item into the tray when the session has one.
    bool tray = true;
};

// The app: it declares its services, each made on first use and kept for the life of the
// process; builds the tray item, the main window, the panel and the preview window as they
// are asked for; and carries the start-up work of each (StartupWiring).
class CorvantisApp : public QObject {
    Q_OBJECT
public:
    explicit CorvantisApp(AppFactories factories = {}, QObject* parent = nullptr);
    ~CorvantisApp() override;

    // Starts as the process's first instance, with its own arguments (the program left out).
    void launch(const QStringList& arguments);
    // A later start handed its arguments over.
    void handleRequest(const QStringList& arguments);

    ScheduleStore& store();
    AccountService& accounts();
    SyncService& sync();
    CoworkerService& coworkers();
    UpdateService& updates();
    DeskService& calls();
    DeskService& reminders();
    SettingsRoute& settingsRoute();
    OnboardingState& onboarding();
    StartupWiring& wiring() { return *m_wiring; }
    ShellContext context();

    // Which services exist yet (tests check nothing is built before its first use).
    QStringList built() const;

    MenubarHUD* hud() const { return m_hud.get(); }
    PanelWindow* panel() const { return m_panel; }
    MainWindow* createMainWindow();
    void openPanel(const QRect& anchor);
    // Brings the main window up through the opener and activates the app.
    void openApp();

private:
    void labelAppeared();
    void launchingFinished();
    void installOpener();
    void applyRequest(const LaunchRequest& request, bool firstStart);

    AppFactories m_factories;
    AppNeighbours m_neighbours;
    std::unique_ptr<ScheduleStore> m_store;
    std::unique_ptr<AccountService> m_accounts;
    std::unique_ptr<SyncService> m_sync;
    std::unique_ptr<CoworkerService> m_coworkers;
    std::unique_ptr<UpdateService> m_updates;
    std::unique_ptr<DeskService> m_calls;
    std::unique_ptr<DeskService> m_reminders;
    std::unique_ptr<SettingsRoute> m_settingsRoute;
    std::unique_ptr<OnboardingState> m_onboarding;
    std::unique_ptr<StartupWiring> m_wiring;
    std::unique_ptr<MenubarHUD> m_hud;
    std::unique_ptr<platform::GlobalHotKeys> m_hotKeys;
    QPointer<PanelWindow> m_panel;
    QPointer<PreviewWindow> m_preview;
};

} // namespace corvantis
