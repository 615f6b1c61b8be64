#include "AppFixture.h"

#include "app/WindowOpener.h"

using namespace corvantis;
using namespace corvantis::test;

namespace {

// The wiring over the app's lazily made services, with short timers.
class StartupWiringTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        app = std::make_unique<CorvantisApp>(factories());
        StartupWiring::Timings t;
        t.windowDelayMs = 30;
        AppServices s;
        s.store = [this]() -> ScheduleStore& { return app->store(); };
        s.accounts = [this]() -> AccountsPort& { return app->accounts(); };
        s.sync = [this]() -> SyncPort& { return app->sync(); };
        s.coworkers = [this]() -> CoworkersPort& { return app->coworkers(); };
        s.updates = [this]() -> UpdatesPort& { return app->updates(); };
        s.calls = [this]() -> DeskPort& { return app->calls(); };
        s.reminders = [this]() -> DeskPort& { return app->reminders(); };
        s.openMainWindow = [this] { journal.add("open main window"); };
        wiring = std::make_unique<StartupWiring>(std::move(s), t);
    }
    void TearDown() override
    {
        wiring.reset();
        app.reset();
        AppFixture::TearDown();
    }

    std::unique_ptr<CorvantisApp> app;
    std::unique_ptr<StartupWiring> wiring;
};

} // namespace

TEST_F(StartupWiringTest, TheLabelStartsTheDesksAfterTheStoresFirstReadWithoutReadingTwice)
{
    app->store().start();
    wiring->labelAppeared();
    ASSERT_TRUE(waitFor([&] { return journal.count("reminders.start") == 1; }));
    spin(50);
    EXPECT_EQ(journal.entries, (QStringList{"store.agents", "store.readPass", "calls.configure", "calls.start",
                                            "reminders.configure", "reminders.start"}));
    // Nothing is wired for sync until the panel or a main window appears.
    spin(100);
    EXPECT_FALSE(wiring->wired());
    EXPECT_EQ(journal.count("sync.configure"), 0);
    EXPECT_EQ(journal.count("open main window"), 0);
}

TEST_F(StartupWiringTest, AStoreNotStartedIsReadOnceTheDesksAreUp)
{
    wiring->labelAppeared();
    ASSERT_TRUE(waitFor([&] { return journal.count("store.readPass") == 1; }));
    EXPECT_EQ(journal.entries, (QStringList{"calls.configure", "calls.start", "reminders.configure",
                                            "reminders.start", "store.readPass"}));
}

TEST_F(StartupWiringTest, TheMainWindowWiresSyncOnceAndChecksForUpdatesWhileItLives)
{
    auto window = std::make_unique<QObject>();
    wiring->mainWindowAppeared(window.get());
    ASSERT_TRUE(waitFor([&] { return journal.count("updates.start") == 1; }));
    EXPECT_EQ(journal.entries.mid(0, 4),
              (QStringList{"sync.configure", "coworkers.configure", "coworkers.kick", "updates.start"}));

    // The panel appearing later finds sync wired and does nothing.
    wiring->panelAppeared();
    EXPECT_EQ(journal.count("sync.configure"), 1);
    EXPECT_EQ(journal.count("coworkers.configure"), 1);

    // The store's read passes after a vault change now ask for a sync 4 s later.
    put("todos.md", "# Todos\n\n- [ ] Something new | effort: 5m\n");
    app->store().start();
    ASSERT_TRUE(waitFor([&] { return app->store().fileWatcher() != nullptr; }));
    put("todos.md", "# Todos\n\n- [ ] Something newer | effort: 5m\n");
    EXPECT_TRUE(waitFor([&] { return journal.count("sync.kickSoon") >= 1; }, 8000));

    // Closing the window ends the update checks.
    EXPECT_EQ(journal.count("updates.stop"), 0);
    window.reset();
    EXPECT_EQ(journal.count("updates.stop"), 1);

    // A new window kicks the co-workers again and starts the checks again. While a second
    // window comes and goes, the first keeps them running.
    auto again = std::make_unique<QObject>();
    wiring->mainWindowAppeared(again.get());
    ASSERT_TRUE(waitFor([&] { return journal.count("updates.start") == 2; }));
    EXPECT_EQ(journal.count("coworkers.kick"), 2);
    EXPECT_EQ(journal.count("sync.configure"), 1);
    auto third = std::make_unique<QObject>();
    wiring->mainWindowAppeared(third.get());
    ASSERT_TRUE(waitFor([&] { return journal.count("updates.start") == 3; }));
    third.reset();
    EXPECT_EQ(journal.count("updates.stop"), 1);
    again.reset();
    EXPECT_EQ(journal.count("updates.stop"), 2);
}

