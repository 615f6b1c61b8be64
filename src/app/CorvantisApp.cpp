#include "app/CorvantisApp.h"

#include "app/WindowOpener.h"
#include "planning/CalendarReader.h"
#include "platform/MotionSetting.h"
#include "platform/shell/GlobalHotKeys.h"
#include "ui/art/AppIcon.h"
#include "ui/art/LaunchSplash.h"
#include "ui/art/Scenery.h"
#include "ui/design/AppStyle.h"
#include "ui/kit/ColorScheme.h"
#include "ui/kit/DebugLaunch.h"
#include "ui/kit/MotionPreference.h"
#include "util/Clock.h"
#include "ui/kit/Defaults.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/MenubarHUD.h"
#include "ui/shell/PanelWindow.h"

#include <QApplication>
#include <QPointer>
#include <QLoggingCategory>
#include <QTimer>

namespace corvantis {

Q_LOGGING_CATEGORY(lcApp, "corvantis.app")

namespace {

template <class T, class Fallback>
T& lazily(std::unique_ptr<T>& slot, const std::function<std::unique_ptr<T>()>& make)
{
    if (!slot)
        slot = make ? make() : std::make_unique<Fallback>();
    return *slot;
}

} // namespace

CorvantisApp::CorvantisApp(AppFactories factories, QObject* parent)
    : QObject(parent), m_factories(std::move(factories)), m_neighbours(m_factories.notifier)
{
    m_neighbours.setAgentRegistration(m_factories.registerAgents);
    m_neighbours.setTimeEventsMaker(m_factories.timeEvents);
    AppServices services;
    services.store = [this]() -> ScheduleStore& { return store(); };
    services.accounts = [this]() -> AccountsPort& { return accounts(); };
    services.sync = [this]() -> SyncPort& { return sync(); };
    services.coworkers = [this]() -> CoworkersPort& { return coworkers(); };
    services.updates = [this]() -> UpdatesPort& { return updates(); };
    services.calls = [this]() -> DeskPort& { return calls(); };
    services.reminders = [this]() -> DeskPort& { return reminders(); };
    services.openMainWindow = [] { WindowOpener::shared().open(); };
    m_wiring = std::make_unique<StartupWiring>(std::move(services), this);
}

CorvantisApp::~CorvantisApp()
{
    // Windows first: they hold references to the services below. Deleting a window deletes the
    // popups and menus it owns, which are windows of their own in the same list: each is picked
    // before any goes, and one already gone with its owner is skipped.
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName().startsWith(QLatin1String(MainWindow::idPrefix)) || w == m_panel || w == m_preview)
            windows << w;
    }
    for (const QPointer<QWidget>& w : windows)
        delete w.data();
    m_hotKeys.reset();
    m_hud.reset();
    // What is drawn after the app is gone follows no desktop.
    if (m_motion)
        MotionPreference::shared().setReduced(false);
}

ScheduleStore& CorvantisApp::store()
{
    if (!m_store) {
        CalendarReader* reader = calendar();
        // The time reports are the store's neighbours' from its first moment.
        m_neighbours.timeEvents();
        // Making the store starts the vault migration and opens the index.
        m_store = m_factories.store ? m_factories.store(m_neighbours, reader) : [this, reader] {
            ScheduleStoreOptions options;
            options.neighbours = &m_neighbours;
            options.calendar = reader;
            return std::make_unique<ScheduleStore>(options);
        }();
    }
    return *m_store;
}

CalendarReader* CorvantisApp::calendar()
{
    // Once, even when the app has none: a second reader would count against the day apart from
    // the one the settings switch.
    if (!m_calendarMade) {
        m_calendarMade = true;
        if (m_factories.calendar)
            m_calendar = m_factories.calendar();
    }
    return m_calendar.get();
}

AccountsPort& CorvantisApp::accounts()
{
    return lazily<AccountsPort, SignedOutAccounts>(m_accounts, m_factories.accounts);
}

