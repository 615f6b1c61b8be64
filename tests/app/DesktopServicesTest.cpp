#include "AppFixture.h"

#include "../accounts/AccountRig.h"
#include "app/AccountServicePort.h"
#include "app/CallDeskPort.h"
#include "app/DesktopServices.h"
#include "app/ReminderDeskPort.h"
#include "app/SyncEnginePort.h"
#include "app/UpdateCheckerPort.h"
#include "app/WindowOpener.h"
#include "fakeservice/FakeSync.h"
#include "ui/shell/StatusLine.h"
#include "update/UpdateChecker.h"
#include "calls/CallDesk.h"
#include "platform/SystemTimeEvents.h"
#include "reminders/ReminderDesk.h"
#include "ui/design/Sound.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <QSignalSpy>

using namespace corvantis;
using namespace corvantis::test;

namespace {

// The app over the real account service, talking to the fake service on this machine.
class DesktopAccountsTest : public AppFixture {
protected:
    std::unique_ptr<CorvantisApp> appWithAccounts()
    {
        AppFactories f = factories();
        f.accounts = [this] { return std::make_unique<AccountServicePort>(setup); };
        return std::make_unique<CorvantisApp>(f);
    }
    ServiceRig rig;
    AccountSetup setup = rig.accountSetup();
};

} // namespace

TEST_F(DesktopAccountsTest, TheBrowsersSignInLinkReachesTheAccountServiceThroughALaterStart)
{
    auto app = appWithAccounts();
    AccountsPort& accounts = app->accounts();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !backendsOf(*app).account->restoring(); }, 2000));
    EXPECT_FALSE(accounts.signedIn());
    EXPECT_FALSE(accounts.sessions().session());
    QSignalSpy changed(&accounts, &AccountsPort::accountChanged);

    AccountService& service = *backendsOf(*app).account;
    service.signInWithApple();
    ASSERT_EQ(rig.browser.opened.size(), 1);
    const QString link = rig.browser.postToAppleCallback(rig.browser.opened.first());
    ASSERT_TRUE(link.startsWith("corvantis:"));
    // The desktop starts `corvantis <link>`; that start hands its arguments to this one.
    app->handleRequest({link});
    ASSERT_TRUE(accounts.signedIn()) << qPrintable(service.lastError());
    EXPECT_GE(changed.count(), 1);
    const auto session = accounts.sessions().session();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->userId, QString("a-ada"));

    // Signing out from the footer ends the session at once.
    accounts.signOut();
    EXPECT_FALSE(accounts.signedIn());
    EXPECT_FALSE(accounts.sessions().session());
}

namespace {

// The app over the real account service and the real sync engine, both talking to the fake
// service on this machine. The engine runs a cycle only when kicked: no timer, and the store's
// reads ask for one only after an hour, so a cycle seen is a kick's.
class DesktopSyncTest : public DesktopAccountsTest {
protected:
    void SetUp() override
    {
        DesktopAccountsTest::SetUp();
        WindowOpener::shared().resetForTesting();
    }
    void TearDown() override
    {
        app.reset();
        WindowOpener::shared().resetForTesting();
        DesktopAccountsTest::TearDown();
    }
    void makeApp()
    {
        AppFactories f = factories();
        f.accounts = [this] { return std::make_unique<AccountServicePort>(setup); };
        f.sync = [this] {
            SyncEngine::Options o;
            o.stateFile = home() + "/sync-state.json";
            o.base = [this] { return rig.service.baseUrl(); };
            o.schedulesTimer = false;
            o.debounceMs = 3600 * 1000;
            return std::make_unique<SyncEnginePort>([] { return nullptr; }, o);
        };
        app = std::make_unique<CorvantisApp>(f);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !backendsOf(*app).account->restoring(); }, 2000));
    }
    // Signs in as the browser finishes it: a later start of the program hands the link over.
    void signInFromTheBrowser()
    {
        AccountService& service = *backendsOf(*app).account;
        service.signInWithApple();
        ASSERT_EQ(rig.browser.opened.size(), 1);
        app->handleRequest({rig.browser.postToAppleCallback(rig.browser.opened.first())});
        ASSERT_TRUE(app->accounts().signedIn()) << qPrintable(service.lastError());
    }
    qsizetype syncRequests() const { return rig.service.requests("GET", "/v1/sync").size(); }
    // Signed out nothing goes out; the sign-in asks the service for a cycle at once. (The
    // return from the browser also brings the main window up, after the sign-in: the window
    // finds the account signed in already, so it is not what kicks the cycle.)
    void expectASyncAtOnceOnSignIn()
    {
        spin(100);
        EXPECT_EQ(syncRequests(), 0);
        signInFromTheBrowser();
        EXPECT_TRUE(waitFor([&] { return syncRequests() == 1; }, 10000));
        const QList<FakeRequest> asked = rig.service.requests("GET", "/v1/sync");
        ASSERT_FALSE(asked.isEmpty());
        const auto session = app->accounts().sessions().session();
        ASSERT_TRUE(session);
        EXPECT_EQ(asked.first().token, session->token);
        spin(100);
        EXPECT_EQ(syncRequests(), 1);
    }

    FakeSync documents{rig.service, false};
    std::unique_ptr<CorvantisApp> app;
};

} // namespace

