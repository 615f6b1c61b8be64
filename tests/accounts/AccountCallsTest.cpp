/*
 * Runs the account service through sign-in, sign-out, rename, deletion and dead sessions, with a
 * rig standing in for the server, the browser and the keyring. Each test builds its own rig and
 * starts the service from it; starting a second service on the same rig plays the next launch of
 * the app. What the service changes in memory is mostly checked at once, while requests and
 * keyring writes finish later and are polled with a time limit. The last test also swaps the
 * process-wide Qt message handler and must put it back.
 */
#include "AccountRig.h"

#include "accounts/AccountService.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace corvantis;
using corvantis::test::ServiceRig;
using corvantis::test::awaitCall;
using corvantis::test::FakeFault;

namespace {

// Rename and deletion share this path, so faults and recorded requests are told apart by method,
// PATCH or DELETE.
const QString kMe = QStringLiteral("/v1/me");

TEST(AccountCalls, SignOutTellsTheServiceAndForgetsTheAccountHere)
{
    ServiceRig rig;
    auto service = rig.startAccounts();
    rig.signInWithGoogle(*service);
    // Copied before signing out: the service forgets the account, but its id and token are still
    // needed for the comparisons below.
    const Account a = *service->account();
    QSignalSpy forgetting(service.get(), &AccountService::forgettingAccount);
    QSignalSpy sessions(service.get(), &SessionSource::sessionChanged);

    service->signOut();
    // Signing out takes effect here without waiting for the server; the request and the keyring
    // removal follow later and are polled for.
    EXPECT_FALSE(service->signedIn());
    EXPECT_EQ(sessions.count(), 1);
    ASSERT_EQ(forgetting.count(), 1);
    EXPECT_EQ(forgetting.first().first().toString(), a.userId);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.accounts.signedOutTokens() == QStringList{a.token}; }, 3000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.stored().isEmpty(); }, 2000));
    EXPECT_TRUE(service->lastError().isEmpty());

    // A fresh service on the same rig finds no stored session, so the sign-out outlives a restart.
    EXPECT_FALSE(rig.startAccounts()->signedIn());

    // Signed out already: nothing is sent, the keyring is cleared anyway.
    rig.service.clearRequests();
    rig.keyring.plant(AccountService::sessionItem, a.toJson());
    service->signOut();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.stored().isEmpty(); }, 2000));
    // This can only hold because the requests recorded during the earlier sign-in and sign-out
    // were cleared first.
    EXPECT_TRUE(rig.service.requests().isEmpty());
}

// A server that answers 500 does not undo the local sign-out. The person is told instead, because
// the old token stays valid on the server.
TEST(AccountCalls, AFailedSignOutRequestIsReported)
{
    ServiceRig rig;
    auto service = rig.startAccounts();
    rig.signInWithApple(*service);
    rig.service.setFault("POST", QStringLiteral("/v1/auth/signout"), FakeFault::failWith(500));
    service->signOut();
    EXPECT_FALSE(service->signedIn()) << "signed out here at once";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service->lastError().isEmpty(); }, 3000));
    EXPECT_EQ(service->lastError(),
              QStringLiteral("couldn't end the session on the server \u2014 it stays open there until it expires"));
}

TEST(AccountCalls, ASessionReplacedByANewSignInIsSignedOutOnTheService)
{
    ServiceRig rig;
    auto service = rig.startAccounts();
    rig.signInWithApple(*service);
    const Account apple = *service->account();
    QSignalSpy forgetting(service.get(), &AccountService::forgettingAccount);
    rig.signInWithGoogle(*service);
    ASSERT_EQ(service->account()->userId, QStringLiteral("g-ada"));
    // The token sent must be the replaced one. Sending the current token would end the session
    // that was just opened.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.accounts.signedOutTokens() == QStringList{apple.token}; }, 3000));
    // The other user's sync agreements go with their session.
    ASSERT_EQ(forgetting.count(), 1);
    EXPECT_EQ(forgetting.first().first().toString(), apple.userId);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.stored().size() == 1; }, 2000));
    // The keyring must end up holding the new account; a leftover of the old one would bring the
    // wrong person back at the next start.
    EXPECT_EQ(Account::fromJson(rig.stored().first().data), service->account());
}

