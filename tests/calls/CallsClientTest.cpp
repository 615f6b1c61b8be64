/*
 * Runs the real CallsAPI over HTTP against a fake service in the same process and checks both
 * directions: what a request carries, and how a reply, a fault or a cancel is turned into a
 * result. Requests answer through callbacks, so await() spins the event loop until the callback
 * has run. The table tests start a new service for each row, while the others share the fixture's.
 * The results matter to the caller because they separate a final answer from one worth another
 * try.
 */
#include "calls/CallsClient.h"

#include "fakeservice/FakeCalls.h"
#include "fakeservice/FakeService.h"

#include <QJsonDocument>
#include <QTest>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace corvantis;
using test::FakeFault;
using test::FakeReply;
using test::FakeRequest;
using test::FakeService;

namespace {

// Tells whether the callback ran, not whether it brought good news. T may itself be optional, so a
// failed poll comes back as a filled outer value around an empty inner one, and an empty outer
// value means 10 s passed without an answer. The cancel handle is dropped, which leaves the
// request running.
template <class T>
std::optional<T> await(const std::function<CallsCancel(std::function<void(T)>)>& start)
{
    std::optional<T> got;
    start([&](T v) { got = std::move(v); });
    (void)QTest::qWaitFor([&] { return got.has_value(); }, 10000);
    return got;
}

// Fixed times make the sent JSON predictable: 09:30 UTC plus 600 s gives the 09:40 expiry. The
// details stay unset so that their null can be checked.
CallRecord sampleRecord(const QString& id)
{
    CallRecord r;
    r.id = id;
    r.agent = "claude";
    r.kind = CallKind::touchID;
    r.title = "Approve the sign-in";
    r.urgent = true;
    r.created = QDateTime(QDate(2026, 3, 1), QTime(9, 30), QTimeZone::utc());
    r.expires = r.created.addSecs(600);
    return r;
}

class CallsClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(service.start());
        service.addUser("ada", "tok");
        // The address is fetched through a function rather than stored, so it is asked of the
        // service while that is running.
        api = std::make_unique<CallsAPI>([this] { return service.baseUrl(); });
    }
    // Every calls route answers `status` with `body`.
    void stub(int status, const QByteArray& body)
    {
        // The first pair is spelled out to fix the element type; the braces after it take that
        // type.
        for (const auto& [method, pattern] : {std::pair<QByteArray, QString>{"PUT", "/v1/calls/<id>"},
                                              {"GET", "/v1/calls/<id>"},
                                              {"POST", "/v1/calls/<id>/resolve"},
                                              {"GET", "/v1/devices"}}) {
            // Status and body are captured by value, since the route answers long after stub() has
            // returned.
            service.route(method, pattern, [status, body](const FakeRequest&, const FakeService::Args&) {
                return FakeReply{status, body, "application/json", {}};
            });
        }
    }
    CallPut put(const CallRecord& r = sampleRecord("c_1"))
    {
        return *await<CallPut>([&](auto done) { return api->put(r, "tok", done); });
    }
    std::optional<CallServerState> poll()
    {
        return *await<std::optional<CallServerState>>([&](auto done) { return api->poll("c_1", "tok", done); });
    }
    CallResolveReply resolve()
    {
        return *await<CallResolveReply>(
            [&](auto done) { return api->resolve("c_1", CallOutcome::done, CallSurface::mac, "tok", done); });
    }

    FakeService service;
    std::unique_ptr<CallsAPI> api;
};

TEST_F(CallsClientTest, APutCarriesTheCallAndTheTokenToItsOwnSegment)
{
    test::FakeCalls calls(service);
    calls.setDevices("ada", 2);
    // An id made to climb out of its path. Its slashes must be sent as %2F, so the whole id
    // remains one segment below /v1/calls and never addresses /v1/me.
    CallRecord r = sampleRecord("../../v1/me");
    EXPECT_EQ(put(r), CallPut::pushed(2, std::nullopt));
    const auto seen = service.requests("PUT", "/v1/calls");
    ASSERT_EQ(seen.size(), 1);
    // The raw path is compared because a decoded one would show plain slashes and hide the
    // difference.
    EXPECT_EQ(seen[0].rawPath, "/v1/calls/..%2F..%2Fv1%2Fme");
    EXPECT_EQ(seen[0].header("Authorization"), "Bearer tok");
    EXPECT_EQ(seen[0].header("Content-Type"), "application/json");
    // Compared as objects, so the order of the keys does not matter but a missing or extra key
    // does.
    const QJsonObject body = seen[0].json().object();
    EXPECT_EQ(body, QJsonDocument::fromJson(R"j({"agent":"claude","kind":"touch_id","title":"Approve the sign-in",
        "details":null,"urgent":true,"created":"2026-03-01T09:30:00Z","expires":"2026-03-01T09:40:00Z"})j").object());
    EXPECT_TRUE(body.contains("details")) << "no details is sent as null, never left out";
}