// A sign-in finished with no main window open syncs at once, as with one: after the panel alone
// wired sync, and after the main window that wired it was closed.
TEST_F(DesktopSyncTest, ASignInWithOnlyThePanelOpenSyncsAtOnce)
{
    makeApp();
    app->openPanel(QRect(100, 0, 24, 24));
    ASSERT_TRUE(waitFor([&] { return app->wiring().wired(); }, 10000));
    ASSERT_EQ(WindowOpener::existingMainWindow(), nullptr);
    expectASyncAtOnceOnSignIn();
}

TEST_F(DesktopSyncTest, ASignInAfterTheMainWindowClosedSyncsAtOnce)
{
    makeApp();
    app->launch({});
    ASSERT_TRUE(waitFor([&] { return app->wiring().wired() && WindowOpener::existingMainWindow(); }, 10000));
    WindowOpener::existingMainWindow()->close();
    ASSERT_TRUE(waitFor([&] { return WindowOpener::existingMainWindow() == nullptr; }));
    expectASyncAtOnceOnSignIn();
}

TEST_F(DesktopAccountsTest, StandInsHaveNoBackendsAndSayWhatIsNotConnected)
{
    CorvantisApp app(factories());
    const DesktopBackends b = backendsOf(app);
    EXPECT_EQ(b.account, nullptr);
    EXPECT_EQ(b.calls, nullptr);
    EXPECT_EQ(b.reminders, nullptr);
    EXPECT_EQ(b.updates, nullptr);

    // Sync and co-workers aren't built yet: their stand-ins say so instead of an empty success.
    CorvantisApp bare;
    EXPECT_TRUE(bare.sync().unavailableNote());
    EXPECT_TRUE(bare.coworkers().unavailableNote());
    EXPECT_EQ(bare.coworkers().unreadCount(), 0);
}

namespace {

// The app with the real calls and reminders desks behind their ports, and the store's
// neighbours the app's own; the desks' service is a port on this machine nobody listens on.
class DesktopDesksTest : public AppFixture {
protected:
    std::unique_ptr<CorvantisApp> appWithDesks()
    {
        AppFactories f = factories();
        f.store = [this](StoreNeighbours& neighbours, CalendarReader* calendar) {
            ScheduleStoreOptions o = options();
            o.calendar = calendar;
            o.neighbours = &neighbours;
            return std::make_unique<ScheduleStore>(o);
        };
        const auto nowhere = [] { return QUrl("http://127.0.0.1:9"); };
        f.calls = [this, nowhere] {
            CallDeskParts parts;
            parts.directory = home() + "/calls";
            parts.api = std::make_shared<CallsAPI>(nowhere);
            parts.memory = m_settings.get();
            auto port = std::make_unique<CallDeskPort>(std::make_unique<CallDesk>(std::move(parts)));
            callDesk = &port->desk();
            return port;
        };
        f.reminders = [this, nowhere](AppNeighbours& neighbours) {
            ReminderDesk::Parts parts;
            parts.api = std::make_shared<RemindersClient>(nowhere(), 1000);
            parts.fired = std::make_shared<ReminderFiredStore>(home() + "/fired");
            parts.cue = [this] { ++reminderCues; };
            parts.timeEvents = neighbours.timeEvents();
            auto port = std::make_unique<ReminderDeskPort>(neighbours, std::make_unique<ReminderDesk>(std::move(parts)));
            reminderDesk = &port->desk();
            return port;
        };
        if (timeEvents)
            f.timeEvents = [this] { return timeEvents; };
        return std::make_unique<CorvantisApp>(f);
    }
    QStringList plannedTitles() const
    {
        QStringList titles;
        for (const PlannedReminder& r : reminderDesk->planned())
            titles << r.title;
        return titles;
    }