SyncPort& CorvantisApp::sync()
{
    return lazily<SyncPort, IdleSync>(m_sync, m_factories.sync);
}

CoworkersPort& CorvantisApp::coworkers()
{
    return lazily<CoworkersPort, NoCoworkers>(m_coworkers, m_factories.coworkers);
}

UpdatesPort& CorvantisApp::updates()
{
    return lazily<UpdatesPort, NoUpdateFeed>(m_updates, m_factories.updates);
}

DeskPort& CorvantisApp::calls()
{
    return lazily<DeskPort, IdleDesk>(m_calls, m_factories.calls);
}

DeskPort& CorvantisApp::reminders()
{
    if (!m_reminders)
        m_reminders = m_factories.reminders ? m_factories.reminders(m_neighbours) : std::make_unique<IdleDesk>();
    return *m_reminders;
}

SettingsRoute& CorvantisApp::settingsRoute()
{
    if (!m_settingsRoute)
        m_settingsRoute.reset(SettingsRoute::fromLaunchArguments());
    return *m_settingsRoute;
}

OnboardingState& CorvantisApp::onboarding()
{
    if (!m_onboarding)
        m_onboarding = OnboardingState::fromLaunch();
    return *m_onboarding;
}

ShellContext CorvantisApp::context()
{
    return ShellContext{store(), accounts(), coworkers(), sync(), updates(), settingsRoute(), onboarding(),
                        [] { WindowOpener::shared().open(); }};
}

QStringList CorvantisApp::built() const
{
    QStringList out;
    if (m_calendar)
        out << QStringLiteral("calendar");
    if (m_store)
        out << QStringLiteral("store");
    if (m_accounts)
        out << QStringLiteral("accounts");
    if (m_sync)
        out << QStringLiteral("sync");
    if (m_coworkers)
        out << QStringLiteral("coworkers");
    if (m_updates)
        out << QStringLiteral("updates");
    if (m_calls)
        out << QStringLiteral("calls");
    if (m_reminders)
        out << QStringLiteral("reminders");
    return out;
}

void CorvantisApp::installOpener()
{
    WindowOpener::shared().install(WindowOpener::action([this]() -> QWidget* { return createMainWindow(); }));
}

void CorvantisApp::launch(const QStringList& arguments)
{
    // The pictures the first window shows are decoded on other threads meanwhile.
    SceneryImage::preload(sceneryAt(Clock::current().now(), ColorScheme::shared().isDark()));
    AppIcon::preload();
    if (!LaunchGate::played() && !DebugLaunch::isPresent(QStringLiteral("-cv-shot")))
        LaunchFrames::preload();
    // Before the first window: it decides once whether its launch animation plays.
    followMotion();
    // The tray label comes first, then the main window. The work the label starts (the store,
    // the keys, its tasks) waits for the window's first frame, so the window is on screen
    // before the vault is read; without a window it waits a moment at most.
    showLabel();
    launchingFinished();
    if (auto* main = qobject_cast<MainWindow*>(WindowOpener::existingMainWindow()))
        connect(main, &MainWindow::firstFrameShown, this, &CorvantisApp::labelAppeared, Qt::SingleShotConnection);
    QTimer::singleShot(600, this, &CorvantisApp::labelAppeared);
    applyRequest(LaunchRequest::parse(arguments), true);
}

void CorvantisApp::showLabel()
{
    m_hud = std::make_unique<MenubarHUD>(store());
    connect(m_hud.get(), &MenubarHUD::panelRequested, this, &CorvantisApp::openPanel);
    connect(m_hud.get(), &MenubarHUD::openRequested, this, &CorvantisApp::openApp);
    connect(m_hud.get(), &MenubarHUD::goAroundRequested, this, &CorvantisApp::goAroundAsked);
    connect(m_hud.get(), &MenubarHUD::settingsRequested, this, [this] {
        WindowOpener::shared().open();
        settingsRoute().setPresented(true);
    });
    connect(m_hud.get(), &MenubarHUD::sidebarToggleRequested, this, [] {
        const QString key = QString::fromLatin1(Defaults::Key::railHidden);
        Defaults::shared().setValue(key, !Defaults::shared().boolean(key, false));
    });
    connect(m_hud.get(), &MenubarHUD::quitRequested, qApp, &QCoreApplication::quit);
    if (m_factories.tray && !m_hud->show())
        qCInfo(lcApp) << "Corvantis: no tray on this desktop; the main window stays the way in";
    installOpener();
}

