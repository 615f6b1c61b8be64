/*
 * Drives GitHubService through sign-in, token renewal, calendar fetches and disconnecting, against
 * a fake GitHub server and a fake keyring. Each test sets scripted replies, faults or a planted
 * token first, then starts an action, runs the Qt event loop until the state settles, and checks
 * the state, the requests the fake received and what the keyring holds. Time comes from two
 * separate sources: the pacer's count moves only as poll waits pass, and the pinned wall clock
 * moves only when a test advances it. Checks that something does not happen need a short real
 * wait, since there is no signal to wait for.
 */
#include "AccountRig.h"

#include "accounts/GitHubService.h"
#include "accounts/Pacer.h"
#include "fakeservice/FakeGitHub.h"
#include "util/Clock.h"
#include "AccountPrinters.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace corvantis;
using corvantis::test::FakeFault;
using corvantis::test::FakeGitHub;
using corvantis::test::FakeReply;

namespace {

// Waits on a clock of its own: each wait is recorded and, unless held, passes at once.
class SteppingPacer : public Pacer {
public:
    // Starts at zero and moves only in wait and release, so the elapsed time the service reads
    // here is the sum of the waits that have passed, not real time.
    qint64 monotonicMs() const override { return now; }
    void wait(qint64 ms, QObject* context, std::function<void()> then) override
    {
        // Recorded before the hold check, so the list includes waits that are still held or whose
        // run was cancelled.
        waits.append(ms);
        if (hold) {
            held.append({QPointer<QObject>(context), std::move(then), ms});
            return;
        }
        // The count moves before the callback is queued, so a deadline check inside the callback
        // already sees the wait as passed.
        now += ms;
        // The zero timer runs the callback from the event loop, after the caller has returned, and
        // Qt drops it if the context is destroyed first.
        QTimer::singleShot(0, context, std::move(then));
    }
    void release()
    {
        // Emptying the list first makes heldCount drop to zero at once; a count of one after a
        // release therefore means a new wait has begun.
        const auto pending = std::exchange(held, {});
        for (const auto& h : pending) {
            // Time moves even for a wait whose context is gone. With two held waits of 5000 ms the
            // count is 10000 further on before either callback runs, because both are only queued
            // here.
            now += h.ms;
            if (h.context)
                QTimer::singleShot(0, h.context.data(), h.then);
        }
    }

    qsizetype heldCount() const { return held.size(); }

    qint64 now = 0;
    QList<qint64> waits;
    bool hold = false;

private:
    struct Held {
        // Becomes null when the context is destroyed, so a wait held past its owner's life is
        // skipped on release.
        QPointer<QObject> context;
        std::function<void()> then;
        qint64 ms;
    };
    QList<Held> held;
};

// The shared rig with its poll waits stepped and the clock pinned to a June morning.
struct GitHubRig : test::ServiceRig {
    SteppingPacer pacer;
    // Berlin is two hours ahead of UTC in June, so this is 07:30 UTC, the time the calendar
    // request is expected to carry.
    FixedClock clock{QDateTime(QDate(2026, 6, 15), QTime(9, 30), QTimeZone(QByteArrayLiteral("Europe/Berlin")))};

    GitHubRig()
    {
        gitHubPacer = &pacer;
        // The current clock is set through a static call and so is shared by the whole program.
        // Keep one rig alive at a time: the destructor of either would unset the clock for both.
        Clock::setCurrent(&clock);
        // The day with no contributions matters: tests compare the service's counts with this
        // whole map, so a zero day that was dropped would fail them.
        github.days = {{"2026-06-13", 2}, {"2026-06-14", 0}, {"2026-06-15", 7}};
    }
    // Runs before the clock member is destroyed, so no pointer to a dead clock stays behind for
    // the next test.
    ~GitHubRig() { Clock::setCurrent(nullptr); }

    // The two arguments are independent. The lifetime goes to the fake and decides whether there
    // is a refresh token (0 means none); expiresAt is what the app will believe. With 28800 and
    // now plus 59 seconds, the app sees a token about to end that it can still renew.
    GitHubOAuth::Token issued(qint64 lifetime, std::optional<QDateTime> expiresAt = std::nullopt)
    {
        const FakeGitHub::Issued i = github.issue(lifetime);
        return {i.accessToken, lifetime > 0 ? std::optional<QString>(i.refreshToken) : std::nullopt, expiresAt};
    }