    CallDesk* callDesk = nullptr;
    ReminderDesk* reminderDesk = nullptr;
    int reminderCues = 0;
    // The system's time reports, played by the test; none: the app has none.
    std::shared_ptr<platform::SystemTimeEvents> timeEvents;
};

} // namespace

TEST_F(DesktopDesksTest, AfterTheSeedTheDesksStartAndTheRemindersFollowEveryReadPass)
{
    put("todos.md", "# Todos\n\n- [ ] Pay rent | effort: 10m | remind: 2026-03-10 11:00\n");
    auto app = appWithDesks();
    app->launch({});
    ASSERT_TRUE(waitFor([&] { return callDesk && callDesk->started() && reminderDesk && reminderDesk->started(); }));
    // The plan read before the desk was made reached it.
    EXPECT_TRUE(reminderDesk->hasPlan());
    EXPECT_EQ(plannedTitles(), QStringList{"Pay rent"});
    EXPECT_TRUE(QFileInfo(home() + "/calls").isDir());

    // A later read pass replaces the plan.
    put("todos.md", "# Todos\n\n- [ ] Pay rent | effort: 10m | remind: 2026-03-10 11:00\n"
                    "- [ ] Call the bank | effort: 5m | remind: 2026-03-10 12:00\n");
    app->store().recompute();
    EXPECT_EQ(plannedTitles(), (QStringList{"Pay rent", "Call the bank"}));

    // Something an agent did rings the scan cue through the store's neighbours, once.
    const int before = Sound::shared().handedOver(Sound::Cue::scan);
    emit app->store().neighbours().scanCue();
    EXPECT_EQ(Sound::shared().handedOver(Sound::Cue::scan), before + 1);
}

// Each of the system's reports that the time moved (a wake from sleep, the clock set, another
// time zone) reaches the store through the app's neighbours: the minute readouts read the clock
// at once and the tick is armed afresh from it, rather than at the end of a wait the monotonic
// clock kept while the machine slept.
TEST_F(DesktopDesksTest, TheSystemsTimeReportsBringTheStoresMinuteUpAtOnce)
{
    timeEvents = std::make_shared<platform::SystemTimeEvents>(platform::SystemTimeEvents::Sources{false, false, false},
                                                              QDBusConnection(QString()));
    const QDate day(2026, 3, 10);
    m_clock.set(QDateTime(day, QTime(9, 30, 0, 500)));
    auto app = appWithDesks();
    app->launch({});
    ASSERT_TRUE(waitFor([&] { return reminderDesk && reminderDesk->started(); }));
    ScheduleStore& store = app->store();
    ASSERT_EQ(store.tickWaitMs(), 59540);

    const struct {
        const char* report;
        void (platform::SystemTimeEvents::*signal)();
        QTime clock;
        int waitMs;
    } cases[] = {
        {"woke", &platform::SystemTimeEvents::woke, QTime(13, 47, 21, 300), 38740},
        {"zone", &platform::SystemTimeEvents::zoneChanged, QTime(14, 47, 22), 38040},
        {"clock", &platform::SystemTimeEvents::clockChanged, QTime(14, 40, 30), 30040},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.report);
        m_clock.set(QDateTime(day, c.clock));
        emit(timeEvents.get()->*c.signal)();
        EXPECT_EQ(store.now(), QDateTime(day, c.clock));
        EXPECT_EQ(store.tickWaitMs(), c.waitMs);
    }
}

TEST(AppSettings, AChoiceMadeInAWindowIsTheOneTheStoreReads)
{
    QTemporaryDir dir;
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    {
        const std::unique_ptr<QSettings> settings = appSettings();
        // The vault's git history switched off in settings, through the windows' Defaults ...
        Defaults::shared().setValue("autoGitEnabled", false);
        // ... is what the store finds in the settings it makes for itself.
        QSettings store(QStringLiteral("Corvantis"), QStringLiteral("Corvantis"));
        EXPECT_EQ(store.fileName(), settings->fileName());
        ASSERT_TRUE(store.contains("autoGitEnabled"));
        EXPECT_FALSE(store.value("autoGitEnabled").toBool());
    }
    Defaults::shared().useFile(dir.path() + "/elsewhere.ini");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
}

