#include "AppFixture.h"

#include "app/AppScreens.h"
#include "app/WindowOpener.h"
#include "support/FakeMotionSetting.h"
#include "ui/kit/MotionPreference.h"
#include "ui/kit/ViewEnvironment.h"
#include "ui/ideas/IdeaEditorView.h"
#include "ui/ideas/IdeasView.h"
#include "ui/log/FlightLogView.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/MenubarHUD.h"
#include "ui/shell/PanelWindow.h"
#include "ui/settings/SettingsView.h"
#include "ui/shell/PlainState.h"
#include "ui/today/TodayView.h"

#include <QApplication>
#include <QSignalSpy>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace corvantis;
using namespace corvantis::test;

namespace {

class CorvantisAppTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        WindowOpener::shared().resetForTesting();
    }
    void TearDown() override
    {
        ShellScreens::reset();
        TodayParts::reset();
        app.reset();
        WindowOpener::shared().resetForTesting();
        AppFixture::TearDown();
    }
    QList<QWidget*> mainWindows() const
    {
        QList<QWidget*> out;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName().startsWith("main-window") && !w->isHidden())
                out << w;
        }
        return out;
    }
    std::unique_ptr<CorvantisApp> app;
};

} // namespace

// The desktop's reduced-motion wish reaches every window, those up and those made later, and
// follows its changes while the app runs: under it, the first window plays no launch animation.
TEST_F(CorvantisAppTest, EveryWindowFollowsTheDesktopsReducedMotion)
{
    FakeMotionSetting* desktop = nullptr;
    AppFactories f = factories();
    f.motion = [&desktop] {
        auto setting = std::make_unique<FakeMotionSetting>(true);
        desktop = setting.get();
        return setting;
    };
    LaunchGate::setPlayed(false);
    app = std::make_unique<CorvantisApp>(f);
    app->launch({});
    ASSERT_NE(desktop, nullptr);
    ASSERT_EQ(mainWindows().size(), 1);
    auto* main = qobject_cast<MainWindow*>(mainWindows().first());
    EXPECT_TRUE(ViewEnvironment::reduceMotionFor(main));
    EXPECT_FALSE(main->splashing());
    LaunchGate::setPlayed(true);

    QSignalSpy told(ViewEnvironment::of(main), &ViewEnvironment::changed);
    desktop->set(false);
    EXPECT_FALSE(ViewEnvironment::reduceMotionFor(main));
    EXPECT_TRUE(told.contains(QVariantList{QByteArray("reduceMotion")}));
    app->openPanel(QRect(100, 0, 24, 24));
    ASSERT_TRUE(app->panel());
    EXPECT_FALSE(ViewEnvironment::reduceMotionFor(app->panel()));
    desktop->set(true);
    EXPECT_TRUE(ViewEnvironment::reduceMotionFor(app->panel()));
    EXPECT_TRUE(ViewEnvironment::reduceMotionFor(main));

    app.reset();
    EXPECT_FALSE(MotionPreference::shared().reduced());
}

// Without a word from the desktop, motion stays on.
TEST_F(CorvantisAppTest, WithoutTheDesktopsWordMotionStaysOn)
{
    app = std::make_unique<CorvantisApp>(factories());
    app->launch({});
    ASSERT_EQ(mainWindows().size(), 1);
    EXPECT_FALSE(ViewEnvironment::reduceMotionFor(mainWindows().first()));
}

TEST_F(CorvantisAppTest, NothingIsBuiltBeforeItsFirstUse)
{
    app = std::make_unique<CorvantisApp>(factories());
    EXPECT_EQ(app->built(), QStringList{});
    ScheduleStore& first = app->store();
    EXPECT_EQ(&app->store(), &first);
    EXPECT_EQ(app->built(), QStringList{"store"});
}

TEST_F(CorvantisAppTest, LaunchShowsTheLabelThenOneMainWindowAndWiresEverythingOnce)
{
    app = std::make_unique<CorvantisApp>(factories());
    app->launch({});
    ASSERT_TRUE(app->hud());
    EXPECT_TRUE(WindowOpener::shared().installed());
    // The main window is up before the store starts reading the vault, which follows its
    // first frame.
    EXPECT_EQ(mainWindows().size(), 1);
    EXPECT_FALSE(app->store().started());
    ASSERT_TRUE(waitFor([&] { return app->store().started(); }));
    ASSERT_TRUE(waitFor([&] { return journal.count("updates.start") == 1 && journal.count("reminders.start") == 1; }));
    for (const char* once : {"calls.configure", "calls.start", "reminders.configure", "reminders.start", "sync.configure",
                             "coworkers.configure", "store.agents"})
        EXPECT_EQ(journal.count(once), 1) << once;
    // The desks start only after the store's own first read pass.
    EXPECT_LT(journal.entries.indexOf("store.readPass"), journal.entries.indexOf("calls.configure"));

    // Opening again brings the same window forward; no second one is made.
    WindowOpener::shared().open();
    EXPECT_EQ(mainWindows().size(), 1);
    // A later start with nothing to ask reopens the app: still one window.
    app->handleRequest({});
    EXPECT_EQ(mainWindows().size(), 1);
}