TEST_F(CallsClientTest, PutRepliesFoldIntoResults)
{
    struct Case {
        int status;
        QByteArray body;
        CallPut expected;
    };
    // A 200 counts only with a numeric pushed: without it, or with the string "2", the result is
    // unreachable. Both 401 and 410 mean signed out, and 422 is a rejection. Every other status
    // listed folds into unreachable. The choice has weight, as the desk puts an unreachable call
    // again but gives up on a rejected one.
    const Case cases[] = {
        {200, R"j({"pushed":0})j", CallPut::pushed(0, std::nullopt)},
        {200, R"j({"pushed":0,"reason":"rate_limited"})j", CallPut::pushed(0, QString("rate_limited"))},
        {200, R"j({"pushed":1,"reason":null})j", CallPut::pushed(1, std::nullopt)},
        {200, R"j({"reason":"x"})j", CallPut::unreachable()},
        {200, R"j({"pushed":"2"})j", CallPut::unreachable()},
        {200, "not json", CallPut::unreachable()},
        {401, "{}", CallPut::signedOut()},
        {410, "{}", CallPut::signedOut()},
        {422, "{}", CallPut::rejected()},
        {404, "{}", CallPut::unreachable()},
        {500, "{}", CallPut::unreachable()},
    };
    for (const Case& c : cases) {
        // Belongs to this row alone, which also lets its route refer to the row by reference.
        FakeService one;
        ASSERT_TRUE(one.start());
        one.route("PUT", "/v1/calls/<id>", [&](const FakeRequest&, const FakeService::Args&) {
            return FakeReply{c.status, c.body, "application/json", {}};
        }, false);
        CallsAPI client([&] { return one.baseUrl(); });
        const auto got = await<CallPut>([&](auto done) { return client.put(sampleRecord("c_1"), "tok", done); });
        ASSERT_TRUE(got) << c.status << c.body.toStdString();
        EXPECT_EQ(*got, c.expected) << c.status << " " << c.body.toStdString();
    }
    // Without the faults set below this stub would give pushed(1), so an unreachable result can
    // only come from the fault.
    stub(200, R"j({"pushed":1})j");
    service.setFault("PUT", "/v1/calls/<id>", FakeFault::dropped());
    EXPECT_EQ(put(), CallPut::unreachable());
    service.setFault("PUT", "/v1/calls/<id>", FakeFault::redirectTo("http://127.0.0.1:1/elsewhere"));
    EXPECT_EQ(put(), CallPut::unreachable()) << "a redirect is no answer";
}

