/*
 * Checks how CollabService handles links, hand-offs and agents' queued requests, seen from Ada's
 * side with Ben as the co-worker who sends and answers. A test arranges accounts, rows and faults
 * on the fixture's fakes, takes the service from ada(), acts on it, then compares its lists, last
 * error, recorded requests and files. What is arranged before the first ada() call is already
 * loaded when that call returns; later changes arrive with poll, kick or refreshPendingRequests.
 * That first load leaves its own requests in the record, so tests that count feed requests clear
 * the record first.
 */
#include "CollabFixture.h"

#include "util/SharedFile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

using namespace corvantis;
using namespace corvantis::test;

namespace {

// Neither helper goes through Ada's service: what they make reaches her lists when ada() first
// loads, or at a later poll or outbox refresh.
class CollabServiceTest : public CollabFixture {
protected:
    // Ben hands Ada a task through the service; its id.
    QUuid benSends(const QString& title, const QString& origin = "human")
    {
        // Links on first use, so a test can call this several times, or link the two itself
        // beforehand, without linking them again.
        if (!coworkers.peersOf("u-ben").contains("u-ada"))
            coworkers.link("u-ada", "u-ben");
        SharedTask t = task(title);
        t.note = "from Ben";
        // EXPECT rather than ASSERT, because gtest's fatal checks return without a value and can't
        // stand in a function that returns an id. After a failed send the test still goes on with
        // the id.
        EXPECT_TRUE(await([&](auto done) {
            ben().send(t, peer("u-ada", "Ada"), origin == "agent" ? TaskOrigin::agent : TaskOrigin::human, done);
        }));
        return t.id;
    }
    // A failed ASSERT here leaves this helper but not the calling test, which then runs on without
    // the request in the file.
    void queueRequest(const AgentOutbox::Request& r) { ASSERT_EQ(AgentOutbox::queue(r, setup("ada").outboxFile), SharedFile::Update::done); }
    static AgentOutbox::Request request(const QString& title, const QString& peerId, const QString& peerName)
    {
        // Each call makes a fresh id, so two requests with the same title are still two requests.
        // The optional members start empty; a test fills in those it needs, such as effort and
        // project.
        return AgentOutbox::Request{QUuid::createUuid(), peerId, peerName, title, {}, {}, {}, {}, 1.7e12};
    }
};

TEST_F(CollabServiceTest, SignedOutNothingGoesOutAndTheListsAreEmpty)
{
    // Comes before ada(), so the service starts signed out instead of loading Ada's account and
    // then dropping it.
    adaSession.setSession(std::nullopt);
    // Being signed out is not the same as having no co-workers: the list already in the file must
    // survive the poll byte for byte, not be replaced by an empty array.
    const QByteArray published = "[{\"id\":\"u-x\",\"name\":\"X\"}]";
    ASSERT_TRUE(writeFile(setup().peersFile, published));
    queueRequest(request("Write the brief", "u-ben", "Ben"));
    CollabService& c = ada();
    poll(c);
    EXPECT_FALSE(c.signedIn());
    EXPECT_TRUE(c.peers().isEmpty());
    EXPECT_EQ(c.code(), std::nullopt);
    // The outbox is a local file, so its requests are listed even with nobody signed in.
    EXPECT_EQ(c.pendingRequests().size(), 1);
    EXPECT_TRUE(service.requests().isEmpty());
    EXPECT_EQ(readFile(setup().peersFile), published);

    // Signed out, both calls still run their callback, so a waiting caller isn't left hanging, and
    // they set neither an error nor the busy flag.
    EXPECT_FALSE(await([&](auto done) { c.send(task("x"), peer("u-ben"), TaskOrigin::human, done); }));
    awaitVoid([&](auto done) { c.link("BEN-222", done); });
    EXPECT_FALSE(c.busy());
    EXPECT_EQ(c.lastError(), std::nullopt);
    EXPECT_TRUE(service.requests().isEmpty());
}

TEST_F(CollabServiceTest, LinkingByCodeAndWhatEachRefusalSays)
{
    CollabService& c = ada();
    EXPECT_TRUE(c.signedIn());
    EXPECT_EQ(c.code(), "ADA-111");
    EXPECT_TRUE(c.peersKnown());
    // Signed in with no links, the service does write the file, as an empty array.
    EXPECT_EQ(readFile(setup().peersFile), "[]");

    struct Case {
        QString code;
        std::optional<QString> message;
    };
    // One try makes the order of the cases matter. Ada's own code is refused without using it up,
    // the first NOPE spends it, and the second NOPE, though the same text, meets the limit
    // instead.
    coworkers.setLinkTries(1);
    for (const Case& k : QList<Case>{{"ADA-111", "that is your own code"},
                                     {"NOPE", "no account has that code"},
                                     {"NOPE", "too many tries — wait a while"}}) {
        awaitVoid([&](auto done) { c.link(k.code, done); });
        EXPECT_EQ(c.lastError(), k.message) << k.code.toStdString();
        EXPECT_FALSE(c.busy());
    }
    coworkers.setLinkTries(5);
    // The blank name checks the fallback in the published file. This link is made directly on the
    // fake, so Ada's service learns of it from the list it fetches after linking Ben, which is why
    // two peers appear after one link call.
    coworkers.addAccount("u-cy", "  ", "CY-333");
    coworkers.link("u-ada", "u-cy");
    bool sawBusy = false;
    // The signal fires when busy ends as well as when it starts, so the flag latches: once true,
    // the later change back to idle doesn't clear it.
    QObject::connect(&c, &CollabService::busyChanged, &c, [&] { sawBusy = sawBusy || c.busy(); });
    awaitVoid([&](auto done) { c.link("BEN-222", done); });
    EXPECT_TRUE(sawBusy);
    EXPECT_FALSE(c.busy());
    EXPECT_EQ(c.lastError(), std::nullopt);
    ASSERT_EQ(c.peers().size(), 2);
    EXPECT_EQ(readFile(setup().peersFile), "[{\"id\":\"u-ben\",\"name\":\"Ben\"},{\"id\":\"u-cy\",\"name\":\"coworker\"}]");

    // A dead session: the account is forgotten and the link says it couldn't.
    service.revokeToken("tok-ada");
    awaitVoid([&](auto done) { c.link("BEN-222", done); });
    EXPECT_EQ(c.lastError(), "couldn't link right now");
    EXPECT_EQ(adaSession.session(), std::nullopt);
    EXPECT_FALSE(c.signedIn());
    EXPECT_TRUE(c.peers().isEmpty());
}

TEST_F(CollabServiceTest, CodesRotateAndCoworkersUnlink)
{
    coworkers.link("u-ada", "u-ben");
    CollabService& c = ada();
    ASSERT_EQ(c.peers().size(), 1);
    awaitVoid([&](auto done) { c.rotateCode(done); });
    EXPECT_EQ(c.code(), coworkers.codeOf("u-ada"));
    EXPECT_NE(c.code(), "ADA-111");
    // The rotate call carries no data, so it must announce no content type either; the account is
    // known from the bearer token alone.
    const FakeRequest rotate = service.requests("POST", "/v1/peers/code/rotate").last();
    EXPECT_TRUE(rotate.header("Content-Type").isEmpty());
    EXPECT_TRUE(rotate.body.isEmpty());
    EXPECT_EQ(rotate.header("Authorization"), "Bearer tok-ada");

    // The fault lasts for one reply. When the new code can't be read, the one shown before stays,
    // so the person isn't left with an empty code.
    service.setFault("POST", "/v1/peers/code/rotate", FakeFault::malformed(1));
    const auto before = c.code();
    awaitVoid([&](auto done) { c.rotateCode(done); });
    EXPECT_EQ(c.lastError(), "couldn't get a new code");
    EXPECT_EQ(c.code(), before);

    awaitVoid([&](auto done) { c.unlink(c.peers().first(), done); });
    EXPECT_TRUE(c.peers().isEmpty());
    // Removing the last co-worker rewrites the file as an empty array, so its readers don't go on
    // offering Ben.
    EXPECT_EQ(readFile(setup().peersFile), "[]");
}

// An id is one path segment, whatever it holds.
TEST_F(CollabServiceTest, IdsInPathsStayOneSegment)
{
    CollabService& c = ada();
    // With its slashes left bare, this id would make the path /v1/peers/../../v1/me/handoffs,
    // which resolves to /v1/me/handoffs. Sent as %2F they stay inside the id: the raw path shows
    // the escapes, and the decoded path gives the id back unchanged.
    EXPECT_FALSE(await([&](auto done) { c.send(task("x"), peer("../../v1/me", "Eve"), TaskOrigin::human, done); }));
    const QList<FakeRequest> sent = service.requests("POST", "/v1/peers/");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().path, "/v1/peers/../../v1/me/handoffs");
    EXPECT_TRUE(sent.first().rawPath.startsWith("/v1/peers/..%2F..%2Fv1%2Fme/handoffs")) << sent.first().rawPath.toStdString();
    EXPECT_TRUE(service.requests("GET", "/v1/me").isEmpty());
    EXPECT_EQ(c.lastError(), "couldn't send that to Eve");
}

