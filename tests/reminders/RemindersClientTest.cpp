/*
 * Runs a RemindersClient against a fake HTTP service and checks both the requests it sends and the
 * outcome it reports. The fixture starts the service with one known user, and its helpers wait for
 * the client's callbacks so that a test reads as plain sequential calls. A test may set a fault
 * before a call to shape the answer, then read the requests the service recorded. That record
 * grows with each request until it is cleared, which is why the counts and indexes depend on call
 * order.
 */
#include "ReminderFixture.h"

#include "reminders/RemindersClient.h"

#include <QJsonArray>
#include <QTcpServer>

using namespace corvantis;
using namespace corvantis::test;

namespace {

class RemindersClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(service.start());
        service.addUser("ada", "token-ada");
    }

    // Turns the callback into a return value. If no answer comes within 8 seconds the result is
    // also failed, but the EXPECT has then marked the test as failed, so a time-out here can't
    // pass for an expected failed.
    ReminderUpload upload(RemindersClient& client, const QList<PlannedReminder>& list, qint64 todos = 7,
                          qint64 memory = 3)
    {
        std::optional<ReminderUpload> result;
        client.upload(list, todos, memory, "token-ada", [&](ReminderUpload r) { result = r; });
        EXPECT_FALSE(result.has_value()) << "results arrive later, never from within the call";
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }, 8000));
        return result.value_or(ReminderUpload::failed);
    }
    void report(RemindersClient& client, bool seen, const QString& id)
    {
        bool done = false;
        if (seen)
            client.seen(id, "token-ada", [&] { done = true; });
        else
            client.ring(id, "token-ada", [&] { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }, 8000));
    }

    // Declared before reminders, which is built from it: members are constructed in this order and
    // destroyed in reverse.
    FakeService service;
    FakeReminders reminders{service};
};

PlannedReminder taskAt(const QString& id, const QString& title, const QDateTime& when)
{
    return PlannedReminder{id, title, QString(), when, PlannedReminder::Kind::task};
}

TEST_F(RemindersClientTest, UploadSendsTheListWithItsRevisionsAndUtcTimes)
{
    RemindersClient client(service.baseUrl());
    // 09:00 on a summer day in Berlin is two hours ahead of UTC; the fraction is dropped.
    const QDateTime summerNine(QDate(2026, 7, 1), QTime(9, 0, 0, 750));
    PlannedReminder digest{"00000000000000d1", "3 due today", "Rent, Taxes +1", at(8, 0), PlannedReminder::Kind::digest};
    EXPECT_EQ(upload(client, {taskAt("00000000000000a1", "Pay rent", summerNine), digest}), ReminderUpload::accepted);

    const QList<FakeRequest> sent = service.requests("PUT", "/v1/reminders");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].header("Authorization"), "Bearer token-ada");
    EXPECT_EQ(sent[0].header("Content-Type"), "application/json");
    const QJsonObject body = sent[0].json().object();
    EXPECT_EQ(body.value("todos_rev").toInteger(), 7);
    EXPECT_EQ(body.value("memory_rev").toInteger(), 3);
    const QJsonArray items = body.value("reminders").toArray();
    ASSERT_EQ(items.size(), 2);
    // Comparing the whole object also catches an extra or missing key, and shows that an empty
    // body is sent as "" and not left out.
    EXPECT_EQ(items[0].toObject(), (QJsonObject{{"id", "00000000000000a1"},
                                                {"title", "Pay rent"},
                                                {"body", ""},
                                                {"kind", "task"},
                                                {"fire_at", "2026-07-01T07:00:00Z"}}));
    EXPECT_EQ(items[1].toObject().value("kind").toString(), "digest");
    EXPECT_EQ(items[1].toObject().value("body").toString(), "Rent, Taxes +1");
    // In March Berlin is one hour ahead, so 08:00 becomes 07:00Z; with the July item both offsets
    // are covered.
    EXPECT_EQ(items[1].toObject().value("fire_at").toString(), "2026-03-10T07:00:00Z");

    // An empty plan is still sent: it clears what the service would otherwise ring.
    EXPECT_EQ(upload(client, {}), ReminderUpload::accepted);
    ASSERT_EQ(service.requests("PUT", "/v1/reminders").size(), 2);
    EXPECT_EQ(service.requests("PUT", "/v1/reminders")[1].json().object().value("reminders").toArray().size(), 0);
}

