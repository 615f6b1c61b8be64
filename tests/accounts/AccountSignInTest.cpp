/*
 * Drives AccountService through Google and Apple sign-in against a ServiceRig, whose browser
 * records the URLs it is sent to and whose service records requests. A test either lets the rig
 * finish the sign-in or takes the state and port from the opened URL and sends an answer of its
 * own. Apple answers come in through handleCallback as a corvantis: URL, Google answers over HTTP
 * on a loopback listener. Google sign-ins finish asynchronously, so tests that answer by hand wait
 * in an event loop before they look at the result. Each test builds its own rig, so no account or
 * fault carries over from another test.
 */
#include "AccountRig.h"

#include "accounts/AccountService.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpSocket>
#include <gtest/gtest.h>

using namespace corvantis;
using corvantis::test::ServiceRig;
using corvantis::test::FakeReply;

namespace {

// A raw GET on the app's loopback listener; answers the status line's code, 0 for none. The
// listener lives on this thread, so the answer is awaited in an event loop.
int probe(quint16 port, const QByteArray& target)
{
    QTcpSocket socket;
    QByteArray answer;
    QEventLoop loop;
    // The request is sent from the connected signal, and all handlers are in place before
    // connectToHost, so no signal can be missed.
    QObject::connect(&socket, &QTcpSocket::connected, [&] {
        socket.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    });
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { answer += socket.readAll(); });
    // The loop has three ways out: the peer closes, the socket fails (a refused connection, for
    // one), or three seconds pass. Without the timer a listener that never closes the connection
    // would hang the test.
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);
    socket.connectToHost(QHostAddress::LocalHost, port);
    loop.exec();
    // Picks up bytes still buffered when the loop was told to quit.
    answer += socket.readAll();
    // "HTTP/1.1 404 Not Found" splits into four parts and the second gives 404. With an empty
    // answer indexOf returns -1, left gives an empty array and split a single part, so the result
    // is 0.
    const QList<QByteArray> status = answer.left(answer.indexOf("\r\n")).split(' ');
    return status.size() > 1 ? status.at(1).toInt() : 0;
}

// The redirect address is a URL inside a query value, so it has to be fully decoded before it is
// parsed: %3A5000 must become :5000 for QUrl to see a port.
quint16 loopbackPort(const QUrl& authorizeUrl)
{
    return static_cast<quint16>(QUrl(QUrlQuery(authorizeUrl).queryItemValue(QStringLiteral("redirect_uri"),
                                                                            QUrl::FullyDecoded)).port());
}

TEST(AccountSignIn, GoogleSignsInThroughTheBrowserAndTheSessionSurvivesARestart)
{
    ServiceRig rig;
    auto service = rig.startAccounts();
    // Attached before the sign-in starts, so the count of one below covers the whole flow.
    QSignalSpy sessions(service.get(), &SessionSource::sessionChanged);
    EXPECT_FALSE(service->signedIn());
    rig.signInWithGoogle(*service);

    ASSERT_TRUE(service->signedIn()) << qPrintable(service->lastError());
    // A copy: the service holding it is gone by the restart below.
    const Account a = *service->account();
    EXPECT_EQ(a.userId, QStringLiteral("g-ada"));
    EXPECT_EQ(a.token, rig.accounts.lastToken());
    EXPECT_EQ(a.email, QStringLiteral("ada@example.com"));
    EXPECT_EQ(a.name, QStringLiteral("Ada"));
    EXPECT_TRUE(service->lastError().isEmpty());
    EXPECT_EQ(sessions.count(), 1);
    EXPECT_EQ(service->session(), (ServiceSession{a.userId, a.token}));

    // The browser was sent to Google with a PKCE challenge and a state; the ID token went to
    // the service without any bearer token.
    const QUrlQuery authorize(rig.browser.opened.first());
    EXPECT_EQ(authorize.queryItemValue(QStringLiteral("state")).size(), 43);
    EXPECT_EQ(authorize.queryItemValue(QStringLiteral("code_challenge")), rig.accounts.lastChallenge());
    const auto exchanges = rig.service.requests("POST", QStringLiteral("/v1/auth/google"));
    // Fatal on purpose, because first() below must not be called on an empty list.
    ASSERT_EQ(exchanges.size(), 1);
    EXPECT_TRUE(exchanges.first().header("Authorization").isEmpty());
    EXPECT_TRUE(exchanges.first().json().object().value(QStringLiteral("id_token")).isString());

    ASSERT_EQ(rig.stored().size(), 1);
    EXPECT_EQ(Account::fromJson(rig.stored().first().data), a);

    // The first service is destroyed before the second starts, so the account can only come back
    // from what was stored.
    service.reset();
    auto restarted = rig.startAccounts();
    ASSERT_TRUE(restarted->signedIn());
    EXPECT_EQ(*restarted->account(), a);
}