TEST_F(CollabServiceTest, TwoPollsStartedTogetherAskOnce)
{
    CollabService& c = ada();
    // ada() has already polled once, and those requests would spoil the counts below.
    service.clearRequests();
    int over = 0;
    c.kick([&] { ++over; });
    c.kick([&] { ++over; });
    // Both callbacks must run although one poll serves them both; a caller that joins a running
    // poll is not dropped.
    EXPECT_TRUE(QTest::qWaitFor([&] { return over == 2; }, 10000));
    settle(c);
    EXPECT_EQ(requests("GET", "/v1/peers"), 1);
    EXPECT_EQ(requests("GET", "/v1/handoffs"), 1);
}

// Pages of 500 rows or more that moved the cursor are followed at once; 499 is not enough.
TEST_F(CollabServiceTest, TheFeedIsFetchedPageByPage)
{
    coworkers.link("u-ada", "u-ben");
    CollabService& c = ada();
    struct Case {
        int rows;
        QStringList sinces;
    };
    int made = 0;
    // The rows add up over the cases, so the cursor stands at 0, 499, 500 and 1000 when they
    // start. In the third, a page of 500 moves it from 500 to 1000 and is followed by a request
    // that brings nothing. In the fourth, the first page ends at 1500 and the second brings row
    // 1501.
    for (const Case& k : QList<Case>{{499, {"0"}}, {1, {"499"}}, {500, {"500", "1000"}}, {501, {"1000", "1500"}}}) {
        // Numbering goes on from the last row of the previous case without gaps, which is what
        // makes the expected cursors plain sums.
        const qint64 start = coworkers.latestSeq();
        for (int i = 0; i < k.rows; ++i) {
            ++made;
            coworkers.addRawRow(QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                            {"from_user", "u-ben"}, {"to_user", "u-ada"},
                                            {"payload", QJsonObject{{"title", QString("t%1").arg(made)}}},
                                            {"origin", "human"}, {"status", "delivered"},
                                            {"seq", start + i + 1}},
                                {"u-ada", "u-ben"});
        }
        service.clearRequests();
        poll(c);
        QStringList sinces;
        for (const FakeRequest& r : service.requests("GET", "/v1/handoffs"))
            sinces.append(r.query.queryItemValue("since"));
        EXPECT_EQ(sinces, k.sinces) << k.rows;
        // Compared with the running total (499, 500, 1000, 1501), so a row lost or doubled at a
        // page border shows up.
        EXPECT_EQ(c.inbox().size(), made);
    }
}

