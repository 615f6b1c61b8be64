/*
 * Drives the fake HTTP service over real local connections, so routing, bearer checks, body
 * decoding and faults are seen as a client sees them. The fixture starts the service, registers
 * one user and adds two echoing routes; each test then sends blocking requests and compares the
 * answers, and some also look at the service's record of requests.
 */
#include "fakeservice/FakeService.h"

#include <QEventLoop>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <gtest/gtest.h>

#include <zlib.h>

using namespace corvantis::test;

namespace {

// The status stays 0 when no HTTP response arrived, because the missing attribute converts to 0;
// the error then tells what happened.
struct Answer {
    int status = 0;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
};

// One request through a real network stack, waited for with a time-out of its own.
Answer send(QNetworkAccessManager& nam, const QByteArray& method, const QUrl& url,
            const QByteArray& token = {}, const QByteArray& body = {},
            const QList<QPair<QByteArray, QByteArray>>& headers = {}, int timeoutMs = 3000)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    // A redirect must come back as its own status. If the network stack followed it, the 307 check
    // would see the outcome at the target instead.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // An empty token sends no Authorization header at all, which is how the tests make an
    // anonymous request.
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token);
    for (const auto& [k, v] : headers)
        request.setRawHeader(k, v);
    QNetworkReply* reply = nam.sendCustomRequest(request, method, body);
    QEventLoop loop;
    // The reply emits finished after failures and time-outs too, so the loop also ends for a
    // dropped connection.
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    Answer a;
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    a.body = reply->readAll();
    a.error = reply->error();
    reply->deleteLater();
    return a;
}

QByteArray gzip(const QByteArray& in)
{
    z_stream zs{};
    // Adding 16 to the 15 window bits makes zlib write a gzip header and trailer instead of its
    // own wrapper.
    deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // The buffer is sized for the worst case up front, so a single deflate call with Z_FINISH can
    // complete the stream; the surplus is cut off afterwards.
    QByteArray out(static_cast<qsizetype>(deflateBound(&zs, static_cast<uLong>(in.size())) + 32), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    zs.avail_in = static_cast<uInt>(in.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(static_cast<qsizetype>(zs.total_out));
    deflateEnd(&zs);
    return out;
}

class FakeServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(service.start());
        service.addUser(QStringLiteral("ada"), QStringLiteral("tok-ada"));
        // The handler returns the captured id and the user found for the token, which makes both
        // visible in the answer. The PUT route returns the body as the handler received it.
        service.route("GET", QStringLiteral("/v1/things/<id>"), [](const FakeRequest& r, const FakeService::Args& args) {
            return FakeReply::json(QJsonObject{{QStringLiteral("id"), args.value(QStringLiteral("id"))},
                                               {QStringLiteral("user"), r.user}});
        });
        service.route("PUT", QStringLiteral("/v1/things/<id>"), [](const FakeRequest& r, const FakeService::Args&) {
            return FakeReply::text(200, r.body);
        });
    }

    // setPath takes the path as decoded text here, so a percent sign would itself be encoded. A
    // test that needs `%2F` on the wire has to set the path in strict mode.
    QUrl url(const QString& path) const
    {
        QUrl u = service.baseUrl();
        u.setPath(path);
        return u;
    }

    // GoogleTest builds a new fixture for each test, so users, faults and the request count start
    // afresh.
    FakeService service;
    QNetworkAccessManager nam;
};

TEST_F(FakeServiceTest, RoutesByPatternAndKnowsTheBearer)
{
    EXPECT_TRUE(service.baseUrl().host() == QStringLiteral("127.0.0.1"));
    const Answer a = send(nam, "GET", url(QStringLiteral("/v1/things/42")), "tok-ada");
    EXPECT_EQ(a.status, 200);
    const QJsonObject o = QJsonDocument::fromJson(a.body).object();
    EXPECT_EQ(o.value(QStringLiteral("id")).toString(), QStringLiteral("42"));
    EXPECT_EQ(o.value(QStringLiteral("user")).toString(), QStringLiteral("ada"));

    EXPECT_EQ(send(nam, "GET", url(QStringLiteral("/v1/things/42"))).status, 401);
    EXPECT_EQ(send(nam, "GET", url(QStringLiteral("/v1/things/42")), "nobody").status, 401);
    service.revokeToken(QStringLiteral("tok-ada"));
    EXPECT_EQ(send(nam, "GET", url(QStringLiteral("/v1/things/42")), "tok-ada").status, 410);
    // The token is already revoked, yet an unknown path answers 404 and not 410: the missing route
    // takes precedence.
    EXPECT_EQ(send(nam, "GET", url(QStringLiteral("/v1/other")), "tok-ada").status, 404);
    // Refused requests are recorded as well: one success, two 401s, one 410 and one 404.
    EXPECT_EQ(service.requests().size(), 5);
}