TEST(AccountSignIn, AppleSignsInThroughTheServiceCallback)
{
    ServiceRig rig;
    auto service = rig.startAccounts();
    // This Apple sign-in delivers neither e-mail nor name, and both must stay absent rather than
    // become empty strings.
    rig.signInWithApple(*service);
    ASSERT_TRUE(service->signedIn()) << qPrintable(service->lastError());
    EXPECT_EQ(service->account()->userId, QStringLiteral("a-ada"));
    EXPECT_FALSE(service->account()->email);
    EXPECT_FALSE(service->account()->name);
    EXPECT_FALSE(service->busy());
    // Without e-mail and name the stored record has only the two keys.
    ASSERT_EQ(rig.stored().size(), 1);
    // keys() returns the names sorted, so the comparison doesn't depend on the order in which they
    // were written.
    EXPECT_EQ(QJsonDocument::fromJson(rig.stored().first().data).object().keys(), (QStringList{"token", "userID"}));

    const QUrlQuery authorize(rig.browser.opened.first());
    EXPECT_EQ(authorize.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded),
              rig.accounts.url(QStringLiteral("/v1/auth/apple/callback")));
    EXPECT_EQ(authorize.queryItemValue(QStringLiteral("client_id")), QStringLiteral("app.corvantis.test"));

    // The first service stays alive here, so its account can be compared directly with the one the
    // second service loads.
    auto restarted = rig.startAccounts();
    EXPECT_EQ(restarted->account(), service->account());
}

// Four forgeries are tried: a wrong state with a message, no state at all, a state cut to 42
// characters, and the right state in a URL whose padding alone fills maxCallbackLength. The last
// shows that an overlong callback is refused even when its state matches.
TEST(AccountSignIn, OnlyTheAppleCallbackWithThisSignInsStateIsAnswer)
{
    ServiceRig rig;
    auto service = rig.startAccounts();
    // No sign-in waiting: dropped.
    EXPECT_FALSE(service->handleCallback(QStringLiteral("corvantis://auth#token=t&user_id=u&state=S")));
    EXPECT_FALSE(service->signedIn());

    service->signInWithApple();
    const QString state = QUrlQuery(rig.browser.opened.first()).queryItemValue(QStringLiteral("state"));
    // Any web page can open a "corvantis:" URL. Without our state it neither ends the
    // sign-in nor puts its text on screen.
    const QString forged[] = {
        QStringLiteral("corvantis://auth#error=Your%20account%20is%20locked.%20Call%20+1-555&state=wrong"),
        QStringLiteral("corvantis://auth#error=user_cancelled_authorize"),
        QStringLiteral("corvantis://auth#token=evil&user_id=evil&state=") + state.left(42),
        QStringLiteral("corvantis://auth#token=t&user_id=u&state=") + state + QStringLiteral("&pad=")
            + QString(AccountService::maxCallbackLength, u'x'),
    };
    // After each forgery the sign-in must still be waiting, with no error and no account. If one
    // of them ended it, the real answer after the loop would find nothing to complete.
    for (const QString& url : forged) {
        EXPECT_FALSE(service->handleCallback(url)) << qPrintable(url.left(80));
        EXPECT_TRUE(service->busy());
        EXPECT_TRUE(service->lastError().isEmpty());
        EXPECT_FALSE(service->signedIn());
    }
    // The real answer still gets through.
    EXPECT_TRUE(service->handleCallback(rig.browser.postToAppleCallback(rig.browser.opened.first())));
    EXPECT_TRUE(service->signedIn());
}