// An undecodable row is skipped on its own; the rest of its page arrives and later polls go on.
TEST_F(CollabServiceTest, ABadRowNeverStopsTheFeed)
{
    coworkers.link("u-ada", "u-ben");
    CollabService& c = ada();
    // 1e30 minutes fits no integer, so this row can't be decoded. It is placed ahead of the good
    // one to show that reading goes on past it.
    coworkers.addRawRow(QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces)}, {"from_user", "u-ben"},
                                    {"to_user", "u-ada"},
                                    {"payload", QJsonObject{{"title", "huge"}, {"effort_minutes", 1e30}}},
                                    {"origin", "human"}, {"status", "delivered"}},
                        {"u-ada"});
    const QUuid good = benSends("Review the deck");
    poll(c);
    ASSERT_EQ(c.inbox().size(), 1);
    EXPECT_EQ(c.inbox().first().task.id, good);
    const QUuid later = benSends("Then this");
    poll(c);
    EXPECT_EQ(c.inbox().size(), 2);
    EXPECT_EQ(c.inbox().first().task.id, later);
    // The bad row is 1 and the good one 2, so asking from 2 shows that the cursor passed both. Had
    // it stopped before the bad row, each poll would fetch that row again.
    EXPECT_EQ(service.requests("GET", "/v1/handoffs").last().query.queryItemValue("since"), "2");
}