namespace {

// The updater behind its port, reading a feed from the fake service; the running copy is a
// per-user release tree of 1.48.0 or a loose build.
class DesktopUpdatesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(service.start());
        service.route("GET", "/v1/mac/latest", [](const FakeRequest&, const FakeService::Args&) {
            return FakeReply::json(QJsonObject{
                {"version", "1.49.0"},
                {"url", "http://127.0.0.1:9/dl/release.tar.gz"},
                {"sha256", QString(64, u'a')},
                {"signature", QString(QByteArray(64, 'x').toBase64())},
            });
        }, false);
    }
    std::unique_ptr<UpdateCheckerPort> portFor(const QString& executable)
    {
        UpdateChecker::Config c;
        c.feedUrl = service.baseUrl().resolved(QUrl("/v1/mac/latest"));
        c.runningVersion = "1.48.0";
        c.executablePath = executable;
        c.publicKey = QByteArray(32, 'k');
        c.osVersion = "6.1.0";
        c.quit = [] {};
        c.feedTimeoutMs = 3000;
        return std::make_unique<UpdateCheckerPort>(std::make_unique<UpdateChecker>(c));
    }
    // An executable at `path`, its folders made.
    static QString executableAt(const QString& path)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        return path;
    }
    static void checkNow(UpdatesPort& port)
    {
        QSignalSpy finished(&port, &UpdatesPort::checkFinished);
        port.startChecking();
        EXPECT_TRUE(finished.wait(5000));
        port.stopChecking();
    }

    FakeService service;
    QTemporaryDir dir;
};

} // namespace

TEST_F(DesktopUpdatesTest, ASelfUpdatingCopyIsOfferedTheReleaseAndTheBadgeShowsTheInstallsOutcome)
{
    const QString root = dir.path() + "/install";
    const QString exe = executableAt(root + "/versions/1.48.0/bin/corvantis");
    ASSERT_TRUE(QFile::link("versions/1.48.0", root + "/current"));
    auto port = portFor(exe);
    UpdateBadge badge(*port);
    EXPECT_EQ(port->currentVersion(), QString("1.48.0"));
    checkNow(*port);
    EXPECT_EQ(port->availableVersion(), QString("1.49.0"));
    EXPECT_EQ(port->elsewhereHint(), QString());
    EXPECT_EQ(badge.summary(), QString("Update to 1.49.0"));

    // The archive can't be fetched: the badge says so and offers to try again.
    port->installUpdate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return port->status().kind == UpdateProgress::Kind::failed; }, 10000));
    EXPECT_FALSE(port->status().message.isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return badge.summary().startsWith("Update failed: "); }, 1000));
    EXPECT_TRUE(badge.summary().endsWith("Retry 1.49.0")) << badge.summary().toStdString();
}

TEST_F(DesktopUpdatesTest, ALooseBuildIsToldWhereTheReleaseComesFromInstead)
{
    auto port = portFor(executableAt(dir.path() + "/build/src/app/corvantis"));
    UpdateBadge badge(*port);
    checkNow(*port);
    EXPECT_EQ(port->availableVersion(), std::nullopt);
    EXPECT_TRUE(port->elsewhereHint().contains("1.49.0"));
    EXPECT_EQ(badge.summary(), port->elsewhereHint());
}

TEST_F(DesktopDesksTest, AnAgreeingSyncCycleHandsTheVaultToTheRemindersDesk)
{
    put("todos.md", "# Todos\n\n- [ ] Pay rent | effort: 10m | remind: 2026-03-10 11:00\n");
    auto app = appWithDesks();
    app->launch({});
    ASSERT_TRUE(waitFor([&] { return reminderDesk && reminderDesk->started(); }));
    SyncEngine::Options options;
    options.stateFile = home() + "/sync-state.json";
    options.base = [] { return QUrl("http://127.0.0.1:9"); };
    options.schedulesTimer = false;
    SyncEnginePort sync([this] { return reminderDesk; }, options);

    // Signed in, the lines the cycle agreed on are planned again at once (and offered to the
    // service, which isn't there).
    static_cast<FixedSessionSource&>(app->accounts().sessions()).setSession(ServiceSession{"ada", "token-ada"});
    SyncEngine::Agreement agreement;
    agreement.revisions = DocSync::AgreedRevs{3, 4};
    agreement.now = QDateTime(QDate(2026, 3, 10), QTime(9, 30));
    agreement.todo = QStringList{"# Todos", "", "- [ ] Call the bank | effort: 5m | remind: 2026-03-10 12:00"};
    int finished = 0;
    sync.handleAgreement(agreement, [&] { ++finished; });
    EXPECT_TRUE(waitFor([&] { return finished == 1; }));
    EXPECT_EQ(plannedTitles(), QStringList{"Call the bank"});

    // Without a reminders desk the cycle still goes on.
    SyncEnginePort alone([] { return nullptr; }, options);
    alone.handleAgreement(agreement, [&] { ++finished; });
    EXPECT_EQ(finished, 2);
}
