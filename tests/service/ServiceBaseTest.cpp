/*
 * Checks where a service address may point, how request paths are built from it, and when a
 * session is dropped. The address tests call static functions on plain values, while the redirect
 * test sends a real request through QNetworkAccessManager to one local fake server and has a
 * second one stand by as the redirect's target. The session test needs no network: it reports dead
 * tokens to a source and counts the change signals.
 */
#include "service/ServiceBase.h"
#include "service/ServiceRequest.h"
#include "service/SessionSource.h"

#include "fakeservice/FakeService.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace corvantis;

namespace {

TEST(ServiceBase, OnlyHttpsOrLoopbackMayCarryTheToken)
{
    struct Case {
        const char* url;
        bool ok;
    };
    const Case cases[] = {
        {"https://api.example.com", true},
        {"https://api.example.com/base/", true},
        {"http://127.0.0.1:8080", true},
        {"http://[::1]:9000", true},
        {"http://localhost:1234", true},
        {"http://api.example.com", false},
        {"http://10.0.0.1", false},
        {"ftp://api.example.com", false},
        {"api.example.com", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ServiceBase::isAcceptable(QUrl(QString::fromLatin1(c.url))), c.ok) << c.url;
}

TEST(ServiceBase, EverySegmentStaysOneSegment)
{
    const QUrl base(QStringLiteral("https://api.example.com"));
    EXPECT_EQ(ServiceBase::join(base, {QStringLiteral("v1"), QStringLiteral("calls"), QStringLiteral("abc")}).toString(),
              QStringLiteral("https://api.example.com/v1/calls/abc"));
    // A trailing slash on the base must not double the slash before the first segment.
    EXPECT_EQ(ServiceBase::join(QUrl(QStringLiteral("https://api.example.com/")), {QStringLiteral("v1"), QStringLiteral("me")}),
              ServiceBase::join(base, {QStringLiteral("v1"), QStringLiteral("me")}));
    // The slashes inside the last segment become %2F, so the dots cannot climb from peers to
    // /v1/me. FullyEncoded keeps the escapes visible in the compared string.
    EXPECT_EQ(ServiceBase::join(base, {QStringLiteral("v1"), QStringLiteral("peers"), QStringLiteral("../../v1/me")})
                  .toString(QUrl::FullyEncoded),
              QStringLiteral("https://api.example.com/v1/peers/..%2F..%2Fv1%2Fme"));
    EXPECT_EQ(ServiceBase::join(base, {QStringLiteral("v1"), QStringLiteral("a?b#c%d e")}).toString(QUrl::FullyEncoded),
              QStringLiteral("https://api.example.com/v1/a%3Fb%23c%25d%20e"));
    EXPECT_EQ(ServiceBase::join(QUrl(QStringLiteral("https://h/base/")), {QStringLiteral("v1")}).path(),
              QStringLiteral("/base/v1"));
}

TEST(ServiceRequest, ARedirectIsAnAnswerNotAJourney)
{
    test::FakeService service;
    ASSERT_TRUE(service.start());
    service.addUser(QStringLiteral("ada"), QStringLiteral("secret"));
    service.route("GET", QStringLiteral("/v1/me"), [](const test::FakeRequest&, const test::FakeService::Args&) {
        return test::FakeReply::json(QJsonObject{});
    });
    test::FakeService elsewhere;
    ASSERT_TRUE(elsewhere.start());
    // The fault takes precedence over the route set above, so the answer is a 307 instead of the
    // empty JSON object.
    service.setFault("GET", QStringLiteral("/v1/me"),
                     test::FakeFault::redirectTo(elsewhere.baseUrl().toString().toUtf8() + "/steal"));

    QNetworkAccessManager nam;
    QNetworkReply* reply = nam.get(ServiceRequest::make(
        ServiceBase::join(service.baseUrl(), {QStringLiteral("v1"), QStringLiteral("me")}), QStringLiteral("secret"), 3000));
    // The reply finishes from the event loop, so connecting after get() still catches the signal.
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 307);
    EXPECT_TRUE(elsewhere.requests().isEmpty()) << "the token never reaches the redirect's target";
    ASSERT_EQ(service.requests().size(), 1);
    EXPECT_EQ(service.requests().first().header("Authorization"), QByteArray("Bearer secret"));
    reply->deleteLater();
}

TEST(SessionSource, ADeadSessionIsForgottenOnlyForItsOwnToken)
{
    FixedSessionSource source;
    QSignalSpy changed(&source, &SessionSource::sessionChanged);
    source.setSession(ServiceSession{QStringLiteral("b"), QStringLiteral("token-b")});
    source.reportDeadSession(QStringLiteral("token-a"));
    ASSERT_TRUE(source.session().has_value());
    source.reportDeadSession(QStringLiteral("token-b"));
    EXPECT_FALSE(source.session().has_value());
    // One signal for setting the session and one for the matching token; the report for token-a
    // must add none.
    EXPECT_EQ(changed.count(), 2);
}

} // namespace