    // Gives nothing unless there is exactly one item, so a leftover duplicate fails a check just
    // as a missing token does.
    std::optional<GitHubOAuth::Token> storedToken() const
    {
        const auto items = keyring.items(GitHubService::tokenItem);
        return items.size() == 1 ? GitHubOAuth::Token::fromJson(items.first().data) : std::nullopt;
    }

    // Counts requests sent, whether or not they succeeded, so a fetch that was made to fail can
    // still be seen to have gone out.
    int calendarFetches() const { return static_cast<int>(service.requests("POST", QStringLiteral("/graphql")).size()); }
};

// Disconnected counts as settled because a refused sign-in ends there. It is also the state before
// a run starts, so this check alone can't tell a finished run from one not yet begun.
bool settled(const GitHubService& s)
{
    return s.state().kind == GitHubState::Kind::connected || s.state().kind == GitHubState::Kind::failed
        || s.state().kind == GitHubState::Kind::disconnected;
}

// Starts a sign-in and waits until it ends, including the first calendar fetch, which loading
// covers. The spy is set up before connectAccount so that no change is missed, and at least one
// change is required because the starting state may already count as settled. A failed assertion
// here leaves only this helper; the calling test goes on.
void runFlow(GitHubService& service)
{
    QSignalSpy changed(&service, &GitHubService::stateChanged);
    service.connectAccount();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !changed.isEmpty() && settled(service) && !service.loading(); }, 5000));
}

QString expiredText()
{
    return QStringLiteral("That code expired. Try connecting again.");
}

TEST(GitHubService, DeviceFlowPollsUntilApprovedThenFillsTheGrid)
{
    GitHubRig rig;
    // Once the two scripted replies are used up the fake approves, so the third poll brings the
    // token.
    rig.github.scriptPolls({FakeGitHub::pending(), FakeGitHub::pending()});
    auto service = rig.startGitHub();
    QList<GitHubState::Kind> seen;
    // Records every state on the way, since awaitingCode has come and gone by the time runFlow
    // returns.
    QObject::connect(service.get(), &GitHubService::stateChanged, [&] { seen.append(service->state().kind); });
    runFlow(*service);

    EXPECT_EQ(service->state(), GitHubState::connected(QStringLiteral("octocat")));
    EXPECT_EQ(seen.first(), GitHubState::Kind::awaitingCode);
    // The first poll comes one interval after the code is shown, never at once.
    EXPECT_EQ(rig.pacer.waits, (QList<qint64>{5000, 5000, 5000}));
    EXPECT_EQ(rig.github.pollCount(), 3);
    EXPECT_EQ(service->counts(), rig.github.days);
    EXPECT_EQ(service->lastFetched(), rig.clock.now());
    // The keyring write can finish after the state has settled, so the token is waited for rather
    // than read straight away.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.storedToken().has_value(); }, 2000));
    EXPECT_EQ(rig.storedToken()->accessToken, rig.github.lastIssuedAccess());
    EXPECT_EQ(rig.keyring.items(GitHubService::loginItem).first().data, QByteArray("octocat"));

    auto restarted = rig.startGitHub();
    // No refresh has been asked for yet, so the login name has to come from the keyring item
    // checked above.
    EXPECT_EQ(restarted->state(), GitHubState::connected(QStringLiteral("octocat")));
    EXPECT_TRUE(restarted->counts().isEmpty()) << "counts are never stored";
}

TEST(GitHubService, SlowDownAddsFiveSecondsForEveryLaterPoll)
{
    GitHubRig rig;
    rig.github.scriptPolls({FakeGitHub::slowDown(3), FakeGitHub::pending(), FakeGitHub::slowDown(20), FakeGitHub::pending()});
    auto service = rig.startGitHub();
    runFlow(*service);
    EXPECT_EQ(service->state().kind, GitHubState::Kind::connected);
    // The first slow-down names 3 seconds, but the interval still goes from 5 to 10. The second
    // names 20, more than the 15 that adding five would give, and 20 is used. Each new interval
    // also holds for the poll after the next pending reply.
    EXPECT_EQ(rig.pacer.waits, (QList<qint64>{5000, 10000, 10000, 20000, 20000}));
}

