#include "AppFixture.h"

#include "../accounts/AccountRig.h"
#include "app/AccountServicePort.h"
#include "app/CallDeskPort.h"
#include "app/DesktopServices.h"
#include "app/ReminderDeskPort.h"
#include "calls/CallDesk.h"
#include "reminders/ReminderDesk.h"
#include "ui/design/Sound.h"

#include <QFileInfo>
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
    AccountRig rig;
    AccountSetup setup = rig.setup();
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
        f.store = [this](StoreNeighbours& neighbours) {
            ScheduleStoreOptions o = options();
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
            auto port = std::make_unique<ReminderDeskPort>(neighbours, std::make_unique<ReminderDesk>(std::move(parts)));
            reminderDesk = &port->desk();
            return port;
        };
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