TEST(AccountCalls, ADeadSessionIsForgottenOnlyForTheTokenItsRequestCarried)
{
    ServiceRig rig;
    auto service = rig.startAccounts();
    rig.signInWithGoogle(*service);
    const Account a = *service->account();
    QSignalSpy forgetting(service.get(), &AccountService::forgettingAccount);

    // A late answer to a request sent with an earlier token says nothing about the current
    // session, and an empty token matches no session either. Both reports must change nothing.
    service->reportDeadSession(QStringLiteral("some-older-token"));
    service->reportDeadSession(QString());
    EXPECT_TRUE(service->signedIn());
    EXPECT_EQ(forgetting.count(), 0);

    service->reportDeadSession(a.token);
    EXPECT_FALSE(service->signedIn());
    ASSERT_EQ(forgetting.count(), 1);
    EXPECT_EQ(forgetting.first().first().toString(), a.userId);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.stored().isEmpty(); }, 2000));
    // No sign-out request is sent for a session the server has already dropped.
    EXPECT_TRUE(rig.service.requests("POST", QStringLiteral("/v1/auth/signout")).isEmpty());
}

TEST(AccountCalls, RenameSavesTheNameOrSaysWhyNot)
{
    ServiceRig rig;
    auto service = rig.startAccounts();
    // With nobody signed in, the callback still gets its answer, false, and no request leaves the
    // app.
    EXPECT_FALSE(awaitCall([&](auto done) { service->updateName(QStringLiteral("x"), done); }));
    EXPECT_TRUE(rig.service.requests().isEmpty());

    rig.signInWithApple(*service);
    QSignalSpy busy(service.get(), &AccountService::busyChanged);
    EXPECT_TRUE(awaitCall([&](auto done) { service->updateName(QStringLiteral("  Ada L "), done); }));
    // Two changes for one call: busy goes on when the rename starts and off when it ends.
    EXPECT_EQ(busy.count(), 2);
    // The name is kept exactly as typed, outer spaces included, both here and on the server.
    EXPECT_EQ(service->account()->name, QStringLiteral("  Ada L "));
    EXPECT_FALSE(service->account()->email);
    EXPECT_EQ(rig.accounts.nameOf(QStringLiteral("a-ada")), QStringLiteral("  Ada L "));
    const auto patch = rig.service.requests("PATCH", kMe).first();
    EXPECT_EQ(patch.header("Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(patch.header("Authorization"), "Bearer " + service->account()->token.toUtf8());
    // Sign-in has already stored one item, so the count alone could be satisfied before the rename
    // is saved. Comparing the whole account waits for the new name.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return rig.stored().size() == 1 && Account::fromJson(rig.stored().first().data) == service->account();
    }, 2000));

    rig.service.setFault("PATCH", kMe, FakeFault::failWith(500, 1));
    EXPECT_FALSE(awaitCall([&](auto done) { service->updateName(QStringLiteral("B"), done); }));
    EXPECT_EQ(service->lastError(), QStringLiteral("couldn't save the name \u2014 you can set it later in Settings"));
    // A refused rename leaves the old name in place; the new one is taken over only on success.
    EXPECT_EQ(service->account()->name, QStringLiteral("  Ada L "));

    // Qt tries a request again once when a kept-alive connection drops, so every try drops.
    rig.service.setFault("PATCH", kMe, FakeFault::dropped());
    EXPECT_FALSE(awaitCall([&](auto done) { service->updateName(QStringLiteral("B"), done); }));
    EXPECT_EQ(service->lastError(), QStringLiteral("couldn't reach the server"));
    rig.service.clearFaults();

    // Unlike the 500 and the dropped connection above, a revoked token ends the session, so this
    // has to be the last step of the test.
    rig.service.revokeToken(service->account()->token);
    EXPECT_FALSE(awaitCall([&](auto done) { service->updateName(QStringLiteral("B"), done); }));
    EXPECT_EQ(service->lastError(), QStringLiteral("session expired \u2014 sign in again"));
    EXPECT_FALSE(service->signedIn());
    // The busy state must also be cleared on the path where the failed call signs the account out.
    EXPECT_FALSE(service->busy());
}