TEST(AccountSignIn, AppleErrorsShowOnlyAShortPlainCode)
{
    struct Case {
        const char* error;
        QString shown;
    };
    // A cancel by the user is not a failure, so it shows nothing. A bare code such as
    // invalid_request is appended to the message, while text with spaces or markup is dropped and
    // leaves only the general part.
    const Case cases[] = {
        {"user_cancelled_authorize", QString()},
        {"invalid_request", QStringLiteral("apple sign-in failed: invalid_request")},
        {"Your account is locked. Call +1-555-0100", QStringLiteral("apple sign-in failed")},
        {"<b>click here</b>", QStringLiteral("apple sign-in failed")},
    };
    for (const Case& c : cases) {
        // A new rig for each case, so the expected message can't be left over from the case
        // before.
        ServiceRig rig;
        rig.accounts.setAppleError(QString::fromUtf8(c.error));
        auto service = rig.startAccounts();
        rig.signInWithApple(*service);
        EXPECT_FALSE(service->signedIn());
        EXPECT_FALSE(service->busy());
        EXPECT_EQ(service->lastError(), c.shown) << c.error;
    }
}

// The state is right in these cases, so handleCallback returns true: the callback was the answer
// to this sign-in, though its contents are refused. A wrong state returns false and reports
// nothing.
TEST(AccountSignIn, AnAppleCallbackWithoutTokenOrUserIdIsInvalid)
{
    ServiceRig rig;
    auto service = rig.startAccounts();
    // The items cover an empty token, a missing token, a missing user id, a user id with a bar
    // (%7C), and bytes that are not UTF-8: %FF can't occur in it, and %C3 lacks its second byte.
    for (const char* items : {"token=&user_id=u", "user_id=u", "token=t", "token=t&user_id=a%7Cb", "token=t%FF&user_id=u",
                              "token=t&user_id=u%C3"}) {
        service->signInWithApple();
        // last() rather than first(), because every round opens another URL and the callback must
        // carry the newest state.
        const QString state = QUrlQuery(rig.browser.opened.last()).queryItemValue(QStringLiteral("state"));
        EXPECT_TRUE(service->handleCallback(QStringLiteral("corvantis://auth#") + QString::fromLatin1(items)
                                            + QStringLiteral("&state=") + state));
        EXPECT_EQ(service->lastError(), QStringLiteral("apple sign-in response was invalid")) << items;
        EXPECT_FALSE(service->signedIn());
    }
}

// A name or email whose bytes are no UTF-8 is left out of the account, never kept with stand-ins.
TEST(AccountSignIn, AnAppleNameOrEmailThatIsNoTextIsLeftOut)
{
    ServiceRig rig;
    auto service = rig.startAccounts();
    service->signInWithApple();
    const QString state = QUrlQuery(rig.browser.opened.last()).queryItemValue(QStringLiteral("state"));
    // %E9 is a letter in Latin-1 but an unfinished sequence in UTF-8, and %FF is not valid there
    // at all. Token and user id are sound, so the sign-in succeeds without the two optional
    // fields.
    EXPECT_TRUE(service->handleCallback(QStringLiteral("corvantis://auth#token=t&user_id=u&name=Jos%E9&email=a%FF%40b.c&state=")
                                        + state));
    ASSERT_TRUE(service->signedIn());
    EXPECT_EQ(service->account()->name, std::nullopt);
    EXPECT_EQ(service->account()->email, std::nullopt);
}

TEST(AccountSignIn, TheGoogleLoopbackAnswersOnlyItsOwnStateAndKeepsListening)
{
    ServiceRig rig;
    auto service = rig.startAccounts();
    service->signInWithGoogle();
    ASSERT_EQ(rig.browser.opened.size(), 1);
    const quint16 port = loopbackPort(rig.browser.opened.first());
    ASSERT_NE(port, 0);
    // Another path gets 404, while the root path without the right state gets 400, even when it
    // reports an error. None of these requests may end the sign-in or trigger a token exchange,
    // which the checks after them confirm.
    EXPECT_EQ(probe(port, "/favicon.ico"), 404);
    EXPECT_EQ(probe(port, "/?code=x"), 400);
    EXPECT_EQ(probe(port, "/?code=x&state=guess"), 400);
    EXPECT_EQ(probe(port, "/?error=access_denied"), 400);
    EXPECT_TRUE(service->busy());
    EXPECT_TRUE(service->lastError().isEmpty());
    EXPECT_TRUE(rig.service.requests("POST", QStringLiteral("/google/token")).isEmpty());

    EXPECT_EQ(rig.browser.visit(rig.browser.opened.first()), 200);
    // The 200 only shows that the listener accepted the answer. The token exchange follows
    // asynchronously, so the signed-in state has to be awaited.
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->signedIn(); }, 5000)) << qPrintable(service->lastError());
    // Once answered the listener is gone.
    EXPECT_EQ(probe(port, "/?code=x"), 0);
}