// Signing out, or a session the service refuses, empties the lists and forgets the cursor: the
// hand-offs still waiting come back when the person signs in again.
TEST_F(CollabServiceTest, HandOffsComeBackAfterSigningInAgain)
{
    const QUuid id = benSends("Review the deck");
    CollabService& c = ada();
    ASSERT_EQ(c.inbox().size(), 1);

    // The same person signs in again below with the same token, so nothing but the sign-out itself
    // can have reset the cursor.
    adaSession.setSession(std::nullopt);
    poll(c);
    EXPECT_TRUE(c.inbox().isEmpty());
    adaSession.setSession(ServiceSession{"u-ada", "tok-ada"});
    poll(c);
    ASSERT_EQ(c.inbox().size(), 1);
    EXPECT_EQ(c.inbox().first().task.id, id);

    service.revokeToken("tok-ada");
    poll(c);
    EXPECT_FALSE(c.signedIn());
    EXPECT_TRUE(c.inbox().isEmpty());
    // The old token stays refused, so the same account needs a new one before it can sign in
    // again.
    service.addUser("u-ada", "tok-ada-2");
    adaSession.setSession(ServiceSession{"u-ada", "tok-ada-2"});
    poll(c);
    ASSERT_EQ(c.inbox().size(), 1);
    // A cursor kept from before would ask for rows after the hand-off already seen, and the inbox
    // would stay empty.
    EXPECT_EQ(service.requests("GET", "/v1/handoffs").last().query.queryItemValue("since"), "0");
}

// A poll still out when another account signs in brings nothing of the first account's into
// the second's lists.
TEST_F(CollabServiceTest, AnotherAccountNeverSeesThePreviousOnesHandOffs)
{
    benSends("For Ada only");
    CollabService& c = ada();
    ASSERT_EQ(c.inbox().size(), 1);
    // The timing carries this test: the reply takes 300 ms, the account changes after 50, and the
    // wait of 400 after that lets the late reply arrive while Cy is signed in.
    service.setFault("GET", "/v1/handoffs", FakeFault::delayed(300, 1));
    coworkers.addAccount("u-cy", "Cy", "CY-333");
    service.addUser("u-cy", "tok-cy");
    // Gives the delayed reply a row to bring. With nothing new in it, the inbox would be empty
    // however the late reply was treated.
    benSends("Also for Ada only");
    c.kick();
    QTest::qWait(50);
    adaSession.setSession(ServiceSession{"u-cy", "tok-cy"});
    QTest::qWait(400);
    settle(c);
    EXPECT_TRUE(c.inbox().isEmpty());
    // Shows that the new account's own poll went through, so the empty inbox is not just a service
    // that stopped polling.
    EXPECT_EQ(c.code(), "CY-333");
}

