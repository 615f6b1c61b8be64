#include "AppFixture.h"

#include "../accounts/AccountRig.h"
#include "app/AccountServicePort.h"
#include "app/DesktopServices.h"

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