// A code whose bytes are no UTF-8 never reaches Google's token endpoint with stand-ins for them.
TEST(AccountSignIn, AGoogleCodeThatIsNoTextIsNoCode)
{
    ServiceRig rig;
    auto service = rig.startAccounts();
    service->signInWithGoogle();
    ASSERT_EQ(rig.browser.opened.size(), 1);
    const QUrl authorize = rig.browser.opened.first();
    // Taken in encoded form because probe writes its target into the request line as it is.
    const QByteArray state = QUrlQuery(authorize).queryItemValue(QStringLiteral("state"), QUrl::FullyEncoded).toLatin1();
    // The state matches, so the listener accepts the request with 200 and the sign-in ends. The
    // unreadable %FF makes the code count as absent, hence the error about no code instead of a
    // token request.
    EXPECT_EQ(probe(loopbackPort(authorize), "/?code=4%2F%FF0A&state=" + state), 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service->busy(); }, 5000));
    EXPECT_EQ(service->lastError(), QStringLiteral("google sign-in returned no code"));
    EXPECT_FALSE(service->signedIn());
    EXPECT_TRUE(rig.service.requests("POST", QStringLiteral("/google/token")).isEmpty());
}

// Each case breaks one step of the Google flow: the consent page, Google's token endpoint, or the
// service's own exchange. The message has to tell these steps apart.
TEST(AccountSignIn, GoogleFailuresLeaveTheAccountAndSayWhat)
{
    struct Case {
        const char* what;
        // Sets up the fault on the case's own rig, after the first account is in place.
        std::function<void(ServiceRig&)> arrange;
        // The exact lastError expected; an empty string means the failure is passed over in
        // silence, as when the user declines.
        QString shown;
    };
    const QString invalid = QStringLiteral("google sign-in response was invalid");
    const Case cases[] = {
        {"declined on google's page", [](ServiceRig& r) { r.accounts.setGoogleDeclines(true); }, QString()},
        {"token endpoint 400",
         [](ServiceRig& r) { r.service.setFault("POST", QStringLiteral("/google/token"), test::FakeFault::failWith(400)); },
         QStringLiteral("google token exchange failed")},
        {"token endpoint not json",
         [](ServiceRig& r) { r.service.setFault("POST", QStringLiteral("/google/token"), test::FakeFault::malformed()); },
         QStringLiteral("couldn't reach google")},
        {"token endpoint gone",
         [](ServiceRig& r) { r.service.setFault("POST", QStringLiteral("/google/token"), test::FakeFault::dropped()); },
         QStringLiteral("couldn't reach google")},
        {"service refuses",
         [](ServiceRig& r) { r.service.setFault("POST", QStringLiteral("/v1/auth/google"), test::FakeFault::failWith(401)); },
         QStringLiteral("sign-in rejected by the server")},
        {"service unreachable",
         [](ServiceRig& r) { r.service.setFault("POST", QStringLiteral("/v1/auth/google"), test::FakeFault::dropped()); },
         QStringLiteral("couldn't reach the server")},
        {"service redirects",
         [](ServiceRig& r) {
             // A redirect is reported like the 401 above, as a refusal and not as an unreachable
             // server.
             r.service.setFault("POST", QStringLiteral("/v1/auth/google"), test::FakeFault::redirectTo("http://127.0.0.1:9/"));
         },
         QStringLiteral("sign-in rejected by the server")},
        {"no user id",
         [](ServiceRig& r) { r.accounts.setGoogleExchangeReply(FakeReply::json(QJsonObject{{"token", "t"}})); },
         QStringLiteral("couldn't reach the server")},
        {"empty token",
         [](ServiceRig& r) {
             // A key that is present but empty gives a different message from a missing one: the
             // reply without user_id ends as "couldn't reach the server", the empty values as an
             // invalid response.
             r.accounts.setGoogleExchangeReply(FakeReply::json(QJsonObject{{"token", ""}, {"user_id", "u"}}));
         },
         invalid},
        {"empty user id",
         [](ServiceRig& r) {
             r.accounts.setGoogleExchangeReply(FakeReply::json(QJsonObject{{"token", "t"}, {"user_id", ""}}));
         },
         invalid},
        {"user id that runs into sync keys",
         [](ServiceRig& r) {
             // The bar is refused here just as it is in an Apple callback.
             r.accounts.setGoogleExchangeReply(FakeReply::json(QJsonObject{{"token", "t"}, {"user_id", "u|docs"}}));
         },
         invalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ServiceRig rig;
        auto service = rig.startAccounts();
        // Signing in with Apple first gives the failing Google attempt an account it could damage.
        rig.signInWithApple(*service);
        const std::optional<Account> before = service->account();
        // Without this check the comparison below would also pass with two empty optionals.
        ASSERT_TRUE(before);
        // Arranged only now, so the fault can't touch the Apple sign-in before it.
        c.arrange(rig);
        rig.signInWithGoogle(*service);
        EXPECT_EQ(service->lastError(), c.shown) << c.what;
        EXPECT_EQ(service->account(), before) << c.what;
        EXPECT_FALSE(service->busy()) << c.what;
        // Qt's own error texts quote the address; none of ours do.
        EXPECT_FALSE(service->lastError().contains(QStringLiteral("127.0.0.1"))) << c.what;
    }
}

TEST(AccountSignIn, ASignInInFlightCanBeCancelledOrRunsOutOfTime)
{
    ServiceRig rig;
    // Short, so the timeout in the second half comes quickly; the wait there allows 2000 ms for
    // it.
    rig.signInTimeLimitMs = 150;
    auto service = rig.startAccounts();

    service->signInWithGoogle();
    const quint16 port = loopbackPort(rig.browser.opened.last());
    EXPECT_EQ(service->signingIn(), AccountService::Provider::google);
    // One sign-in at a time.
    service->signInWithApple();
    // The Apple request was ignored while Google's was pending: still one opened URL. Cancelling
    // then leaves no error, since the user asked for it.
    EXPECT_EQ(rig.browser.opened.size(), 1);
    service->cancelSignIn();
    EXPECT_FALSE(service->busy());
    EXPECT_TRUE(service->lastError().isEmpty());
    EXPECT_EQ(probe(port, "/?code=x"), 0) << "the listener closes with the sign-in";

    service->signInWithApple();
    // Kept for the late answer below, which is refused even though its state belonged to a real
    // sign-in. Until then nothing answers, so only the time limit can end the wait.
    const QString state = QUrlQuery(rig.browser.opened.last()).queryItemValue(QStringLiteral("state"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service->busy(); }, 2000));
    EXPECT_EQ(service->lastError(), QStringLiteral("sign-in timed out \u2014 try again"));
    // A late answer to the sign-in that ran out is dropped.
    EXPECT_FALSE(service->handleCallback(QStringLiteral("corvantis://auth#token=t&user_id=u&state=") + state));
    EXPECT_FALSE(service->signedIn());
}