TEST_F(FakeServiceTest, AnEncodedSlashStaysInsideItsSegment)
{
    QUrl u = service.baseUrl();
    u.setPath(QStringLiteral("/v1/things/..%2F..%2Fv1%2Fme"), QUrl::StrictMode);
    const Answer a = send(nam, "GET", u, "tok-ada");
    EXPECT_EQ(a.status, 200);
    // The path has to be split at real slashes before it is decoded. Decoded first, it would have
    // extra segments and the single `<id>` could not capture `../../v1/me`.
    EXPECT_EQ(QJsonDocument::fromJson(a.body).object().value(QStringLiteral("id")).toString(),
              QStringLiteral("../../v1/me"));
}

TEST_F(FakeServiceTest, GzipBodiesAreInflatedForTheHandler)
{
    const QByteArray text(5000, 'x');
    const Answer a = send(nam, "PUT", url(QStringLiteral("/v1/things/1")), "tok-ada", gzip(text),
                          {{"Content-Encoding", "gzip"}, {"Content-Type", "application/json"}});
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.body, text);
    ASSERT_EQ(service.requests().size(), 1);
    // The record keeps the bytes as sent: 5000 equal characters shrink below 200, while the
    // handler echoed the full text.
    EXPECT_LT(service.requests().first().rawBody.size(), 200);
}

TEST_F(FakeServiceTest, FaultSwitches)
{
    const QUrl thing = url(QStringLiteral("/v1/things/1"));
    // Faults are set by the route's pattern, not by the concrete path requested.
    service.setFault("GET", QStringLiteral("/v1/things/<id>"), FakeFault::failWith(503, 1));
    EXPECT_EQ(send(nam, "GET", thing, "tok-ada").status, 503);
    EXPECT_EQ(send(nam, "GET", thing, "tok-ada").status, 200) << "a fault for one request ends after it";

    service.setFault("GET", QStringLiteral("/v1/things/<id>"), FakeFault::malformed());
    Answer a = send(nam, "GET", thing, "tok-ada");
    EXPECT_EQ(a.status, 200);
    EXPECT_TRUE(QJsonDocument::fromJson(a.body).isNull());

    // Setting another fault on the same route takes over from the previous one, so no clearing is
    // needed between these steps.
    service.setFault("GET", QStringLiteral("/v1/things/<id>"), FakeFault::dropped());
    a = send(nam, "GET", thing, "tok-ada");
    EXPECT_NE(a.error, QNetworkReply::NoError);

    service.setFault("GET", QStringLiteral("/v1/things/<id>"), FakeFault::delayed(800));
    // The 800 ms delay outlasts a 200 ms time-out but fits within 3000 ms. The fault has no
    // request count, so it still applies to the second request.
    a = send(nam, "GET", thing, "tok-ada", {}, {}, 200);
    EXPECT_EQ(a.error, QNetworkReply::OperationCanceledError) << "a delay past the time-out";
    a = send(nam, "GET", thing, "tok-ada", {}, {}, 3000);
    EXPECT_EQ(a.status, 200) << "a delay inside the time-out still answers";

    service.setFault("GET", QStringLiteral("/v1/things/<id>"),
                     FakeFault::redirectTo("http://127.0.0.1:1/elsewhere"));
    EXPECT_EQ(send(nam, "GET", thing, "tok-ada").status, 307);

    // The redirect has no count either and would go on answering 307 until cleared.
    service.clearFaults();
    EXPECT_EQ(send(nam, "GET", thing, "tok-ada").status, 200);
}

} // namespace