TEST(GitHubService, PollingNeverRunsPastTheCodesExpiry)
{
    struct Case {
        qint64 interval;
        qint64 expiresIn;
        QList<qint64> waits;
        int polls;
    };
    // In the first case polls go out at 5 and 10 seconds, then the last wait is cut to the 2
    // seconds left and the run ends at 12 without a poll. In the second, an interval of 0 is
    // raised to one second. In the third, the 1800 second limit is reached at the end of the third
    // wait, after two polls.
    const Case cases[] = {
        {5, 12, {5000, 5000, 2000}, 2},
        {0, 2, {1000, 1000}, 1},
        // A code that claims to live for ages is polled no longer than half an hour.
        {600, 1000000000, {600000, 600000, 600000}, 2},
    };
    for (const Case& c : cases) {
        GitHubRig rig;
        rig.github.interval = c.interval;
        rig.github.expiresIn = c.expiresIn;
        QList<FakeReply> pendings;
        // Ten pending replies are more than any case uses, so an approval can't end the run before
        // the deadline does.
        for (int i = 0; i < 10; ++i)
            pendings.append(FakeGitHub::pending());
        rig.github.scriptPolls(pendings);
        auto service = rig.startGitHub();
        runFlow(*service);
        EXPECT_EQ(service->state(), GitHubState::failed(expiredText())) << c.expiresIn;
        EXPECT_EQ(rig.pacer.waits, c.waits) << c.expiresIn;
        EXPECT_EQ(rig.github.pollCount(), c.polls) << c.expiresIn;
    }
}

TEST(GitHubService, TheDeadlineIgnoresTheWallClock)
{
    GitHubRig rig;
    rig.github.scriptPolls({FakeGitHub::pending()});
    auto service = rig.startGitHub();
    // The wall clock jumps two hours ahead (a sleep, a clock fix) right after the code is
    // shown; the code's 900 seconds are still running.
    QObject::connect(service.get(), &GitHubService::stateChanged, [&] {
        if (service->state().kind == GitHubState::Kind::awaitingCode)
            rig.clock.advanceSecs(7200);
    });
    // Two waits of 5 seconds pass on the pacer, far below 900. A deadline measured on the wall
    // clock would be 6300 seconds overdue and the run would fail.
    runFlow(*service);
    EXPECT_EQ(service->state().kind, GitHubState::Kind::connected);
}

TEST(GitHubService, ServerErrorPagesAndLostConnectionsAreRetried)
{
    GitHubRig rig;
    rig.github.scriptPolls({FakeGitHub::htmlError(502), FakeGitHub::pending(), FakeGitHub::htmlError(503)});
    // Qt tries once more by itself when a kept-alive connection drops: two drops are one lost poll.
    rig.service.setFault("POST", QStringLiteral("/login/oauth/access_token"), FakeFault::dropped(2));
    auto service = rig.startGitHub();
    runFlow(*service);
    EXPECT_EQ(service->state(), GitHubState::connected(QStringLiteral("octocat")));
    // One wait for each poll: the dropped one, the 502, the pending reply, the 503 and the
    // approval. None of the errors ends the run or changes the number of waits.
    EXPECT_EQ(rig.pacer.waits.size(), 5);
}

TEST(GitHubService, OutcomesThatEndTheRun)
{
    struct Case {
        FakeReply reply;
        GitHubState state;
    };
    // A refusal by the person ends as disconnected, with no error shown. An error code the service
    // has no words for shows the text that came with it, and a reply with neither an error nor a
    // token is a failure too.
    const Case cases[] = {
        {FakeGitHub::error(QStringLiteral("expired_token")), GitHubState::failed(expiredText())},
        {FakeGitHub::error(QStringLiteral("access_denied")), GitHubState::disconnected()},
        {FakeReply::json(QJsonObject{{"error", "device_flow_disabled"}}),
         GitHubState::failed(QStringLiteral("Device Flow isn't enabled on the GitHub OAuth app."))},
        {FakeGitHub::error(QStringLiteral("unsupported_grant_type")), GitHubState::failed(QStringLiteral("fake: unsupported_grant_type"))},
        {FakeReply::json(QJsonObject{}), GitHubState::failed(QStringLiteral("GitHub didn't return a token."))},
    };
    for (const Case& c : cases) {
        GitHubRig rig;
        // The pending reply comes first, so each outcome arrives in the middle of polling and not
        // on the first answer.
        rig.github.scriptPolls({FakeGitHub::pending(), c.reply});
        auto service = rig.startGitHub();
        runFlow(*service);
        EXPECT_EQ(service->state(), c.state) << c.reply.body.constData();
        EXPECT_FALSE(rig.storedToken()) << c.reply.body.constData();
    }
}