TEST_F(CallsClientTest, PollAsksToBeHeldAndReadsTheState)
{
    struct Case {
        QByteArray body;
        std::optional<CallServerState> expected;
    };
    const QDateTime at(QDate(2026, 3, 1), QTime(9, 31, 5), QTimeZone::utc());
    // Only the state is essential: a body without it, or an empty one, is a failed poll. The
    // extras are dropped one by one when they cannot be read, so the surface "watch" and the time
    // "yesterday" become empty while the outcome cant is kept. Times are compared as instants:
    // 10:31:05+01:00 equals 09:31:05 UTC.
    const Case cases[] = {
        {R"j({"state":"ringing"})j", CallServerState{}},
        {R"j({"state":"timeout"})j", CallServerState{CallOutcome::timeout, std::nullopt, std::nullopt}},
        {R"j({"state":"resolved","outcome":"done","on":"phone","resolved_at":"2026-03-01T09:31:05Z"})j",
         CallServerState{CallOutcome::done, CallSurface::phone, at}},
        {R"j({"state":"resolved","outcome":"cant","on":"watch","resolved_at":"yesterday"})j",
         CallServerState{CallOutcome::cant, std::nullopt, std::nullopt}},
        {R"j({"state":"resolved","outcome":"done","resolved_at":"2026-03-01T10:31:05+01:00"})j",
         CallServerState{CallOutcome::done, std::nullopt, at}},
        {R"j({"outcome":"done"})j", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        FakeService one;
        ASSERT_TRUE(one.start());
        one.route("GET", "/v1/calls/<id>", [&](const FakeRequest&, const FakeService::Args&) {
            return FakeReply{200, c.body, "application/json", {}};
        }, false);
        CallsAPI client([&] { return one.baseUrl(); });
        const auto got = await<std::optional<CallServerState>>([&](auto done) { return client.poll("c_1", "tok", done); });
        // The outer value says the callback ran; the row's expectation is compared with the inner
        // one.
        ASSERT_TRUE(got);
        EXPECT_EQ(*got, c.expected) << c.body.toStdString();
        // One poll is one request, even when the body is unreadable. Asking again is left to the
        // caller.
        ASSERT_EQ(one.requests().size(), 1);
        EXPECT_EQ(one.requests()[0].query.toString(), "wait=25") << "exactly one query item";
    }
}

TEST_F(CallsClientTest, ResolveGivesTheStandingAnswerAndWhetherToTryAgain)
{
    struct Case {
        int status;
        QByteArray body;
        CallResolveReply expected;
    };
    const QDateTime at(QDate(2026, 3, 1), QTime(9, 31), QTimeZone::utc());
    // The last value says whether the reply is final. 404 and 422 are final without a verdict,
    // since repeating the report would change nothing; 500 and 401 leave it to be tried again.
    // Stricter than a poll: an unknown outcome, an unknown surface or a missing won voids the
    // whole verdict, and just an unreadable time is let through as empty.
    const Case cases[] = {
        {200, R"j({"outcome":"done","on":"phone","won":false,"resolved_at":"2026-03-01T09:31:00Z"})j",
         {CallVerdict{CallOutcome::done, CallSurface::phone, at, false}, true}},
        {200, R"j({"outcome":"cant","on":"mac","won":true,"resolved_at":"soon"})j",
         {CallVerdict{CallOutcome::cant, CallSurface::mac, std::nullopt, true}, true}},
        {200, R"j({"outcome":"maybe","on":"mac","won":true})j", {std::nullopt, false}},
        {200, R"j({"outcome":"done","on":"tablet","won":true})j", {std::nullopt, false}},
        {200, R"j({"outcome":"done","on":"mac"})j", {std::nullopt, false}},
        {404, "{}", {std::nullopt, true}},
        {422, "{}", {std::nullopt, true}},
        {500, "{}", {std::nullopt, false}},
        {401, "{}", {std::nullopt, false}},
    };
    for (const Case& c : cases) {
        FakeService one;
        ASSERT_TRUE(one.start());
        one.route("POST", "/v1/calls/<id>/resolve", [&](const FakeRequest&, const FakeService::Args&) {
            return FakeReply{c.status, c.body, "application/json", {}};
        }, false);
        CallsAPI client([&] { return one.baseUrl(); });
        const auto got = await<CallResolveReply>(
            [&](auto done) { return client.resolve("c_1", CallOutcome::done, CallSurface::mac, "tok", done); });
        ASSERT_TRUE(got);
        EXPECT_EQ(*got, c.expected) << c.status << " " << c.body.toStdString();
        EXPECT_EQ(one.requests()[0].json().object(), QJsonDocument::fromJson(R"j({"outcome":"done","on":"mac"})j").object());
    }
}

TEST_F(CallsClientTest, DevicesAndFailures)
{
    test::FakeCalls calls(service);
    calls.setDevices("ada", 3);
    EXPECT_EQ(*await<std::optional<int>>([&](auto done) { return api->devices("tok", done); }), 3);
    // A token the service does not know gives no count instead of 0, so a refusal is not mistaken
    // for an account without devices.
    EXPECT_EQ(*await<std::optional<int>>([&](auto done) { return api->devices("unknown", done); }), std::nullopt);

    // A base that is neither https nor this machine never gets the token.
    CallsAPI plain([] { return QUrl("http://calls.example.com"); });
    // Refusing the address still answers through the callback, so a caller waiting for its result
    // is not left hanging.
    EXPECT_EQ(*await<CallPut>([&](auto done) { return plain.put(sampleRecord("c_1"), "tok", done); }),
              CallPut::unreachable());

    // A cancelled request never answers.
    service.setFault("GET", "/v1/devices", FakeFault::delayed(300));
    bool answered = false;
    CallsCancel cancel = api->devices("tok", [&](std::optional<int>) { answered = true; });
    cancel();
    // Twice the 300 ms delay, so the reply would have arrived by now had the cancel not taken
    // effect.
    QTest::qWait(600);
    EXPECT_FALSE(answered);
}

TEST_F(CallsClientTest, TheFakeServiceHoldsAPollUntilThePhoneAnswers)
{
    test::FakeCalls calls(service);
    calls.setDevices("ada", 1);
    ASSERT_EQ(put(), CallPut::pushed(1, std::nullopt));
    // Two layers again: the outer one fills when the callback runs, the inner one holds the state
    // it brought. Testing the outer one is what shows the poll is still being held.
    std::optional<std::optional<CallServerState>> got;
    api->poll("c_1", "tok", [&](std::optional<CallServerState> s) { got = s; });
    QTest::qWait(300);
    EXPECT_FALSE(got) << "held while the call is open";
    ASSERT_TRUE(calls.answerOnPhone("c_1", "done"));
    // Far shorter than the 25 s a poll asks to be held, so the reply has to come from the phone's
    // answer and not from the hold running out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return got.has_value(); }, 5000));
    ASSERT_TRUE(*got);
    EXPECT_EQ((*got)->outcome, CallOutcome::done);
    EXPECT_EQ((*got)->on, CallSurface::phone);
    // Reports the same outcome from the desktop, yet it does not win: being first decides, not
    // what was answered.
    EXPECT_EQ(resolve().verdict->won, false) << "the phone answered first";
}

} // namespace
