/*
 * Tests the account panel against AccountService and GitHubService objects that a ServiceRig
 * starts on its fake service, keyring and browser. Each fixture test gets both services in SetUp,
 * while the view is built only at the first accountPanel() call, so a test can swap a service
 * beforehand. Presses go through the panel's own buttons, and results are read back from the
 * panel, the services and what the fake server or keyring recorded. State that changes within the
 * press is checked at once; whatever needs an answer from the server or keyring is waited for with
 * settle. A test that swaps a service after a view exists drops that view first.
 */
#include "accounts/AccountPrinters.h"
#include "support/ServiceRig.h"
#include "support/MotionSteps.h"
#include "SettingsFixture.h"

#include "accounts/AccountTexts.h"
#include "ui/controls/Buttons.h"
#include "ui/controls/Fields.h"
#include "ui/design/InkLabel.h"
#include "ui/design/Transition.h"
#include "ui/kit/Animator.h"
#include "ui/settings/AccountPanel.h"

using namespace corvantis;
using namespace corvantis::test;

namespace {

// Checks the panel's static wording functions, which need neither a view nor a service. Of the
// readout's two flags, the first is off only for idle and the second is on only for retrying. An
// ok status prints its time with two-digit hours, so 9:12 reads 09:12.
TEST(AccountPanelTexts, SyncReadoutAndIdentity)
{
    using K = SyncStatus::Kind;
    struct Case {
        SyncStatus status;
        AccountPanel::SyncReadout readout;
    };
    const Case cases[] = {
        {{K::idle, {}}, {"sync \u00B7 standby", false, false}},
        {{K::syncing, {}}, {"sync \u00B7 running", true, false}},
        {{K::retrying, {}}, {"sync \u00B7 retry", true, true}},
        {{K::ok, QDateTime(QDate(2026, 3, 10), QTime(9, 12))}, {"sync \u00B7 09:12", true, false}},
    };
    // The expected text is streamed into the message because every case fails at the same line and
    // could not be told apart otherwise.
    for (const Case& c : cases)
        EXPECT_EQ(AccountPanel::syncReadout(c.status), c.readout) << c.readout.text.toStdString();

    // The title falls back step by step: the name if there is one, else the email, else fixed
    // words, so it is not blank for an account that has neither.
    EXPECT_EQ(AccountPanel::identityTitle(QString("Ada"), QString("ada@example.com")), "Ada");
    EXPECT_EQ(AccountPanel::identityTitle(std::nullopt, QString("ada@example.com")), "ada@example.com");
    EXPECT_EQ(AccountPanel::identityTitle(std::nullopt, std::nullopt), "Signed in");
}

// The panel is built on plain pointers to services this class owns, so the widgets have to go
// before the services do. TearDown sees to that, since members are destroyed only after it has
// run.
class AccountPanelTest : public SettingsFixture {
protected:
    // The base is set up first, then both services start. The inherited account pointer refers to
    // what accounts owns, so a test that replaces accounts must point it at the new one before
    // building a view.
    void SetUp() override
    {
        SettingsFixture::SetUp();
        accounts = bench.startAccounts();
        github = bench.startGitHub();
        account = accounts.get();
        serviceBase = bench.service.baseUrl();
    }
    // Deleting sheetParts also deletes the view, which is its child. The view pointer is cleared
    // along with it because accountPanel() takes a non-null pointer to mean that a live view
    // exists.
    void TearDown() override
    {
        sheetParts.reset();
        view = nullptr;
        SettingsFixture::TearDown();
    }
    // Adds the GitHub service as it stands at the time of the call. A view that is already built
    // keeps the earlier pointer, so github has to be replaced before the view is made.
    SettingsServices services()
    {
        SettingsServices s = SettingsFixture::services();
        s.github = github.get();
        return s;
    }
    // Builds the view on the first call and returns the panel of that same view afterwards. To get
    // a panel on changed services, reset sheetParts and null view first; the next call then builds
    // a new one.
    AccountPanel& accountPanel()
    {
        if (!view) {
            if (!store)
                readStore();
            // The category is chosen before the view is constructed, so the view opens on the
            // account panel.
            route.setCategory(SettingsCategory::account);
            sheetParts = std::make_unique<QWidget>();
            sheetParts->resize(940, 640);
            view = new SettingsView(route, services(), sheetParts.get());
            view->resize(940, 640);
            sheetParts->show();
            // Lets the pending show and layout events run, so the panel is in place before a test
            // clicks on it.
            QCoreApplication::processEvents();
        }
        return panel<AccountPanel>(SettingsCategory::account);
    }
    // Signs in through the fake browser without touching the panel's buttons. It returns void
    // because ASSERT_TRUE leaves the function with a plain return.
    void signIn()
    {
        bench.signInWithGoogle(*accounts);
        ASSERT_TRUE(accounts->signedIn());
    }