TEST(GitHubService, StartingFailuresSayWhatWithoutTheAddress)
{
    struct Case {
        FakeFault fault;
        QString shown;
    };
    const Case cases[] = {
        {FakeFault::dropped(), QStringLiteral("Couldn't reach GitHub. Check the connection and try again.")},
        {FakeFault::failWith(502), QStringLiteral("GitHub isn't answering right now. Try again shortly.")},
        {FakeFault::malformed(),
         QStringLiteral("Couldn't start GitHub sign-in. Check Device Flow is enabled on the OAuth app.")},
    };
    for (const Case& c : cases) {
        GitHubRig rig;
        rig.service.setFault("POST", QStringLiteral("/login/device/code"), c.fault);
        auto service = rig.startGitHub();
        runFlow(*service);
        EXPECT_EQ(service->state(), GitHubState::failed(c.shown));
        // Qt's own error texts quote the address that was called, here that of the local fake, so
        // this catches one being passed on to the person.
        EXPECT_FALSE(service->state().message.contains(QStringLiteral("127.0.0.1")));
    }
}

TEST(GitHubService, CancellingStopsTheRunAndKeepsNoTokenEvenAfterApproval)
{
    GitHubRig rig;
    // Parks each poll wait until release, which gives the test time to cancel or restart in
    // between.
    rig.pacer.hold = true;
    auto service = rig.startGitHub();
    service->connectAccount();
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->state().kind == GitHubState::Kind::awaitingCode; }, 3000));
    service->cancelConnect();
    EXPECT_EQ(service->state(), GitHubState::disconnected());
    // The cancelled run's wait now passes after all. Its callback must notice that the run is over
    // and send no poll.
    rig.pacer.release();
    QTest::qWait(50);
    EXPECT_EQ(rig.github.pollCount(), 0);

    // A new run replaces the one waiting: only the new code is ever polled.
    rig.github.scriptPolls({FakeGitHub::pending(), FakeGitHub::pending()});
    service->connectAccount();
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->state().kind == GitHubState::Kind::awaitingCode; }, 3000));
    const QString firstCode = service->state().code.deviceCode;
    // The kind is awaitingCode both before and after the restart, so only the signal shows that
    // the second code has arrived.
    QSignalSpy changed(service.get(), &GitHubService::stateChanged);
    service->connectAccount();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !changed.isEmpty(); }, 3000));
    ASSERT_EQ(service->state().kind, GitHubState::Kind::awaitingCode);
    EXPECT_NE(service->state().code.deviceCode, firstCode);
    // Held waits are not withdrawn, so this passes the replaced run's wait along with the new one.
    // Exactly one poll afterwards shows that the old callback did nothing.
    rig.pacer.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.github.pollCount() == 1 && rig.pacer.heldCount() == 1; }, 3000));
    rig.pacer.release();
    // The count fell to zero on release, so one held wait means the second pending reply has been
    // handled and the run is waiting again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.pacer.heldCount() == 1; }, 3000));
    EXPECT_EQ(rig.github.pollCount(), 2);
    for (const QByteArray& body : rig.github.tokenBodies())
        EXPECT_TRUE(body.contains("device_code=" + service->state().code.deviceCode.toUtf8())) << body.constData();
    service->cancelConnect();

    // Approved on GitHub, then cancelled while the app was still finishing: nothing is kept.
    rig.pacer.hold = false;
    // Holding back the reply to this request opens a gap between the token being granted and the
    // sign-in being complete, which is where the cancel has to land.
    rig.service.setFault("GET", QStringLiteral("/user"), FakeFault::delayed(300));
    service->connectAccount();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.service.requests("GET", QStringLiteral("/user")).isEmpty(); }, 3000));
    service->cancelConnect();
    // Longer than the 300 ms delay, so the late reply would have arrived by the time the state and
    // keyring are checked.
    QTest::qWait(450);
    EXPECT_EQ(service->state(), GitHubState::disconnected());
    EXPECT_FALSE(rig.storedToken());
    EXPECT_EQ(rig.calendarFetches(), 0);

    // Cancelling never ends a working connection.
    rig.service.clearFaults();
    runFlow(*service);
    service->cancelConnect();
    EXPECT_EQ(service->state().kind, GitHubState::Kind::connected);
}