TEST(AccountCalls, DeletionCountsOnlyNoContentOrGoneAsDone)
{
    struct Case {
        // No status means no fault is set and the rig's own answer is used; failure messages print
        // that case as 204.
        std::optional<int> status;
        bool deleted;
        QString shown;
    };
    // 410 counts as deleted because the account is already gone, while a plain 200 does not
    // confirm a deletion. After 401 the account stays signed in here, though the message asks for
    // a new sign-in.
    const Case cases[] = {
        {std::nullopt, true, QString()},
        {410, true, QString()},
        {200, false, QStringLiteral("couldn't delete the account \u2014 try again")},
        {500, false, QStringLiteral("couldn't delete the account \u2014 try again")},
        {401, false, QStringLiteral("session expired \u2014 sign in again, then delete")},
    };
    for (const Case& c : cases) {
        // A new rig for each case keeps the fault and the signed-in account of one case out of the
        // next.
        ServiceRig rig;
        auto service = rig.startAccounts();
        rig.signInWithGoogle(*service);
        if (c.status)
            rig.service.setFault("DELETE", kMe, FakeFault::failWith(*c.status));
        EXPECT_EQ(awaitCall([&](auto done) { service->deleteAccount(done); }), c.deleted) << c.status.value_or(204);
        EXPECT_EQ(service->signedIn(), !c.deleted);
        EXPECT_EQ(service->lastError(), c.shown);
        EXPECT_FALSE(service->busy());
    }
    ServiceRig rig;
    auto service = rig.startAccounts();
    EXPECT_FALSE(awaitCall([&](auto done) { service->deleteAccount(done); }));
    EXPECT_TRUE(rig.service.requests().isEmpty());
}

// Answers that arrive after another account signed in speak only for the account their
// request carried.
TEST(AccountCalls, LateAnswersNeverSignOutTheNextAccount)
{
    ServiceRig rig;
    auto service = rig.startAccounts();
    rig.signInWithApple(*service);
    const Account a = *service->account();

    // A's deletion is under way while B's sign-in (started before it) completes.
    service->signInWithGoogle();
    // The sign-in page is only opened here. Visiting it later completes B's sign-in at a moment
    // the test chooses.
    const QUrl googlePage = rig.browser.opened.last();
    // The second of delay holds back the deletion's answer, leaving time for B to sign in before
    // it arrives.
    rig.service.setFault("DELETE", kMe, FakeFault::delayed(1000));
    std::optional<bool> deleted;
    service->deleteAccount([&](bool ok) { deleted = ok; });
    EXPECT_EQ(rig.browser.visit(googlePage), 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->account() && service->account()->userId == u"g-ada"; }, 3000));
    const Account b = *service->account();

    // Watched only from here on, since B's sign-in replaces A's session and that already announces
    // A as forgotten.
    QSignalSpy forgetting(service.get(), &AccountService::forgettingAccount);
    ASSERT_TRUE(QTest::qWaitFor([&] { return deleted.has_value(); }, 3000));
    // The caller still learns that A's deletion succeeded, although A is no longer the signed-in
    // account.
    EXPECT_TRUE(*deleted);
    EXPECT_EQ(service->account(), b) << "B stays signed in";
    for (const auto& args : forgetting)
        EXPECT_NE(args.first().toString(), b.userId) << "B's sync agreements are kept";
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.stored().size() == 1; }, 2000));
    EXPECT_EQ(Account::fromJson(rig.stored().first().data), b);

}