TEST_F(CollabServiceTest, SendingPutsTheHandOffAtTheFrontAndNeverMovesItBack)
{
    coworkers.link("u-ada", "u-ben");
    CollabService& c = ada();
    SharedTask t = task("Review");
    t.project = "Atlas";
    // Set so the check on the body means something: the sender's name is left out of the payload
    // even when the task has one.
    t.from = "never sent";
    ASSERT_TRUE(await([&](auto done) { c.send(t, c.peers().first(), TaskOrigin::human, done); }));
    const QJsonObject body = service.requests("POST", "/v1/peers/u-ben/handoffs").last().json().object();
    EXPECT_EQ(body.value("id").toString(), CollabBridge::idText(t.id));
    EXPECT_FALSE(body.value("payload").toObject().contains("from"));
    ASSERT_EQ(c.outbox().size(), 1);
    EXPECT_EQ(c.outbox().first().toPeer, "Ben");
    EXPECT_EQ(c.outbox().first().status, TaskStatus::delivered);

    // Ben accepts; the feed moves Ada's item; a re-send of the same hand-off keeps it accepted.
    poll(ben());
    ASSERT_TRUE(await([&](auto done) { ben().accept(ben().inbox().first(), done); }));
    poll(c);
    ASSERT_EQ(c.outbox().first().status, TaskStatus::accepted);
    // Puts another item in front first. The order goes from t, to other and t, to t and other, so
    // the re-send must move the existing item to the front without adding a third.
    ASSERT_TRUE(await([&](auto done) { c.send(task("other"), c.peers().first(), TaskOrigin::human, done); }));
    ASSERT_TRUE(await([&](auto done) { c.send(t, c.peers().first(), TaskOrigin::human, done); }));
    ASSERT_EQ(c.outbox().size(), 2);
    EXPECT_EQ(c.outbox().first().task.id, t.id);
    EXPECT_EQ(c.outbox().first().status, TaskStatus::accepted);

    // A reply that is no row is a failure, named after the co-worker.
    service.setFault("POST", "/v1/peers/<id>/handoffs", FakeFault::malformed(1));
    // A peer whose name is blank is called coworker in the error, as in the published list.
    EXPECT_FALSE(await([&](auto done) { c.send(task("x"), peer("u-ben", " "), TaskOrigin::human, done); }));
    EXPECT_EQ(c.lastError(), "couldn't send that to coworker");
    EXPECT_EQ(c.outbox().size(), 2);
}

TEST_F(CollabServiceTest, AnswersMoveTheLocalStatusForwardOnly)
{
    benSends("Review");
    CollabService& c = ada();
    // The fake now takes any status change, so a call can succeed while the local list still
    // decides for itself whether to move.
    coworkers.setLenientStatus(true);
    // A copy that stays at delivered throughout. The calls below keep passing it, so the service
    // has to judge a change by its own current item, not by the one handed in.
    const InboxItem item = c.inbox().first();
    ASSERT_TRUE(item.unread);
    EXPECT_EQ(c.unreadCount(), 1);
    // Done doesn't follow from delivered, so the local status stays, but answering at all marks
    // the item as read.
    ASSERT_TRUE(await([&](auto done) { c.setStatus(TaskStatus::done, item, done); }));
    EXPECT_EQ(c.inbox().first().status, TaskStatus::delivered);
    EXPECT_FALSE(c.inbox().first().unread);
    EXPECT_EQ(c.unreadCount(), 0);
    ASSERT_TRUE(await([&](auto done) { c.setStatus(TaskStatus::accepted, item, done); }));
    // Accepted by the service, yet the local item stays accepted: a decline can't replace an
    // earlier accept.
    ASSERT_TRUE(await([&](auto done) { c.setStatus(TaskStatus::declined, item, done); }));
    EXPECT_EQ(c.inbox().first().status, TaskStatus::accepted);

    coworkers.setLenientStatus(false);
    EXPECT_FALSE(await([&](auto done) { c.setStatus(TaskStatus::delivered, item, done); }));
    EXPECT_EQ(c.lastError(), "couldn't update that handoff — try again");
    EXPECT_EQ(c.inbox().first().status, TaskStatus::accepted);
}

// Presses while an answer is out do nothing: one request, one task line.
TEST_F(CollabServiceTest, AcceptingTwiceSendsOneAnswerAndAddsOneTask)
{
    benSends("Review");
    CollabService& c = ada();
    const InboxItem item = c.inbox().first();
    int answered = 0;
    QList<bool> results;
    c.accept(item, [&](bool ok) { results.append(ok); ++answered; });
    // True as soon as accept returns, before the event loop has run, which is what lets the next
    // two presses be turned away.
    EXPECT_TRUE(c.answering(item.task.id));
    c.accept(item, [&](bool ok) { results.append(ok); ++answered; });
    c.decline(item, [&](bool ok) { results.append(ok); ++answered; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return answered == 3; }, 10000));
    // The order counts: the two refused presses report false at once, while the first waits for
    // the service's reply and so comes last.
    EXPECT_EQ(results, (QList<bool>{false, false, true}));
    // The path's trailing slash limits the count to answers on single hand-offs.
    EXPECT_EQ(requests("POST", "/v1/handoffs/"), 1);
    EXPECT_EQ(adaStore.appended.size(), 1);
    EXPECT_EQ(adaStore.appended.first().from, "Ben");
    EXPECT_EQ(adaStore.appended.first().note, "from Ben");
    EXPECT_EQ(c.inbox().first().status, TaskStatus::accepted);
    EXPECT_TRUE(c.isOnList(item.task.id));
}