TEST(GitHubService, OnlyAnHttpsVerificationAddressIsOpened)
{
    // The fourth address is https as well, but has user information and another host, so the
    // scheme alone is not enough to be opened.
    for (const char* uri : {"http://github.com/login/device", "javascript:alert(1)", "file:///etc/passwd",
                            "https://user@evil.example/", "https://github.com/login/device"}) {
        GitHubRig rig;
        // Keeps the run at awaitingCode; otherwise the polls would go ahead and the code could be
        // gone before the page is opened.
        rig.pacer.hold = true;
        rig.github.verificationUri = QString::fromLatin1(uri);
        auto service = rig.startGitHub();
        service->connectAccount();
        ASSERT_TRUE(QTest::qWaitFor([&] { return service->state().kind == GitHubState::Kind::awaitingCode; }, 3000));
        const bool safe = QByteArray(uri) == "https://github.com/login/device";
        EXPECT_EQ(service->openVerificationPage(), safe) << uri;
        EXPECT_EQ(rig.browser.opened.size(), safe ? 1 : 0) << uri;
    }
}

TEST(GitHubService, TheGridIsFetchedForTheLastYearAndAgainWhenSixHoursOld)
{
    GitHubRig rig;
    rig.plantGitHub(rig.issued(0));
    auto service = rig.startGitHub();
    EXPECT_EQ(service->state(), GitHubState::connected(QStringLiteral("octocat")));
    service->refreshIfStale();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service->counts().isEmpty() && !service->loading(); }, 3000));
    EXPECT_EQ(service->counts(), rig.github.days);

    const QJsonObject vars = QJsonDocument::fromJson(rig.service.requests("POST", QStringLiteral("/graphql")).first().body)
                                 .object().value(QStringLiteral("variables")).toObject();
    EXPECT_EQ(vars.value(QStringLiteral("to")).toString(), QStringLiteral("2026-06-15T07:30:00Z"));
    // This is 364 days before the end, so the range covers 365 calendar days when both ends are
    // counted.
    EXPECT_EQ(vars.value(QStringLiteral("from")).toString(), QStringLiteral("2025-06-16T07:30:00Z"));

    // At 5 hours 59 minutes the counts are still fresh. The next 60 seconds make it exactly six
    // hours, which already counts as stale.
    rig.clock.advanceSecs(6 * 3600 - 60);
    service->refreshIfStale();
    QTest::qWait(50);
    EXPECT_EQ(rig.calendarFetches(), 1);
    rig.clock.advanceSecs(60);
    service->refreshIfStale();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.calendarFetches() == 2 && !service->loading(); }, 3000));
}