TEST_F(RemindersClientTest, UploadAnswersFoldIntoThreeOutcomes)
{
    RemindersClient client(service.baseUrl());
    // Success is exactly 200 or 204: a 201 counts as failed although it is a 2xx. Only 409 gives
    // conflict in this table, and a 307 redirect ends as failed.
    const struct {
        int status;
        ReminderUpload expected;
    } cases[] = {
        {200, ReminderUpload::accepted}, {204, ReminderUpload::accepted}, {201, ReminderUpload::failed},
        {409, ReminderUpload::conflict}, {401, ReminderUpload::failed},   {410, ReminderUpload::failed},
        {500, ReminderUpload::failed},   {307, ReminderUpload::failed},
    };
    for (const auto& c : cases) {
        service.setFault("PUT", "/v1/reminders", FakeFault::failWith(c.status, 1));
        EXPECT_EQ(upload(client, {}), c.expected) << c.status;
    }
    // A service past the time-out, and one that isn't there at all.
    RemindersClient impatient(service.baseUrl(), 300);
    // The delay of 2000 outlasts this client's limit of 300 but not the helper's wait of 8000, so
    // the outcome comes from the client's own time-out.
    service.setFault("PUT", "/v1/reminders", FakeFault::delayed(2000, 1));
    EXPECT_EQ(upload(impatient, {}), ReminderUpload::failed);
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    // Read before close(), after which serverPort() returns 0. Closing leaves a port number with
    // no listener, so the connection is refused.
    const quint16 port = closed.serverPort();
    closed.close();
    RemindersClient nowhere(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)));
    EXPECT_EQ(upload(nowhere, {}), ReminderUpload::failed);
}

TEST_F(RemindersClientTest, SeenAndRingNameTheReminderAsOnePathSegment)
{
    // A base URL with or without a trailing slash must give the same paths, with no doubled slash.
    for (const QString& suffix : {QString(), QStringLiteral("/")}) {
        service.clearRequests();
        RemindersClient client(QUrl(service.baseUrl().toString() + suffix));
        report(client, true, "00000000000000a1");
        // Unescaped, this id would climb out of its place: /v1/reminders/../../v1/me/ring resolves
        // to /v1/me/ring.
        report(client, false, "../../v1/me");
        const QList<FakeRequest> all = service.requests();
        ASSERT_EQ(all.size(), 2);
        EXPECT_EQ(all[0].method, "POST");
        EXPECT_EQ(all[0].path, "/v1/reminders/00000000000000a1/seen");
        EXPECT_EQ(all[0].header("Authorization"), "Bearer token-ada");
        EXPECT_EQ(all[1].path, "/v1/reminders/../../v1/me/ring");
        // The decoded path can't tell the id's slashes from separators; only the raw one shows
        // they went out as %2F.
        EXPECT_EQ(all[1].rawPath, "/v1/reminders/..%2F..%2Fv1%2Fme/ring");
    }
    // A failed report ends quietly.
    service.setFault("POST", "/v1/reminders/<id>/seen", FakeFault::dropped(1));
    RemindersClient client(service.baseUrl());
    // Passes only if the callback runs although the connection was dropped; it carries no result
    // to check.
    report(client, true, "00000000000000a1");
}

TEST_F(RemindersClientTest, TheTokenNeverTravelsOverPlainHttpToAnotherMachine)
{
    // The .invalid domain is reserved and never resolves, so no real host can be reached.
    RemindersClient client(QUrl("http://reminders.example.invalid"));
    EXPECT_EQ(upload(client, {}), ReminderUpload::failed);
    EXPECT_TRUE(service.requests().isEmpty());
}

} // namespace
