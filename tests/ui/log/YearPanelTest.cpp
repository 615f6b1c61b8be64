/*
 * Drives the year panel through a real GitHubService whose surroundings are replaced: a local fake
 * server answers the requests, secrets stay in memory, opened pages are recorded, and a pacer
 * decides when polling goes on. A test usually builds a panel, picks GitHub and waits for the
 * device code, then releases the pacer to reach the connected state. Faults set on the server
 * afterwards lead to the failed state. The panel keeps a plain pointer to the service, so it has
 * to be destroyed before the service is.
 */
#include "ui/ideas/ScreenFixture.h"

#include "accounts/Browser.h"
#include "accounts/GitHubService.h"
#include "accounts/MemorySecretStore.h"
#include "accounts/Pacer.h"
#include "fakeservice/FakeGitHub.h"
#include "ui/controls/Buttons.h"
#include "ui/controls/ChipRow.h"
#include "ui/controls/YearGrid.h"
#include "ui/log/YearPanel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTemporaryDir>

using namespace corvantis;
using namespace corvantis::test;

namespace {

// Stands in for the desktop browser: it reports success and keeps the addresses in order, so a
// test can check both what was opened and that nothing was.
class OpenedPages : public Browser {
public:
    bool open(const QUrl& url) override
    {
        opened.append(url);
        return true;
    }
    QList<QUrl> opened;
};

// Polls wait until released, so a device code stays on screen as long as a test looks at it.
class HeldPolls : public Pacer {
public:
    // Virtual time, moved on only by a wait that is not held, so tests don't sit through real
    // polling intervals.
    qint64 monotonicMs() const override { return now; }
    void wait(qint64 ms, QObject* context, std::function<void()> then) override
    {
        if (hold) {
            // The QPointer turns null if the context dies while its callback is held, and
            // release() then drops that callback instead of running it.
            held.append({QPointer<QObject>(context), std::move(then)});
            return;
        }
        // The whole interval counts as passed at once, but the callback still runs from the event
        // loop, not inside wait().
        now += ms;
        QTimer::singleShot(0, context, std::move(then));
    }
    void release()
    {
        // Cleared first, so waits asked for by the released callbacks go straight through. The
        // exchange empties the list, so a second release() can't run the same callbacks again.
        hold = false;
        for (auto& [context, then] : std::exchange(held, {}))
            if (context)
                QTimer::singleShot(0, context.data(), then);
    }
    // Starts held, and a test can set it again after release() to stop the polls of a later device
    // flow.
    bool hold = true;
    qint64 now = 0;
    QList<std::pair<QPointer<QObject>, std::function<void()>>> held;
};

} // namespace

class YearPanelScreen : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        ASSERT_TRUE(server.start());
        // The two days add up to the 10 that the connected grid's header is checked for.
        github.days = {{"2026-03-08", 3}, {"2026-03-09", 7}};
    }
    void TearDown() override
    {
        // The panel goes before the service it points to, and both go before the base fixture is
        // torn down.
        m_page.reset();
        service.reset();
        ScreenFixture::TearDown();
    }
    // Can be called more than once in a test: the keyring and pending folder belong to the
    // fixture, so a new service finds what was stored earlier. Pointers from an earlier call are
    // invalid afterwards.
    YearPanel* panel(const std::function<void(GitHubSetup&)>& adjust = {})
    {
        // A panel made before goes first: it reads the service it was made with.
        m_page.reset();
        GitHubSetup s;
        s.endpoints = {server.baseUrl(), server.baseUrl(), QStringLiteral("Iv1.test")};
        s.keyring = &keyring;
        s.browser = &browser;
        s.pacer = &pacer;
        s.pendingFolder = pending.path();
        s.scratch = false;
        // Runs after the defaults are filled in and before the service is built, so it can
        // override any of them.
        if (adjust)
            adjust(s);
        service = std::make_unique<GitHubService>(s);
        // Waits for the service to finish restoring, so callers can check its state right away. It
        // is an EXPECT because a gtest ASSERT can't be used in a function that returns a value.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !service->restoring(); }, 2000));
        auto* p = new YearPanel(service.get());
        p->setCleared({{"2026-03-09", 2}});
        host(p, {760, 260});
        p->setCalendar(QDate(2026, 3, 10), Qt::Monday);
        return p;
    }
    bool waitForState(GitHubState::Kind kind)
    {
        // Also requires that nothing is loading, and returns at once if both already hold. The
        // result goes back to the caller, whose ASSERT can then end the test.
        const bool reached = QTest::qWaitFor([&] { return service->state().kind == kind && !service->loading(); }, 5000);
        settle();
        return reached;
    }
    static void press(TechButton* button)
    {
        // A missing button is reported instead of dereferenced, but the ASSERT leaves only this
        // helper and the calling test runs on.
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }

    // Declared before github, which is constructed from it; members are built in this order and
    // destroyed in reverse.
    FakeService server;
    FakeGitHub github{server};
    MemorySecretStore keyring;
    OpenedPages browser;
    HeldPolls pacer;
    QTemporaryDir pending;
    std::unique_ptr<GitHubService> service;
};