TEST(AccountSignIn, NoBrowserOrNoSetUpMeansNoSignIn)
{
    ServiceRig rig;
    rig.browser.refuse = true;
    auto service = rig.startAccounts();
    service->signInWithGoogle();
    EXPECT_EQ(service->lastError(), QStringLiteral("couldn't open the sign-in window"));
    EXPECT_FALSE(service->busy());

    // A copy of the rig's setup without client ids. The service is constructed directly because
    // startAccounts takes no setup.
    AccountSetup bare = rig.accountSetup();
    bare.endpoints.googleClientId.clear();
    bare.endpoints.appleClientId.clear();
    AccountService unconfigured(bare);
    unconfigured.signInWithGoogle();
    EXPECT_EQ(unconfigured.lastError(), QStringLiteral("google sign-in isn't set up in this build"));
    unconfigured.signInWithApple();
    EXPECT_EQ(unconfigured.lastError(), QStringLiteral("apple sign-in isn't set up in this build"));

    // A service address that is neither https nor this machine never gets a sign-in.
    AccountSetup plain = rig.accountSetup();
    plain.endpoints.service = QUrl(QStringLiteral("http://api.example.com"));
    // The browser would open a window again, so the failure below must come from the service
    // address and not from the browser.
    rig.browser.refuse = false;
    AccountService insecure(plain);
    insecure.signInWithApple();
    EXPECT_EQ(insecure.lastError(), QStringLiteral("couldn't open the sign-in window"));
    EXPECT_TRUE(rig.browser.opened.isEmpty());
}

} // namespace