    // Declared before the two services so that it is destroyed after them: they are started from
    // it and work against its fakes.
    ServiceRig bench{ServiceRig::Record::withProviders};
    std::unique_ptr<AccountService> accounts;
    std::unique_ptr<GitHubService> github;
};

TEST_F(AccountPanelTest, SigningInSwitchesToWhoIsSignedInWithTheirProviders)
{
    AccountPanel& panel = accountPanel();
    EXPECT_FALSE(panel.showsSignedIn());
    ASSERT_NE(panel.googleButton(), nullptr);
    click(panel.googleButton());
    // The sign-in now waits for its page to be visited, which gives the test a steady moment to
    // look at the busy buttons.
    ASSERT_EQ(bench.browser.opened.size(), 1);
    EXPECT_FALSE(panel.googleButton()->isEnabled()); // busy while the sign-in runs
    EXPECT_FALSE(panel.appleButton()->isEnabled());
    EXPECT_EQ(bench.browser.visit(bench.browser.opened.first()), 200);
    ASSERT_TRUE(settle([&] { return panel.showsSignedIn(); }));
    EXPECT_EQ(panel.shownTitle(), "Ada");
    EXPECT_EQ(panel.shownEmail(), QString("ada@example.com"));
    // The providers get a wait of their own, because they may arrive after the panel has switched
    // to the signed-in state.
    ASSERT_TRUE(settle([&] { return panel.shownProviders() == QStringList{"google"}; }));

    // No settle follows, so the panel has to take up a new sync status within the set call itself.
    syncBoard.set({SyncStatus::Kind::retrying, {}});
    EXPECT_EQ(panel.shownSync(), "sync \u00B7 retry");
}

// Signing out forgets the account here at once; when the service never confirms it, the
// person is told so rather than left believing every session ended.
// Signed out on a build that has no client id for a provider: its row says so and its button
// is off, so nothing in the panel can only fail; a provider that is set up works as ever.
TEST_F(AccountPanelTest, AProviderNotSetUpSaysSoInItsRowAndItsButtonIsOff)
{
    for (const bool googleSetUp : {false, true}) {
        SCOPED_TRACE(googleSetUp ? "Google set up" : "the default build");
        // The view of the previous pass points at the service about to be replaced, so it is
        // dropped before accounts is assigned.
        sheetParts.reset();
        view = nullptr;
        accounts = bench.startAccounts([&](AccountSetup& s) {
            s.endpoints.appleClientId.clear();
            if (!googleSetUp)
                s.endpoints.googleClientId.clear();
        });
        account = accounts.get();
        AccountPanel& panel = accountPanel();
        ASSERT_FALSE(panel.showsSignedIn());
        // Gathers the label texts that share the button's parent, which is how the row's
        // explanation is found without an accessor for it.
        const auto details = [](TechButton* button) {
            QStringList out;
            for (InkLabel* label : button->parentWidget()->findChildren<InkLabel*>())
                out << label->text();
            return out;
        };
        // Off, no press reaches the sign-in that could only fail.
        EXPECT_FALSE(panel.appleButton()->isEnabled());
        EXPECT_EQ(panel.appleButton()->tone(), TechButton::Tone::secondary);
        EXPECT_TRUE(details(panel.appleButton()).contains("Not set up in this build"));
        EXPECT_EQ(panel.googleButton()->isEnabled(), googleSetUp);
        EXPECT_EQ(details(panel.googleButton()).contains("Not set up in this build"), !googleSetUp);
        // A sign-in that ran and ended keeps the off button off.
        if (googleSetUp) {
            click(panel.googleButton());
            // A button is on only when its provider is set up and no sign-in is running. Google is
            // off here because it is busy and comes back after the cancel; Apple has no client id
            // and stays off throughout.
            EXPECT_FALSE(panel.googleButton()->isEnabled());
            accounts->cancelSignIn();
            QCoreApplication::processEvents();
            EXPECT_TRUE(panel.googleButton()->isEnabled());
            EXPECT_FALSE(panel.appleButton()->isEnabled());
        }
    }
}

TEST_F(AccountPanelTest, SignOutIsLocalAtOnceAndAnUnconfirmedOneIsSaid)
{
    signIn();
    AccountPanel& panel = accountPanel();
    ASSERT_TRUE(panel.showsSignedIn());
    // The server answers the sign-out with 503, so the local part succeeds while the remote one
    // does not.
    bench.service.setFault("POST", QStringLiteral("/v1/auth/signout"), FakeFault::failWith(503));
    click(panel.signOutButton());
    // Checked without settling: the account must be gone by the time the click returns, whatever
    // the server says later.
    EXPECT_FALSE(panel.showsSignedIn());
    EXPECT_FALSE(accounts->signedIn());
    ASSERT_TRUE(settle([&] { return !panel.shownError().isEmpty(); }));
    EXPECT_EQ(panel.shownError(), "Couldn't end the session on the server \u2014 it stays open there until it expires");

    // Confirmed by the service: nothing to say.
    bench.service.clearFaults();
    signIn();
    ASSERT_TRUE(settle([&] { return accountPanel().showsSignedIn(); }));
    click(accountPanel().signOutButton());
    // One token is expected after two sign-outs, because the one that met the fault is not
    // counted.
    ASSERT_TRUE(settle([&] { return bench.accounts.signedOutTokens().size() == 1; }));
    // The predicate is never true, so this runs out the whole wait. It gives a late error time to
    // appear before the next line checks that there is none.
    settle([] { return false; }, 100);
    EXPECT_EQ(accountPanel().shownError(), "");
}

TEST_F(AccountPanelTest, DeletingTakesTwoPressesAndAFailureKeepsTheConfirmation)
{
    signIn();
    AccountPanel& panel = accountPanel();
    click(panel.deleteButton());
    EXPECT_TRUE(panel.confirmingDelete());
    EXPECT_EQ(panel.deleteButton()->shownTitle(), "Confirm");
    // The row turns to its confirming words in a fade on the crisp spring.
    const auto fadingAbove = [](QWidget* w) {
        // The fade may belong to any container around the button, so the fades are summed over the
        // widget and all its ancestors.
        int ghosts = 0;
        for (QWidget* up = w; up; up = up->parentWidget())
            ghosts += int(Transition::fading(up).size());
        return ghosts;
    };
    EXPECT_EQ(fadingAbove(panel.deleteButton()), 1);
    stepMotion(2);
    EXPECT_EQ(fadingAbove(panel.deleteButton()), 0);
    // The first press only asks for confirmation; no delete request may have reached the server
    // yet.
    EXPECT_TRUE(bench.service.requests("DELETE", "/v1/me").isEmpty());

    // Signing out clears a pending confirmation.
    click(panel.signOutButton());
    EXPECT_FALSE(panel.confirmingDelete());

    signIn();
    ASSERT_TRUE(settle([&] { return panel.showsSignedIn(); }));
    click(panel.deleteButton());
    // The fault is limited to one request, which is why the later press gets through without
    // clearFaults.
    bench.service.setFault("DELETE", QStringLiteral("/v1/me"), FakeFault::failWith(500, 1));
    click(panel.deleteButton());
    ASSERT_TRUE(settle([&] { return !accounts->busy(); }));
    // The confirmation outlives the failure, so a single further press retries the delete instead
    // of starting over with two.
    EXPECT_TRUE(panel.confirmingDelete());
    EXPECT_EQ(panel.shownError(), "Couldn't delete the account \u2014 try again");
    EXPECT_TRUE(accounts->signedIn());

    click(panel.deleteButton());
    ASSERT_TRUE(settle([&] { return !panel.showsSignedIn(); }));
    EXPECT_FALSE(panel.confirmingDelete());
    EXPECT_TRUE(bench.accounts.deleted("g-ada"));
}

TEST_F(AccountPanelTest, TheNameIsSavedThroughTheAccount)
{
    signIn();
    AccountPanel& panel = accountPanel();
    // The surrounding spaces are there to be trimmed: both the local account and the server must
    // end up with "Ada L.".
    panel.nameField()->setText("  Ada L.  ");
    click(panel.nameButton());
    ASSERT_TRUE(settle([&] { return accounts->account() && accounts->account()->name == QString("Ada L."); }));
    EXPECT_EQ(bench.accounts.nameOf("g-ada"), "Ada L.");
}

TEST_F(AccountPanelTest, GitHubCanBeDisconnectedAndItsTokenGoes)
{
    bench.plantGitHub();
    // The service from SetUp started before the token was planted. Stored connections are restored
    // at the start, so a new service is needed, and it must exist before the panel is built.
    github = bench.startGitHub();
    AccountPanel& panel = accountPanel();
    ASSERT_EQ(github->state().kind, GitHubState::Kind::connected);
    EXPECT_EQ(panel.shownGitHub(), "Connected as @octocat");
    EXPECT_EQ(panel.githubButton()->shownTitle(), "Disconnect");
    click(panel.githubButton());
    EXPECT_EQ(github->state().kind, GitHubState::Kind::disconnected);
    // The state changes with the click, but the token leaves the keyring a little later, so its
    // removal is waited for.
    ASSERT_TRUE(settle([&] { return bench.keyring.items(GitHubService::tokenItem).isEmpty(); }));
    EXPECT_EQ(panel.shownGitHub(), "Not connected.");
    EXPECT_EQ(panel.githubButton()->shownTitle(), "Connect");
}

// GitHub's Connect on a build without GitHub's client id could only end in "isn't set up": its
// row says so and the button is off, in both states where the button would connect. A
// connection this computer already holds still works here, and can be ended.
TEST_F(AccountPanelTest, GitHubNotSetUpSaysSoInItsRowAndItsButtonIsOff)
{
    // Climbs two parents from the button, one more than the provider rows need, to reach the
    // labels of the GitHub row.
    const auto detail = [](AccountPanel& panel) {
        QStringList out;
        for (InkLabel* label : panel.githubButton()->parentWidget()->parentWidget()->findChildren<InkLabel*>())
            out << label->text();
        return out;
    };
    const QString deviceCode = QStringLiteral("/login/device/code");
    for (const bool setUp : {false, true}) {
        SCOPED_TRACE(setUp ? "GitHub set up" : "the default build");
        sheetParts.reset();
        view = nullptr;
        github = bench.startGitHub([&](GitHubSetup& s) {
            if (!setUp)
                s.endpoints.clientId.clear();
        });
        AccountPanel& panel = accountPanel();
        ASSERT_EQ(github->state().kind, GitHubState::Kind::disconnected);
        EXPECT_EQ(panel.githubButton()->shownTitle(), "Connect");
        EXPECT_EQ(panel.githubButton()->isEnabled(), setUp);
        EXPECT_EQ(detail(panel).contains("Not set up in this build"), !setUp);
        EXPECT_EQ(detail(panel).contains("Your GitHub contributions beside your own on the Log"), setUp);
        // The server keeps its request log across both passes, so the press is judged by the
        // difference from this count.
        const qsizetype asked = bench.service.requests("POST", deviceCode).size();
        // The press is sent to the button whether it is on or off, which shows that a disabled one
        // starts no request.
        QTest::mouseClick(panel.githubButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
        if (!setUp) {
            EXPECT_EQ(github->state().kind, GitHubState::Kind::disconnected);
            EXPECT_EQ(panel.shownGitHub(), "Not connected.");
            EXPECT_EQ(bench.service.requests("POST", deviceCode).size(), asked);
        } else {
            EXPECT_TRUE(settle([&] { return bench.service.requests("POST", deviceCode).size() == asked + 1; }));
            // Ends the attempt the press began, so it is not left running when the test goes on.
            github->cancelConnect();
        }
    }

    // Connected in an earlier run: Disconnect works without the client id; once disconnected
    // the row turns to saying why it can't connect again.
    sheetParts.reset();
    view = nullptr;
    bench.plantGitHub();
    // The planted token is enough to come up connected with an empty client id; the id matters
    // only for making a new connection.
    github = bench.startGitHub([](GitHubSetup& s) { s.endpoints.clientId.clear(); });
    AccountPanel& panel = accountPanel();
    ASSERT_EQ(github->state().kind, GitHubState::Kind::connected);
    EXPECT_EQ(panel.githubButton()->shownTitle(), "Disconnect");
    EXPECT_TRUE(panel.githubButton()->isEnabled());
    EXPECT_FALSE(detail(panel).contains("Not set up in this build"));
    click(panel.githubButton());
    ASSERT_EQ(github->state().kind, GitHubState::Kind::disconnected);
    EXPECT_EQ(panel.githubButton()->shownTitle(), "Connect");
    EXPECT_FALSE(panel.githubButton()->isEnabled());
    EXPECT_TRUE(detail(panel).contains("Not set up in this build"));
}

} // namespace