void CorvantisApp::labelAppeared()
{
    // Once: the first frame and the fallback both ask.
    if (m_labelStarted)
        return;
    m_labelStarted = true;
    store().start();
    if (m_factories.hotKeys && !m_hotKeys) {
        m_hotKeys = std::make_unique<platform::GlobalHotKeys>([this] { goAroundAsked(); },
                                                              [this] { openApp(); });
    }
    m_wiring->labelAppeared();
}

void CorvantisApp::followMotion()
{
    if (m_motion || !m_factories.motion)
        return;
    m_motion = m_factories.motion();
    if (!m_motion)
        return;
    // Every window's environment reads the preference unless it sets its own, so windows made
    // later follow as well as those up now.
    MotionPreference::shared().setReduced(m_motion->reduceMotion());
    connect(m_motion.get(), &platform::MotionSetting::changed, this,
            [](bool reduce) { MotionPreference::shared().setReduced(reduce); });
}

void CorvantisApp::launchingFinished()
{
    applyAppearance();
    WindowOpener::shared().open();
}

void CorvantisApp::openApp()
{
    WindowOpener::shared().open();
    if (QWidget* w = WindowOpener::existingMainWindow())
        w->activateWindow();
}

MainWindow* CorvantisApp::createMainWindow()
{
    auto* window = new MainWindow(context());
    connect(window, &MainWindow::appeared, this, [this, window] {
        installOpener();
        // What the window starts (sync, co-workers, the update check) waits for its first frame.
        if (window->firstFrameDone())
            m_wiring->mainWindowAppeared(window);
        else
            connect(window, &MainWindow::firstFrameShown, this, [this, window] { m_wiring->mainWindowAppeared(window); },
                    Qt::SingleShotConnection);
    });
    connect(window, &MainWindow::previewRequested, this, [this] {
        if (m_preview)
            return;
        m_preview = new PreviewWindow(context());
        m_preview->show();
    });
    window->show();
    return window;
}

void CorvantisApp::openPanel(const QRect& anchor)
{
    if (!m_panel) {
        m_panel = new PanelWindow(context());
        connect(m_panel, &PanelWindow::appeared, this, [this] {
            installOpener();
            store().start();
            m_wiring->panelAppeared();
        });
    }
    m_panel->toggleAt(anchor);
}

void CorvantisApp::goAroundAsked()
{
    if (store().goAround())
        return;
    // Asked from the tray, a key or the command line, there is no screen to answer on: a
    // refusal is told as a notification, or, where none can be posted, on the day's notice line
    // the next window shows. A refused write has set that notice already.
    const std::optional<QString> why = store().goAroundRefusal();
    if (why && !m_neighbours.tell(QStringLiteral("Nothing re-planned"), *why))
        store().setVaultNotice(*why);
}

void CorvantisApp::handleRequest(const QStringList& arguments)
{
    applyRequest(LaunchRequest::parse(arguments), false);
}

void CorvantisApp::applyRequest(const LaunchRequest& request, bool firstStart)
{
    if (request.signInLink)
        accounts().openSignInLink(*request.signInLink);
    if (request.replan) {
        // A first start re-plans once the vault has been read.
        if (store().seeded())
            goAroundAsked();
        else
            connect(&store(), &ScheduleStore::seedFinished, this, &CorvantisApp::goAroundAsked,
                    Qt::SingleShotConnection);
    }
    // A first start has opened its window already.
    if (firstStart)
        return;
    if (request.open || request.reopen)
        openApp();
}

} // namespace corvantis