TEST(GitHubService, AFailedFetchKeepsTheGridUnlessAccessEnded)
{
    GitHubRig rig;
    const GitHubOAuth::Token token = rig.issued(0);
    rig.plantGitHub(token);
    {
        // Nothing shown yet: the failure is the state, in our words, not Qt's (which quote
        // the address).
        auto first = rig.startGitHub();
        rig.service.setFault("POST", QStringLiteral("/graphql"), FakeFault::dropped());
        first->refresh();
        ASSERT_TRUE(QTest::qWaitFor([&] { return first->state().kind == GitHubState::Kind::failed; }, 3000));
        EXPECT_EQ(first->state().message, QStringLiteral("Couldn't reach GitHub. Check the connection and try again."));
        rig.service.clearFaults();
    }
    auto service = rig.startGitHub();
    service->refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service->counts().isEmpty() && !service->loading(); }, 3000));
    const std::optional<QDateTime> fetched = service->lastFetched();
    const int fetches = rig.calendarFetches();

    for (const FakeFault& fault : {FakeFault::failWith(500, 1), FakeFault::malformed(1)}) {
        rig.service.setFault("POST", QStringLiteral("/graphql"), fault);
        // The clock has to move, or a failed fetch that wrongly updated lastFetched would store
        // the same time and go unnoticed.
        rig.clock.advanceSecs(60);
        service->refresh();
        ASSERT_TRUE(QTest::qWaitFor([&] { return rig.calendarFetches() > fetches && !service->loading(); }, 3000));
        EXPECT_EQ(service->state().kind, GitHubState::Kind::connected);
        EXPECT_EQ(service->counts(), rig.github.days);
        EXPECT_EQ(service->lastFetched(), fetched);
    }

    // The next fetch is refused with a 401. Unlike the server errors above this changes the state
    // to failed, yet the counts already shown stay.
    rig.github.revokeAccess(token.accessToken);
    service->refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->state().kind == GitHubState::Kind::failed; }, 3000));
    EXPECT_EQ(service->state().message, QStringLiteral("GitHub access expired \u2014 connect again."));
    EXPECT_EQ(service->counts(), rig.github.days);
    EXPECT_EQ(rig.storedToken(), token) << "a 401 keeps the token until the person connects again";
}

TEST(GitHubService, TwoFetchesShareOneRefreshOfAnExpiringToken)
{
    GitHubRig rig;
    rig.github.tokenLifetime = 28800;
    // With 59 seconds left the token is inside the one-minute margin, so it has to be renewed
    // before the calendar can be fetched.
    const GitHubOAuth::Token expiring = rig.issued(28800, rig.clock.now().addSecs(59));
    rig.plantGitHub(expiring);
    auto service = rig.startGitHub();
    service->refresh();
    // No event loop runs between these calls, so they all arrive while the first renewal is still
    // under way and must share it. A second renewal would show in refreshCount.
    service->refresh();
    service->refreshIfStale();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service->counts().isEmpty() && !service->loading(); }, 3000));
    QTest::qWait(50);
    EXPECT_EQ(rig.github.refreshCount(), 1);
    EXPECT_EQ(service->state().kind, GitHubState::Kind::connected);
    ASSERT_TRUE(rig.storedToken());
    EXPECT_NE(rig.storedToken()->accessToken, expiring.accessToken);
    // The new expiry is worked out from the pinned clock and the lifetime the fake reports, so it
    // can be compared exactly.
    EXPECT_EQ(rig.storedToken()->expiresAt, rig.clock.now().addSecs(28800));
}

TEST(GitHubService, OnlyGitHubsOwnRefusalEndsTheToken)
{
    struct Case {
        std::optional<FakeReply> reply;
        bool dropped;
        bool kept;
    };
    // A server error page, a lost connection and a reply without a token say nothing about the
    // refresh token, so it is kept. Only an error answer from GitHub itself removes it.
    const Case cases[] = {
        {FakeGitHub::htmlError(502), false, true},
        {std::nullopt, true, true},
        {FakeReply::json(QJsonObject{}), false, true},
        {FakeGitHub::error(QStringLiteral("bad_refresh_token")), false, false},
    };
    for (const Case& c : cases) {
        GitHubRig rig;
        const GitHubOAuth::Token expiring = rig.issued(28800, rig.clock.now().addSecs(30));
        rig.plantGitHub(expiring);
        if (c.reply)
            rig.github.scriptRefreshes({*c.reply});
        if (c.dropped)
            rig.service.setFault("POST", QStringLiteral("/login/oauth/access_token"), FakeFault::dropped());
        auto service = rig.startGitHub();
        service->refresh();
        ASSERT_TRUE(QTest::qWaitFor([&] { return service->state().kind == GitHubState::Kind::failed; }, 3000));
        QTest::qWait(50);
        rig.service.clearFaults();
        if (c.kept) {
            EXPECT_EQ(rig.storedToken(), expiring) << rig.github.refreshCount();
            EXPECT_EQ(service->state().message, QStringLiteral("Couldn't reach GitHub. Check the connection and try again."));
            // The next start refreshes with the token it kept.
            service.reset();
            // The fault is cleared and any scripted reply used up, so this renewal gets the fake's
            // normal answer and proves the kept token still works.
            auto restarted = rig.startGitHub();
            restarted->refresh();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !restarted->counts().isEmpty(); }, 3000));
        } else {
            EXPECT_TRUE(rig.keyring.items(GitHubService::tokenItem).isEmpty());
            // The login goes together with the token; the next start then finds neither and comes
            // up disconnected.
            EXPECT_TRUE(rig.keyring.items(GitHubService::loginItem).isEmpty());
            EXPECT_EQ(service->state().message, QStringLiteral("GitHub access expired \u2014 connect again."));
            EXPECT_EQ(rig.startGitHub()->state(), GitHubState::disconnected());
        }
    }
}