// The service took the answer but todos.md could not take the task: the person is told, and the
// task can be added once the file can take it.
TEST_F(CollabServiceTest, AnAcceptedHandOffWithoutItsLineSaysSo)
{
    benSends("Review");
    CollabService& c = ada();
    const InboxItem item = c.inbox().first();
    adaStore.refuseAppend = true;
    // False although the service agreed: the result covers both halves, the answer and the line in
    // the list. The status still moves, since the service already holds it.
    EXPECT_FALSE(await([&](auto done) { c.accept(item, done); }));
    EXPECT_EQ(c.inbox().first().status, TaskStatus::accepted);
    EXPECT_EQ(c.lastError(), CollabService::appendFailedMessage());
    EXPECT_FALSE(c.isOnList(item.task.id));

    // Still refused by the store, so the task must not count as being on the list. The later
    // success also clears the old error.
    EXPECT_FALSE(c.addToList(item));
    adaStore.refuseAppend = false;
    EXPECT_TRUE(c.addToList(item));
    EXPECT_TRUE(c.isOnList(item.task.id));
    EXPECT_EQ(c.lastError(), std::nullopt);
}

TEST_F(CollabServiceTest, TickedHandOffsAreReportedDoneAlsoAfterARestartOrAFailure)
{
    const QUuid id = benSends("Review");
    CollabService& c = ada();
    ASSERT_TRUE(await([&](auto done) { c.accept(c.inbox().first(), done); }));

    // Reported by the store's read pass, through the callback configure() set.
    service.clearRequests();
    c.reportDone(QUuid::createUuid()); // not in the inbox: nothing goes out
    service.setFault("POST", "/v1/handoffs/<id>/status", FakeFault::failWith(503, 1));
    // True because the tick itself worked; sending the report is a separate step, and it is that
    // step which meets the 503.
    ASSERT_TRUE(c.markDone(c.inbox().first()));
    // Waits for the end of the answer as well as for the request, since status and error are not
    // settled until the reply is in.
    EXPECT_TRUE(QTest::qWaitFor([&] { return requests("POST", "/v1/handoffs/") == 1 && !c.answering(id); }, 10000));
    EXPECT_EQ(c.inbox().first().status, TaskStatus::accepted);
    EXPECT_EQ(c.lastError(), "couldn't update that handoff — try again");
    // The next poll tries again, quietly.
    poll(c);
    EXPECT_TRUE(QTest::qWaitFor([&] { return c.inbox().first().status == TaskStatus::done; }, 10000));
    EXPECT_EQ(coworkers.handoff(CollabBridge::idText(id))->status, "done");

    // Ticked while the app was closed: a new service learns it from the feed and todos.md.
    const QUuid second = benSends("Second");
    // The poll must come first: new hand-offs go to the front, so first() is then Second and not
    // Review, which is already done.
    ASSERT_TRUE(await([&](auto done) {
        poll(c);
        c.accept(c.inbox().first(), done);
    }));
    // The store's callback belongs to the destroyed service, so it is cleared before the store is
    // used again. Marking the task as done directly then stands for a tick that no running service
    // was told about.
    m_ada.reset();
    adaStore.callback = {};
    adaStore.done.insert(second);
    CollabService& again = ada();
    // The order of the conditions matters: first() needs a list that is not empty, and the new
    // service may still be reporting when ada() returns.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !again.answering(second) && !again.inbox().isEmpty()
                                             && again.inbox().first().status == TaskStatus::done; }, 10000));
    EXPECT_EQ(coworkers.handoff(CollabBridge::idText(second))->status, "done");
}