TEST(AccountCalls, ARenameAnsweredAfterAnotherSignInChangesNothing)
{
    // A's rename is answered only after B signed in: taken (200) it must not bring A back;
    // refused (410 for A's token) it must not sign B out.
    for (const bool refused : {false, true}) {
        // Names the round in failure messages, as both rounds run the same checks.
        SCOPED_TRACE(refused ? "refused" : "taken");
        ServiceRig rig;
        auto service = rig.startAccounts();
        rig.signInWithApple(*service);
        const Account a = *service->account();
        service->signInWithGoogle();
        const QUrl googlePage = rig.browser.opened.last();
        if (refused)
            rig.service.revokeToken(a.token);
        rig.service.setFault("PATCH", kMe, FakeFault::delayed(1000));
        std::optional<bool> renamed;
        service->updateName(QStringLiteral("Ann"), [&](bool ok) { renamed = ok; });
        EXPECT_EQ(rig.browser.visit(googlePage), 200);
        ASSERT_TRUE(QTest::qWaitFor([&] { return service->account() && service->account()->userId == u"g-ada"; }, 3000));
        const Account b = *service->account();
        ASSERT_TRUE(QTest::qWaitFor([&] { return renamed.has_value(); }, 3000));
        // The answer is false in both rounds. Even a rename the server accepted counts as failed
        // once its account is no longer the current one.
        EXPECT_FALSE(*renamed);
        EXPECT_EQ(service->account(), b);
        EXPECT_TRUE(service->lastError().isEmpty());
        // Gives a mistaken late save of A time to reach the keyring; checked at once, the item
        // could still look right.
        QTest::qWait(50);
        ASSERT_EQ(rig.stored().size(), 1);
        EXPECT_EQ(Account::fromJson(rig.stored().first().data), b);
    }
}

TEST(AccountCalls, AScratchVaultKeepsItsOwnSessionItem)
{
    ServiceRig rig;
    auto own = rig.startAccounts();
    rig.signInWithGoogle(*own);
    const Account mine = *own->account();
    // Ends the first service without signing out, so its session stays in the keyring for the
    // checks at the end.
    own.reset();

    rig.scratch = true;
    auto scratch = rig.startAccounts();
    EXPECT_FALSE(scratch->signedIn()) << "the person's own session is not read";
    rig.signInWithApple(*scratch);
    ASSERT_TRUE(scratch->signedIn());
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.stored(AccountService::scratchSessionItem).size() == 1; }, 2000));
    scratch->signOut();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.stored(AccountService::scratchSessionItem).isEmpty(); }, 2000));
    // Without a name, the rig still looks up the person's ordinary item, which neither the scratch
    // sign-in nor its sign-out may touch.
    ASSERT_EQ(rig.stored().size(), 1);
    EXPECT_EQ(Account::fromJson(rig.stored().first().data), mine) << "untouched by the scratch vault";

    rig.scratch = false;
    EXPECT_EQ(rig.startAccounts()->account(), mine);
}

TEST(AccountCalls, AKeyringThatWontLetGoIsReportedRetriedAndNotReadBack)
{
    ServiceRig rig;
    auto service = rig.startAccounts();
    rig.signInWithGoogle(*service);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.stored().size() == 1; }, 10000));
    rig.keyring.failRemoves(-1);
    service->signOut();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service->lastError().isEmpty(); }, 10000));
    EXPECT_EQ(service->lastError(), QStringLiteral("couldn't remove the saved session from the keyring \u2014 retrying"));
    // The session is really still stored, so the restart below has something it could wrongly read
    // back.
    EXPECT_EQ(rig.stored().size(), 1);

    // The screen said signed out, so the next start is signed out too.
    auto restarted = rig.startAccounts();
    EXPECT_FALSE(restarted->signedIn());

    rig.keyring.failRemoves(0);
    // Nobody calls signOut() again: once removal works, the pending retry has to clear the item by
    // itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.stored().isEmpty(); }, 10000));
    // The message speaks of a retry under way, so it must go away when the retry succeeds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->lastError().isEmpty(); }, 10000));
}