TEST_F(YearPanelScreen, ChoosingGitHubConnectsAndShowsTheCodeToEnter)
{
    YearPanel* year = panel();
    ASSERT_NE(year->grid(), nullptr);
    // The own log was given 2 cleared tasks for one day, so the header begins with 2.
    EXPECT_EQ(year->grid()->headerTotal().left(1), "2");
    ASSERT_EQ(year->chips()->chips().size(), 2);

    QTest::mouseClick(year->chips()->chips()[1], Qt::LeftButton);
    ASSERT_TRUE(waitForState(GitHubState::Kind::awaitingCode));
    EXPECT_EQ(year->source(), GridSource::github);
    EXPECT_TRUE(year->githubTexts().contains("Enter this at https://github.com/login/device"));
    EXPECT_TRUE(year->githubTexts().contains("WDJB-MJHT"));

    press(year->button("Copy code"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "WDJB-MJHT");
    press(year->button("Open GitHub"));
    EXPECT_EQ(browser.opened, QList<QUrl>{QUrl("https://github.com/login/device")});

    press(year->button("Cancel"));
    EXPECT_EQ(service->state().kind, GitHubState::Kind::disconnected);
    EXPECT_TRUE(year->githubTexts().contains("Connect your GitHub"));
    EXPECT_NE(year->button("Connect"), nullptr);

    // Back on the own log nothing is stopped; picking the chosen chip again does nothing.
    QTest::mouseClick(year->chips()->chips()[0], Qt::LeftButton);
    settle();
    EXPECT_EQ(year->source(), GridSource::corvantis);
    // Compared with the count after the second click, so the check doesn't depend on how many
    // requests the steps before made.
    const int requests = int(server.requests("POST", QStringLiteral("/login/device/code")).size());
    QTest::mouseClick(year->chips()->chips()[0], Qt::LeftButton);
    settle();
    EXPECT_EQ(int(server.requests("POST", QStringLiteral("/login/device/code")).size()), requests);
}

TEST_F(YearPanelScreen, OnlyAnHttpsVerificationAddressIsOpened)
{
    // Set before the flow starts, so the service receives this address together with its device
    // code.
    github.verificationUri = QStringLiteral("http://github.example/login/device");
    YearPanel* year = panel();
    year->pick(GridSource::github);
    ASSERT_TRUE(waitForState(GitHubState::Kind::awaitingCode));
    press(year->button("Open GitHub"));
    EXPECT_TRUE(browser.opened.isEmpty());
}

TEST_F(YearPanelScreen, ConnectedShowsTheContributionsAndAFailureKeepsThem)
{
    YearPanel* year = panel();
    year->pick(GridSource::github);
    ASSERT_TRUE(waitForState(GitHubState::Kind::awaitingCode));
    pacer.release();
    ASSERT_TRUE(waitForState(GitHubState::Kind::connected));
    // Waited for separately, because reaching the connected state doesn't by itself show that the
    // counts have arrived.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service->counts().isEmpty(); }, 3000));
    settle();
    ASSERT_NE(year->grid(), nullptr);
    EXPECT_EQ(year->grid()->headerTotal().left(2), "10");
    EXPECT_EQ(year->loginCaption(), "@octocat");

    // Makes the next contributions request fail with 401 while counts are already on screen.
    server.setFault("POST", QStringLiteral("/graphql"), FakeFault::failWith(401));
    service->refresh();
    ASSERT_TRUE(waitForState(GitHubState::Kind::failed));
    ASSERT_NE(year->grid(), nullptr) << "the last counts stay";
    EXPECT_TRUE(year->githubTexts().contains(service->state().message));
    EXPECT_EQ(year->loginCaption(), QString());
    server.clearFaults();
    // The earlier release() left the pacer open; without holding it again, the new flow could poll
    // past the code before the test sees it.
    pacer.hold = true;
    press(year->button("Retry"));
    ASSERT_TRUE(waitForState(GitHubState::Kind::awaitingCode)) << "Retry starts a new device flow";
}

TEST_F(YearPanelScreen, ConnectedWithoutContributionsSaysSoOnceFetched)
{
    github.days.clear();
    YearPanel* year = panel();
    year->pick(GridSource::github);
    ASSERT_TRUE(waitForState(GitHubState::Kind::awaitingCode));
    pacer.release();
    ASSERT_TRUE(waitForState(GitHubState::Kind::connected));
    // Empty counts look the same before and after a fetch, so the time of the last fetch is what
    // shows that one has finished.
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->lastFetched().has_value() && !service->loading(); }, 3000));
    settle();
    EXPECT_TRUE(year->githubTexts().contains("No contributions in the last year."));
}

