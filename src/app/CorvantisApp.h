#pragma once

#include "app/AppNeighbours.h"
#include "app/LaunchRequest.h"
#include "app/StartupWiring.h"
#include "ports/AccountsPort.h"
#include "ports/CoworkersPort.h"
#include "ports/DeskPort.h"
#include "ports/SyncPort.h"
#include "ports/UpdatesPort.h"
#include "store/ScheduleStore.h"
#include "ui/onboarding/OnboardingState.h"
#include "ui/settings/SettingsRoute.h"
#include "ui/shell/PanelWindow.h"
#include "ui/shell/ShellContext.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

namespace corvantis {

class CalendarReader;
class MainWindow;
class MenubarHUD;
namespace platform {
class GlobalHotKeys;
class MotionSetting;
class SystemTimeEvents;
}

// How the app makes its long-lived services. Each left empty gets its stand-in (signed out, no
// sync, no co-workers, no update feed, desks that ring nothing); `desktopServices()` gives the
// real ones the program runs with.
struct AppFactories {
    // The store counts calendar events with the app's one reader (none: no calendar).
    std::function<std::unique_ptr<ScheduleStore>(StoreNeighbours&, CalendarReader*)> store;
    // The calendar reader, made with the store; the store and the settings' calendar row share
    // it. None: no calendar is counted and the row says so.
    std::function<std::unique_ptr<CalendarReader>()> calendar;
    std::function<std::unique_ptr<AccountsPort>()> accounts;
    std::function<std::unique_ptr<SyncPort>()> sync;
    std::function<std::unique_ptr<CoworkersPort>()> coworkers;
    std::function<std::unique_ptr<UpdatesPort>()> updates;
    std::function<std::unique_ptr<DeskPort>()> calls;
    // The reminders desk takes its plan from the store's neighbours.
    std::function<std::unique_ptr<DeskPort>(AppNeighbours&)> reminders;
    // Registers the MCP server with the agents on this computer, when the store asks.
    std::function<void()> registerAgents;
    // The system's reports of a wake from sleep, a set clock and another time zone, made with
    // the store: its minute tick and the reminders desk look at the clock again on each. None:
    // no reports, and the tick keeps its own wait.
    std::function<std::shared_ptr<platform::SystemTimeEvents>()> timeEvents;
    // The desktop's reduced-motion wish, read before the first window; none leaves motion on.
    std::function<std::unique_ptr<platform::MotionSetting>()> motion;
    // Whether to register the global keys (tests leave the session's keys alone).
    bool hotKeys = true;
    // Whether to put the item into the tray when the session has one.
    bool tray = true;
    // Where the app's own notifications go (not owned); empty: the desktop's notification
    // service, reached when there is first something to say.
    platform::Notifier* notifier = nullptr;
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
    // The one calendar reader, made with the store; nullptr when the app has none.
    CalendarReader* calendar();
    AccountsPort& accounts();
    SyncPort& sync();
    CoworkersPort& coworkers();
    UpdatesPort& updates();
    DeskPort& calls();
    DeskPort& reminders();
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
    // A re-plan asked for from outside the windows (the tray's menu, the global key,
    // "--replan"): done, or the reason it can't be told as a notification.
    void goAroundAsked();

private:
    void showLabel();
    void labelAppeared();
    void launchingFinished();
    void installOpener();
    void followMotion();
    void applyRequest(const LaunchRequest& request, bool firstStart);

    AppFactories m_factories;
    AppNeighbours m_neighbours;
    // Before the store, so it outlives the store that counts with it.
    std::unique_ptr<CalendarReader> m_calendar;
    bool m_calendarMade = false;
    std::unique_ptr<ScheduleStore> m_store;
    std::unique_ptr<AccountsPort> m_accounts;
    std::unique_ptr<SyncPort> m_sync;
    std::unique_ptr<CoworkersPort> m_coworkers;
    std::unique_ptr<UpdatesPort> m_updates;
    std::unique_ptr<DeskPort> m_calls;
    std::unique_ptr<DeskPort> m_reminders;
    std::unique_ptr<SettingsRoute> m_settingsRoute;
    std::unique_ptr<OnboardingState> m_onboarding;
    std::unique_ptr<StartupWiring> m_wiring;
    std::unique_ptr<MenubarHUD> m_hud;
    std::unique_ptr<platform::GlobalHotKeys> m_hotKeys;
    std::unique_ptr<platform::MotionSetting> m_motion;
    QPointer<PanelWindow> m_panel;
    QPointer<PreviewWindow> m_preview;
    bool m_labelStarted = false;
};

} // namespace corvantis