TEST(GitHubService, TokenExpiryIsCheckedAMinuteAhead)
{
    struct Case {
        std::optional<qint64> expiresIn;
        bool refreshed;
    };
    // A token without an expiry is never renewed. The other two lie on either side of the 60
    // second margin: 61 seconds left is used as it is, 59 is renewed first.
    const Case cases[] = {{std::nullopt, false}, {61, false}, {59, true}};
    for (const Case& c : cases) {
        GitHubRig rig;
        const auto expiresAt = c.expiresIn ? std::optional(rig.clock.now().addSecs(*c.expiresIn)) : std::nullopt;
        rig.plantGitHub(rig.issued(c.expiresIn ? 28800 : 0, expiresAt));
        auto service = rig.startGitHub();
        service->refresh();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !service->counts().isEmpty() && !service->loading(); }, 3000));
        EXPECT_EQ(rig.github.refreshCount(), c.refreshed ? 1 : 0) << c.expiresIn.value_or(-1);
    }

    // Expiring with nothing to renew it: forgotten, here and in the keyring.
    GitHubRig rig;
    // A lifetime of 0 gives no refresh token while expiresAt still says ten seconds, so the
    // service can neither use the token for long nor renew it.
    rig.plantGitHub(rig.issued(0, rig.clock.now().addSecs(10)));
    auto service = rig.startGitHub();
    service->refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->state().kind == GitHubState::Kind::failed; }, 3000));
    EXPECT_EQ(service->state().message, QStringLiteral("GitHub access expired \u2014 connect again."));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.keyring.items(GitHubService::tokenItem).isEmpty(); }, 2000));
    EXPECT_EQ(rig.startGitHub()->state(), GitHubState::disconnected());
}

TEST(GitHubService, DisconnectingRemovesTheTokenAndLogin)
{
    GitHubRig rig;
    rig.plantGitHub(rig.issued(0));
    auto service = rig.startGitHub();
    service->refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service->counts().isEmpty(); }, 3000));

    // Set before disconnecting so that the first removal fails. The service must show itself as
    // disconnected at once all the same, and put up a notice until a retry succeeds.
    rig.keyring.failRemoves(1);
    service->disconnectAccount();
    EXPECT_EQ(service->state(), GitHubState::disconnected());
    EXPECT_TRUE(service->counts().isEmpty());
    EXPECT_FALSE(service->lastFetched());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service->keyringNotice().isEmpty(); }, 2000));
    EXPECT_EQ(rig.startGitHub()->state(), GitHubState::disconnected()) << "not read back while the removal is owed";
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return rig.keyring.items(GitHubService::tokenItem).isEmpty() && rig.keyring.items(GitHubService::loginItem).isEmpty();
    }, 3000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->keyringNotice().isEmpty(); }, 2000));
    service->refreshIfStale();
    QTest::qWait(50);
    // The one fetch is from before disconnecting; a stale check without an account sends nothing.
    EXPECT_EQ(rig.calendarFetches(), 1);
}

TEST(GitHubService, AScratchVaultDoesNotLoadTheStoredConnection)
{
    GitHubRig rig;
    rig.plantGitHub(rig.issued(0));
    // Set after planting and before starting, so the keyring does hold a token and the service has
    // to leave it alone, neither loading nor deleting it.
    rig.scratch = true;
    auto service = rig.startGitHub();
    EXPECT_EQ(service->state(), GitHubState::disconnected());
    EXPECT_EQ(rig.keyring.items(GitHubService::tokenItem).size(), 1);
}

} // namespace