TEST_F(CollabServiceTest, AgentsRequestsAreAnnouncedOnceAndReleasedAsShown)
{
    coworkers.link("u-ada", "u-ben");
    AgentOutbox::Request first = request("Write the brief", "u-ben", "benny");
    // A word, not a number: taskOf turns soon into 15 minutes, while the second request, with no
    // effort, gets none.
    first.effort = "soon";
    first.project = "Atlas";
    queueRequest(first);
    CollabService& c = ada();
    EXPECT_TRUE(notifier.posted.isEmpty()); // pending when configured: never announced
    int cues = 0;
    QObject::connect(&c, &CollabService::scanCue, &c, [&] { ++cues; });

    AgentOutbox::Request second = request("Check the numbers", "u-ben", "benny");
    queueRequest(second);
    c.refreshPendingRequests(true);
    ASSERT_EQ(notifier.posted.size(), 1);
    // The request names its peer benny, but the notice uses the name of the linked account with
    // that id, as the row does.
    EXPECT_EQ(notifier.posted.first().first, "Claude wants to send this to Ben");
    EXPECT_EQ(cues, 1);
    c.refreshPendingRequests(true);
    EXPECT_EQ(notifier.posted.size(), 1);

    // What the row shows is what goes out: the linked co-worker's own name and every field.
    EXPECT_EQ(c.peerFor(first)->shownName(), "Ben");
    EXPECT_EQ(CollabService::taskOf(first).effortMinutes, 15);
    EXPECT_EQ(CollabService::taskOf(second).effortMinutes, std::nullopt);
    bool released = false;
    // The request counts as releasing until the reply is in, so a second release of the same one
    // fails without sending: one POST in all.
    c.release(first, [&](bool ok) { released = ok; });
    EXPECT_TRUE(c.releasing(first.id));
    EXPECT_FALSE(await([&](auto done) { c.release(first, done); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return released; }, 10000));
    EXPECT_EQ(requests("POST", "/v1/peers/u-ben/handoffs"), 1);
    // The hand-off is found under the request's own id, so the release did not make a new one.
    const auto sent = coworkers.handoff(CollabBridge::idText(first.id));
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->origin, "agent");
    EXPECT_EQ(sent->payload.value("effort_minutes").toInt(), 15);
    EXPECT_EQ(sent->payload.value("project").toString(), "Atlas");
    EXPECT_EQ(c.outbox().first().origin, TaskOrigin::agent);
    ASSERT_EQ(c.pendingRequests().size(), 1);

    // Dismissed, and back again later: announced again.
    c.dismiss(second);
    EXPECT_TRUE(c.pendingRequests().isEmpty());
    // Taking out the last request removes the file itself instead of leaving an empty list in it.
    EXPECT_FALSE(QFile::exists(setup().outboxFile));
    queueRequest(second);
    c.refreshPendingRequests(true);
    EXPECT_EQ(notifier.posted.size(), 2);

    // A title edited in the file under the same id changes nothing shown.
    AgentOutbox::Request edited = second;
    edited.title = "Edited";
    // No refresh runs between taking the request out and queueing the edited one, so the service
    // finds the id present at both reads and keeps the title it already showed.
    AgentOutbox::resolve(second.id, setup().outboxFile);
    queueRequest(edited);
    c.refreshPendingRequests(true);
    EXPECT_EQ(c.pendingRequests().first().title, "Check the numbers");
    EXPECT_EQ(notifier.posted.size(), 2);
}