// On a build without GitHub's client id, picking GitHub starts nothing that could only fail: the
// GitHub side says so and its Connect is off. A connection this computer held from an earlier
// run still shows its counts; once it fails, Retry is off for the same reason.
TEST_F(YearPanelScreen, GitHubNotSetUpSaysSoAndOffersNoWayThatCouldOnlyFail)
{
    const auto withoutClientId = [](GitHubSetup& s) { s.endpoints.clientId.clear(); };
    YearPanel* year = panel(withoutClientId);
    QTest::mouseClick(year->chips()->chips()[1], Qt::LeftButton);
    settle();
    EXPECT_EQ(year->source(), GridSource::github);
    EXPECT_EQ(service->state().kind, GitHubState::Kind::disconnected);
    EXPECT_TRUE(year->githubTexts().contains("Not set up in this build"));
    EXPECT_EQ(year->button("Retry"), nullptr);
    ASSERT_NE(year->button("Connect"), nullptr);
    EXPECT_FALSE(year->button("Connect")->isEnabled());
    EXPECT_EQ(year->button("Connect")->tone(), TechButton::Tone::secondary);
    // Clicks the disabled button anyway; the unchanged state and the absence of device code
    // requests show that no flow was started.
    QTest::mouseClick(year->button("Connect"), Qt::LeftButton);
    settle();
    EXPECT_EQ(service->state().kind, GitHubState::Kind::disconnected);
    EXPECT_TRUE(server.requests("POST", QStringLiteral("/login/device/code")).isEmpty());

    // Connected in an earlier run.
    const FakeGitHub::Issued issued = github.issue(0);
    // Planted while the first service is still alive; the one built by the next panel() call reads
    // it when restoring.
    keyring.plant(GitHubService::tokenItem, GitHubOAuth::Token{issued.accessToken, std::nullopt, std::nullopt}.toJson());
    keyring.plant(GitHubService::loginItem, "octocat");
    year = panel(withoutClientId);
    // Needs no wait, since panel() returns after restoring has ended.
    ASSERT_EQ(service->state().kind, GitHubState::Kind::connected);
    year->pick(GridSource::github);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service->counts().isEmpty() && !service->loading(); }, 3000));
    settle();
    ASSERT_NE(year->grid(), nullptr);
    EXPECT_FALSE(year->githubTexts().contains("Not set up in this build"));

    server.setFault("POST", QStringLiteral("/graphql"), FakeFault::failWith(401));
    service->refresh();
    ASSERT_TRUE(waitForState(GitHubState::Kind::failed));
    EXPECT_TRUE(year->githubTexts().contains(service->state().message));
    EXPECT_TRUE(year->githubTexts().contains("Not set up in this build"));
    // Retry exists now that a connection has failed, unlike in the disconnected state above, but
    // it is disabled.
    ASSERT_NE(year->button("Retry"), nullptr);
    EXPECT_FALSE(year->button("Retry")->isEnabled());
}