TEST(AccountCalls, WithoutAKeyringTheAccountLastsOnlyThisRunAndThePersonIsTold)
{
    ServiceRig rig;
    // Planted before the keyring becomes unavailable: being signed out below then comes from the
    // keyring being out of reach, not from an empty one.
    rig.keyring.plant(AccountService::sessionItem,
                      Account{QStringLiteral("t"), QStringLiteral("u"), std::nullopt, std::nullopt}.toJson());
    rig.keyring.setUnavailable(true);
    auto service = rig.startAccounts();
    EXPECT_FALSE(service->signedIn());
    EXPECT_EQ(service->lastError(), QStringLiteral("no keyring is running \u2014 sign-in can't be kept between starts"));

    rig.signInWithApple(*service);
    EXPECT_TRUE(service->signedIn());
    // Signing in works without a keyring, but the warning must be showing afterwards too, as this
    // session will not be kept.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service->lastError().isEmpty(); }, 2000));
    EXPECT_EQ(service->lastError(), QStringLiteral("no keyring is running \u2014 sign-in can't be kept between starts"));
}

TEST(AccountCalls, AStoredItemThatDoesNotReadIsNoAccount)
{
    // One item is well-formed JSON holding just a token and a user id, the other is no JSON at
    // all. Neither may yield a half-filled account.
    for (const QByteArray& stored : {QByteArray(R"({"token":"t","user_id":"u"})"), QByteArray("not json")}) {
        ServiceRig rig;
        rig.keyring.plant(AccountService::sessionItem, stored);
        auto service = rig.startAccounts();
        EXPECT_FALSE(service->signedIn()) << stored.constData();
        // Reading must not delete what it cannot understand.
        EXPECT_EQ(rig.stored().size(), 1) << "left until the next save or clear";
    }
}

} // namespace

namespace {

// Qt takes a plain function as message handler, which cannot capture a local list, so handler and
// test share this one.
QStringList& capturedLog()
{
    static QStringList lines;
    return lines;
}

void captureLog(QtMsgType, const QMessageLogContext&, const QString& message)
{
    capturedLog().append(message);
}

// Qt's error texts quote request addresses, and callbacks carry sessions; neither is ever
// written to the log.
TEST(AccountCalls, NothingLoggedCarriesAnAddressOrASecret)
{
    ServiceRig rig;
    capturedLog().clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureLog);
    {
        // The inner scope destroys the service while the capturing handler is still installed, so
        // anything logged during its shutdown is collected for the address checks below.
        auto service = rig.startAccounts();
        rig.signInWithGoogle(*service);
        const QString token = service->account()->token;
        rig.service.setFault("POST", QStringLiteral("/google/token"), FakeFault::dropped());
        rig.signInWithGoogle(*service);
        rig.service.clearFaults();
        service->signInWithApple();
        // The real state value is read from the opened page, so the second callback below carries
        // the matching state and the first a wrong one. Both bring a token that must stay out of
        // the log.
        const QString state = QUrlQuery(rig.browser.opened.last()).queryItemValue(QStringLiteral("state"));
        service->handleCallback(QStringLiteral("corvantis://auth#token=leak&user_id=u&state=wrong"));
        service->handleCallback(QStringLiteral("corvantis://auth#token=leak2&user_id=u&state=") + state);
        rig.service.setFault("", QString(), FakeFault::dropped());
        awaitCall([&](auto done) { service->updateName(QStringLiteral("N"), done); });
        awaitCall([&](auto done) { service->deleteAccount(done); });
        service->signOut();
        // Lets failures that arrive late be logged before the lines are searched.
        QTest::qWait(200);
        // Searching for "leak" also finds "leak2", so one entry covers the tokens of both
        // callbacks.
        for (const QString& secret : {token, QStringLiteral("leak"), state})
            for (const QString& line : capturedLog())
                EXPECT_FALSE(line.contains(secret)) << qPrintable(line);
    }
    qInstallMessageHandler(previous);
    // With an empty log the loops would pass without having checked a single line.
    EXPECT_FALSE(capturedLog().isEmpty()) << "the failures above were logged";
    const QString host = QStringLiteral("127.0.0.1");
    for (const QString& line : capturedLog()) {
        EXPECT_FALSE(line.contains(host)) << qPrintable(line);
        // The port is searched for separately, because a line could give away the address without
        // naming the host.
        EXPECT_FALSE(line.contains(QString::number(rig.service.port()))) << qPrintable(line);
    }
}

} // namespace