// Another program keeps the outbox's lock while the person dismisses a request: the row goes
// at once and never comes back as new, the request stays in the file until the lock is free,
// and the next read of the outbox takes it out.
TEST_F(CollabServiceTest, ADismissalTheOutboxLockHoldsOffIsFinishedOnTheNextRead)
{
    coworkers.link("u-ada", "u-ben");
    const AgentOutbox::Request kept = request("Write the brief", "u-ben", "benny");
    const AgentOutbox::Request dropped = request("Check the numbers", "u-ben", "benny");
    queueRequest(kept);
    queueRequest(dropped);
    CollabService& c = ada();
    ASSERT_EQ(c.pendingRequests().size(), 2);
    const QString file = setup().outboxFile;
    {
        // The block sets how long the lock is held: it is released at the closing brace, so the
        // refresh after it is the first that can write.
        const SharedFile::Lock holder(SharedFile::Lock::sidecar(file));
        ASSERT_TRUE(holder.held());
        c.dismiss(dropped);
        ASSERT_EQ(c.pendingRequests().size(), 1);
        EXPECT_EQ(c.pendingRequests().first().id, kept.id);
        EXPECT_EQ(AgentOutbox::pending(file).size(), 2) << "nothing is written unlocked";
        // This read still finds both requests in the file, so the service has to remember the
        // dismissal itself to keep the row away.
        c.refreshPendingRequests(true);
        EXPECT_EQ(c.pendingRequests().size(), 1);
        EXPECT_TRUE(notifier.posted.isEmpty()) << "a dismissed request is never announced again";
    }
    c.refreshPendingRequests(true);
    EXPECT_EQ(AgentOutbox::pending(file), QList<AgentOutbox::Request>{kept});
    EXPECT_EQ(c.pendingRequests(), QList<AgentOutbox::Request>{kept});
    EXPECT_TRUE(notifier.posted.isEmpty());
}

TEST_F(CollabServiceTest, ARequestForSomeoneNotLinkedIsNeverSent)
{
    AgentOutbox::Request gone = request("Old friend", "u-gone", "Gone Person");
    queueRequest(gone);
    // Signed out, the service can't tell whether the peer is linked, so the request is kept for
    // another try. Once the list is known and the peer is not on it, the same release drops the
    // request.
    adaSession.setSession(std::nullopt);
    CollabService& c = ada();
    EXPECT_FALSE(await([&](auto done) { c.release(gone, done); }));
    EXPECT_EQ(c.lastError(), "still checking who's linked — try again in a moment");
    EXPECT_EQ(c.pendingRequests().size(), 1);

    adaSession.setSession(ServiceSession{"u-ada", "tok-ada"});
    poll(c);
    EXPECT_FALSE(await([&](auto done) { c.release(gone, done); }));
    EXPECT_EQ(c.lastError(), "Gone Person isn't linked any more");
    EXPECT_TRUE(c.pendingRequests().isEmpty());
    EXPECT_TRUE(service.requests("POST", "/v1/peers/").isEmpty());
}

// The task card's hand-off: one send per task at a time, and the task leaves todos.md only
// after the service took it.
TEST_F(CollabServiceTest, OneHandOffPerTaskAtATime)
{
    coworkers.link("u-ada", "u-ben");
    CollabService& c = ada();
    TodoItem mine;
    mine.id = QUuid::createUuid();
    mine.title = "Draft memo";
    // The text after the CONTEXT: prefix becomes the hand-off's note, without the prefix.
    mine.notes = {"CONTEXT: the summary first"};
    std::optional<bool> first;
    // The return value says whether the hand-off was started; how it went comes later through the
    // callback. A second call for the same task is therefore refused at once.
    EXPECT_TRUE(c.handOff(mine, c.peers().first(), [&](bool ok) { first = ok; }));
    EXPECT_TRUE(c.handingOff(mine));
    EXPECT_FALSE(c.handOff(mine, c.peers().first()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return first.has_value(); }, 10000));
    EXPECT_TRUE(*first);
    EXPECT_FALSE(c.handingOff(mine));
    EXPECT_EQ(requests("POST", "/v1/peers/u-ben/handoffs"), 1);
    ASSERT_EQ(adaStore.removed.size(), 1);
    EXPECT_EQ(adaStore.removed.first(), mine);
    EXPECT_EQ(coworkers.handoffs().first().payload.value("note").toString(), "the summary first");

    // The count stays at one, from the first hand-off: a failed send takes nothing off the list.
    service.setFault("POST", "/v1/peers/<id>/handoffs", FakeFault::failWith(500, 1));
    EXPECT_FALSE(await([&](auto done) { c.handOff(mine, c.peers().first(), done); }));
    EXPECT_EQ(adaStore.removed.size(), 1);
}

} // namespace