TEST_F(StartupWiringTest, APanelFirstWiresSyncAndTheWindowsWiringReturnsAtTheMark)
{
    wiring->panelAppeared();
    ASSERT_TRUE(waitFor([&] { return wiring->wired(); }));
    EXPECT_EQ(journal.entries, (QStringList{"sync.configure", "coworkers.configure"}));
    QObject window;
    wiring->mainWindowAppeared(&window);
    ASSERT_TRUE(waitFor([&] { return journal.count("updates.start") == 1; }));
    EXPECT_EQ(journal.count("sync.configure"), 1);
    EXPECT_EQ(journal.count("coworkers.kick"), 1);
}

TEST_F(StartupWiringTest, AWindowClosedDuringStartUpStillWiresButChecksNothing)
{
    auto window = std::make_unique<QObject>();
    wiring->mainWindowAppeared(window.get());
    window.reset(); // gone before the seed has finished
    ASSERT_TRUE(waitFor([&] { return journal.count("coworkers.kick") == 1; }));
    spin(200);
    EXPECT_EQ(journal.count("sync.configure"), 1);
    EXPECT_EQ(journal.count("updates.start"), 0);
}

TEST_F(StartupWiringTest, SignInChangesKickSyncAndCoworkersWithOrWithoutAWindow)
{
    auto window = std::make_unique<QObject>();
    app->accounts(); // made before the window appears; its state then is not a change
    wiring->mainWindowAppeared(window.get());
    ASSERT_TRUE(waitFor([&] { return journal.count("updates.start") == 1; }));
    const qsizetype before = journal.entries.size();
    accounts->setSignedIn(false); // no change
    spin(50);
    EXPECT_EQ(journal.count("sync.kick"), 0);
    accounts->setSignedIn(true);
    ASSERT_TRUE(waitFor([&] { return journal.count("sync.kick") == 1 && journal.count("coworkers.kick") == 2; }));
    QStringList kicks;
    for (const QString& e : journal.from(before)) {
        if (e.endsWith(".kick"))
            kicks << e;
    }
    EXPECT_EQ(kicks, (QStringList{"sync.kick", "coworkers.kick"}));

    // The window gone, a change still kicks both at once, and only once: a new window adds no
    // second listener.
    window.reset();
    accounts->setSignedIn(false);
    ASSERT_TRUE(waitFor([&] { return journal.count("sync.kick") == 2 && journal.count("coworkers.kick") == 3; }));
    auto again = std::make_unique<QObject>();
    wiring->mainWindowAppeared(again.get());
    ASSERT_TRUE(waitFor([&] { return journal.count("coworkers.kick") == 4; }));
    accounts->setSignedIn(true);
    ASSERT_TRUE(waitFor([&] { return journal.count("sync.kick") == 3; }));
    spin(50);
    EXPECT_EQ(journal.count("sync.kick"), 3);
    EXPECT_EQ(journal.count("coworkers.kick"), 5);
}

// Wired by the panel with no window ever shown, a sign-in kicks sync and the co-workers at once;
// before the wiring, nothing listens (the wiring's own first cycle meets the state it finds).
TEST_F(StartupWiringTest, ASignInWithOnlyThePanelKicksSyncAndCoworkers)
{
    app->accounts();
    accounts->setSignedIn(true);
    spin(50);
    EXPECT_EQ(journal.count("sync.kick"), 0);
    wiring->panelAppeared();
    ASSERT_TRUE(waitFor([&] { return wiring->wired(); }));
    accounts->setSignedIn(false);
    ASSERT_TRUE(waitFor([&] { return journal.count("sync.kick") == 1 && journal.count("coworkers.kick") == 1; }));
    accounts->setSignedIn(true);
    ASSERT_TRUE(waitFor([&] { return journal.count("sync.kick") == 2 && journal.count("coworkers.kick") == 2; }));
}

TEST_F(StartupWiringTest, TheWindowFlagOpensTheMainWindowShortlyAfterTheLabel)
{
    {
        LaunchArgs args({"-cv-window"});
        wiring->labelAppeared();
    }
    EXPECT_EQ(journal.count("open main window"), 0);
    ASSERT_TRUE(waitFor([&] { return journal.count("open main window") == 1; }));
}