TEST_F(CorvantisAppTest, WhatTheWindowStartsWaitsForItsFirstFrame)
{
    app = std::make_unique<CorvantisApp>(factories());
    // A vault seeded before the window appears would let its wiring run at once, while the
    // window is being shown.
    app->store().seedIfNeeded();
    ASSERT_TRUE(waitFor([&] { return app->store().seeded(); }));
    app->launch({});
    ASSERT_EQ(mainWindows().size(), 1);
    auto* main = qobject_cast<MainWindow*>(mainWindows().first());
    ASSERT_TRUE(main);
    for (const char* later : {"updates.start", "sync.configure", "coworkers.configure", "coworkers.kick"})
        EXPECT_EQ(journal.count(later), 0) << later;
    ASSERT_TRUE(waitFor([&] { return journal.count("updates.start") == 1; }));
    EXPECT_TRUE(main->firstFrameDone());
    // The store starts with the first frame, and the seeded store registers the agents then.
    const qsizetype frame = journal.entries.indexOf("store.agents");
    ASSERT_GE(frame, 0);
    for (const char* later : {"updates.start", "sync.configure", "coworkers.kick"})
        EXPECT_LT(frame, journal.entries.indexOf(later)) << later;
    // Shown again, the window's wiring returns at once.
    main->hide();
    main->show();
    EXPECT_EQ(journal.count("updates.start"), 2);
}

TEST_F(CorvantisAppTest, ClosingTheWindowKeepsTheAppAndTheOpenerMakesANewOne)
{
    app = std::make_unique<CorvantisApp>(factories());
    app->launch({});
    ASSERT_TRUE(waitFor([&] { return journal.count("updates.start") == 1; }));
    QWidget* first = mainWindows().first();
    auto* main = qobject_cast<MainWindow*>(first);
    ASSERT_TRUE(main);
    main->selectTab(SidebarTab::ideas);
    first->close();
    ASSERT_TRUE(waitFor([&] { return mainWindows().isEmpty(); }));
    app->handleRequest({"--open"});
    ASSERT_EQ(mainWindows().size(), 1);
    auto* second = qobject_cast<MainWindow*>(mainWindows().first());
    // A window built anew starts at its initial tab again.
    EXPECT_EQ(second->selectedTab(), SidebarTab::today);
    ASSERT_TRUE(waitFor([&] { return journal.count("updates.start") == 2; }));
}

TEST_F(CorvantisAppTest, ForwardedRequestsReachTheirServices)
{
    app = std::make_unique<CorvantisApp>(factories());
    app->launch({});
    ASSERT_TRUE(waitFor([&] { return mainWindows().size() == 1 && app->store().seeded(); }));
    app->handleRequest({"corvantis://auth?token=secret&state=x"});
    EXPECT_EQ(journal.count("accounts.link corvantis"), 1);
    // A link of another scheme is not a sign-in link.
    app->handleRequest({"https://example.org/?token=secret"});
    EXPECT_EQ(journal.count("accounts.link https"), 0);

    // Going around re-plans today: the summary appears in the store.
    EXPECT_EQ(app->store().lastGoAround(), std::nullopt);
    app->handleRequest({"--replan"});
    EXPECT_TRUE(app->store().lastGoAround());
}

// A re-plan asked for from outside the windows on a closed day writes nothing and says why, as a
// notification; where none can be posted, on the notice line the window shows.
TEST_F(CorvantisAppTest, AReplanAskedForOnAClosedDaySaysWhyNot)
{
    struct Notes final : platform::Notifier {
        bool post(const QString& title, const QString& body) override
        {
            posted << title + " | " + body;
            return reachable;
        }
        QStringList posted;
        bool reachable = true;
    } notes;
    AppFactories f = factories();
    f.notifier = &notes;
    app = std::make_unique<CorvantisApp>(f);
    app->launch({});
    ASSERT_TRUE(waitFor([&] { return mainWindows().size() == 1 && app->store().started() && app->store().seeded(); }));
    ASSERT_TRUE(app->store().closeDay({}));
    const QByteArray before = get("todos.md");

    app->handleRequest({"--replan"});
    EXPECT_EQ(app->store().lastGoAround(), std::nullopt);
    EXPECT_EQ(get("todos.md"), before);
    EXPECT_EQ(notes.posted, QStringList{"Nothing re-planned | " + BatchOperations::closedDayRefusal()});

    // The key's way and the tray's are the same.
    app->store().setVaultNotice(std::nullopt);
    notes.reachable = false;
    app->goAroundAsked();
    EXPECT_EQ(notes.posted.size(), 2);
    EXPECT_EQ(app->store().vaultNotice(), BatchOperations::closedDayRefusal());
    EXPECT_EQ(get("todos.md"), before);
}

TEST_F(CorvantisAppTest, SettingsFromTheTrayOpensTheWindowFirst)
{
    app = std::make_unique<CorvantisApp>(factories());
    app->launch({});
    ASSERT_TRUE(waitFor([&] { return mainWindows().size() == 1; }));
    mainWindows().first()->close();
    ASSERT_TRUE(waitFor([&] { return mainWindows().isEmpty(); }));
    emit app->hud()->settingsRequested();
    ASSERT_EQ(mainWindows().size(), 1);
    EXPECT_TRUE(app->settingsRoute().isPresented());
    EXPECT_TRUE(qobject_cast<MainWindow*>(mainWindows().first())->settingsShown());

    // The sidebar command flips the same setting the rail's toggle does.
    EXPECT_EQ(app->hud()->sidebarAction()->text(), QString("Hide Sidebar"));
    app->hud()->sidebarAction()->trigger();
    EXPECT_TRUE(Defaults::shared().boolean("railHidden", false));
    EXPECT_EQ(app->hud()->sidebarAction()->text(), QString("Show Sidebar"));
}

TEST_F(CorvantisAppTest, TheFirstWindowMakesOnlyTheServicesItShows)
{
    QTemporaryDir settingsDir;
    QSettings settings(settingsDir.filePath("corvantis.conf"), QSettings::IniFormat);
    app = std::make_unique<CorvantisApp>(factories());
    registerAppScreens(*app, settings);
    EXPECT_EQ(app->built(), QStringList{});
    app->launch({});
    ASSERT_EQ(mainWindows().size(), 1);
    // The desks ring nothing the window shows: they wait for the label's start after the frame.
    EXPECT_FALSE(app->built().contains("calls"));
    EXPECT_FALSE(app->built().contains("reminders"));
    ASSERT_TRUE(waitFor([&] { return journal.count("calls.start") == 1 && journal.count("reminders.start") == 1; }));
}

TEST_F(CorvantisAppTest, TheScreensThatLandedFillTheirTabsAndTheRestShowThePlainState)
{
    QTemporaryDir settingsDir;
    QSettings settings(settingsDir.filePath("corvantis.conf"), QSettings::IniFormat);
    app = std::make_unique<CorvantisApp>(factories());
    registerAppScreens(*app, settings);
    app->launch({});
    ASSERT_TRUE(waitFor([&] { return mainWindows().size() == 1 && app->store().seeded(); }));
    auto* main = qobject_cast<MainWindow*>(mainWindows().first());
    ASSERT_TRUE(main);
    main->selectTab(SidebarTab::today);
    EXPECT_TRUE(qobject_cast<TodayView*>(main->currentScreen()));
    main->selectTab(SidebarTab::flightLog);
    EXPECT_TRUE(qobject_cast<FlightLogView*>(main->currentScreen()));
    // Without the hand-off service (a stand-in here) the Coworker tab shows the plain state.
    main->selectTab(SidebarTab::tandemo);
    EXPECT_TRUE(qobject_cast<PlainStateScreen*>(main->currentScreen()));
    // The settings sheet holds the settings view.
    app->settingsRoute().open(SettingsCategory::agents);
    ASSERT_TRUE(waitFor([&] { return main->findChild<SettingsView*>() != nullptr; }));
    app->settingsRoute().setPresented(false);
    // The tray panel holds the day panel's deck, not the plain state.
    auto* panel = new PanelWindow(app->context());
    EXPECT_FALSE(panel->findChild<PlainStatePanel*>());
    delete panel;

    // An idea being written outlives the window it was begun in.
    main->selectTab(SidebarTab::ideas);
    auto* ideas = qobject_cast<IdeasView*>(main->currentScreen());
    ASSERT_TRUE(ideas);
    ideas->open(std::nullopt);
    EXPECT_FALSE(ideas->showingFeed());
    main->close();
    ASSERT_TRUE(waitFor([&] { return mainWindows().isEmpty(); }));
    app->handleRequest({"--open"});
    ASSERT_EQ(mainWindows().size(), 1);
    main = qobject_cast<MainWindow*>(mainWindows().first());
    main->selectTab(SidebarTab::ideas);
    ASSERT_TRUE(qobject_cast<IdeasView*>(main->currentScreen()));
    EXPECT_FALSE(qobject_cast<IdeasView*>(main->currentScreen())->showingFeed());
}
