/*
 * Checks how a page of hand-off rows is folded into a snapshot of inbox, outbox and cursor. Each
 * test builds rows, applies them for the user `u-me` and compares the new snapshot, often using it
 * as the start of the next step. Together they fix the order of the lists, which status changes
 * are taken, which rows are passed over, and that the cursor advances even past rows that change
 * nothing.
 */
#include "coworkers/CollabFeed.h"

#include <gtest/gtest.h>

using namespace corvantis;

namespace {

const QString kMe = "u-me";

// Pads the number to twelve digits, so 3 ends in `000000000003`. Equal numbers give equal ids,
// which is how tests send several rows about one hand-off.
QUuid idOf(int n)
{
    return QUuid(QStringLiteral("{00000000-0000-4000-8000-%1}").arg(n, 12, 10, QChar('0')));
}

// By default the row comes from Ana to the person, so it lands in the inbox; swap the users for an
// outbox row.
HandoffRow feedRow(int n, qint64 seq, const QString& status, const QString& from = "u-ana", const QString& to = kMe)
{
    HandoffRow r;
    r.id = idOf(n);
    r.fromUser = from;
    r.toUser = to;
    r.fromName = "Ana";
    r.toName = "Me";
    r.payload.title = QStringLiteral("task %1").arg(n);
    r.origin = "human";
    r.status = status;
    r.seq = seq;
    return r;
}

QList<QUuid> inboxIds(const CollabFeed::Snapshot& s)
{
    QList<QUuid> ids;
    for (const InboxItem& i : s.inbox)
        ids.append(i.task.id);
    return ids;
}

TEST(CollabFeed, NewHandOffsLeadTheirListsNewestFirstAndRowsApplyInOrder)
{
    CollabFeed::Snapshot start;
    start.inbox.append(InboxItem{{idOf(9), "old", {}, {}, {}, {}, {}}, "Ana", TaskStatus::accepted, false,
                                 TaskOrigin::human, "u-ana"});
    // Rows are handed over as 3, 1, 2 but applied by `seq`. Each new one goes to the front, which
    // gives 3, 2, 1 and then the older 9.
    const auto s = CollabFeed::apply({feedRow(3, 3, "delivered"), feedRow(1, 1, "delivered"), feedRow(2, 2, "delivered")},
                                     kMe, start);
    EXPECT_EQ(inboxIds(s), (QList<QUuid>{idOf(3), idOf(2), idOf(1), idOf(9)}));
    EXPECT_EQ(s.cursor, 3);
    EXPECT_TRUE(s.inbox.first().unread);
    EXPECT_EQ(s.inbox.first().fromUser, "u-ana");

    // Made, then accepted in one page: one item, accepted, still unread from its first row.
    const auto two = CollabFeed::apply({feedRow(4, 7, "accepted"), feedRow(4, 5, "delivered")}, kMe, {});
    // The rows arrive with `seq` 7 before 5. Applied in the order given, the item would be made
    // from the accepted row.
    ASSERT_EQ(two.inbox.size(), 1);
    EXPECT_EQ(two.inbox.first().status, TaskStatus::accepted);
    EXPECT_TRUE(two.inbox.first().unread);
    // First seen already done: made done, not unread.
    const auto done = CollabFeed::apply({feedRow(5, 1, "done")}, kMe, {});
    EXPECT_EQ(done.inbox.first().status, TaskStatus::done);
    EXPECT_FALSE(done.inbox.first().unread);
}

TEST(CollabFeed, StatusesOfKnownHandOffsOnlyMoveForward)
{
    // Newest first puts hand-off 2 at index 0 and hand-off 1 at index 1, which the checks below
    // rely on.
    const auto s0 = CollabFeed::apply({feedRow(1, 1, "delivered"), feedRow(2, 2, "accepted")}, kMe, {});
    const auto s1 = CollabFeed::apply({feedRow(1, 3, "done"), feedRow(2, 4, "declined"), feedRow(2, 5, "delivered")},
                                      kMe, s0);
    // A delivered item does not jump to done, and an accepted one goes neither to declined nor
    // back to delivered. The cursor still reaches 5, so these rows are not asked for again.
    EXPECT_EQ(s1.inbox[1].status, TaskStatus::delivered);
    EXPECT_EQ(s1.inbox[0].status, TaskStatus::accepted);
    EXPECT_EQ(s1.cursor, 5);
}

TEST(CollabFeed, SkippedRowsStillMoveTheCursor)
{
    CollabFeed::Snapshot start;
    start.cursor = 10;
    // The first row has a status the feed does not know, the second is between two other people.
    // Rows alone would bring the cursor to 12; the extra number 14 takes it further.
    const auto s = CollabFeed::apply({feedRow(1, 11, "shelved"), feedRow(2, 12, "delivered", "u-x", "u-y")}, kMe, start,
                                     {14});
    EXPECT_TRUE(s.inbox.isEmpty());
    EXPECT_TRUE(s.outbox.isEmpty());
    EXPECT_EQ(s.cursor, 14);
    // A row numbered 4 is behind the cursor at 10, which must not move back.
    EXPECT_EQ(CollabFeed::apply({feedRow(3, 4, "delivered")}, kMe, start).cursor, 10);
    EXPECT_EQ(CollabFeed::apply({}, kMe, start), start);
}

TEST(CollabFeed, RowsGoToInboxOrOutboxByWhoIsOnWhichSide)
{
    HandoffRow mine = feedRow(1, 1, "delivered", kMe, "u-ben");
    mine.toName.reset();
    mine.origin = "agent";
    // A hand-off to oneself belongs to the inbox alone, not to both lists.
    HandoffRow self = feedRow(2, 2, "delivered", kMe, kMe);
    HandoffRow oddOrigin = feedRow(3, 3, "delivered");
    // Origins are matched by exact case: "Agent" is not "agent", so the item is taken as coming
    // from a human.
    oddOrigin.origin = "Agent";
    oddOrigin.fromName = "";
    const auto s = CollabFeed::apply({mine, self, oddOrigin}, kMe, {});
    ASSERT_EQ(s.outbox.size(), 1);
    // With no name at all a general word is shown, unlike the empty name below, which is kept.
    EXPECT_EQ(s.outbox.first().toPeer, "coworker");
    EXPECT_EQ(s.outbox.first().origin, TaskOrigin::agent);
    EXPECT_EQ(s.outbox.first().toUser, "u-ben");
    EXPECT_EQ(inboxIds(s), (QList<QUuid>{idOf(3), idOf(2)}));
    EXPECT_EQ(s.inbox.first().origin, TaskOrigin::human);
    EXPECT_EQ(s.inbox.first().fromPeer, ""); // an empty name stays empty
    EXPECT_EQ(s.inbox.first().task.from, "");
}

// Someone else sending a row with the id of the person's hand-off never touches it.
TEST(CollabFeed, AnIdReusedByAnotherSenderIsIgnored)
{
    const auto s0 = CollabFeed::apply({feedRow(1, 1, "delivered", "u-ana"), feedRow(2, 2, "accepted", kMe, "u-ben")},
                                      kMe, {});
    // Same id as Ana's hand-off but a different sender, so neither its status nor its title may be
    // taken over.
    HandoffRow forged = feedRow(1, 3, "declined", "u-eve");
    forged.payload.title = "not Ana's";
    // The outbox counterpart: the sender is right, but the recipient is not the one the hand-off
    // was made for.
    const HandoffRow forgedOut = feedRow(2, 4, "done", kMe, "u-eve");
    const auto s1 = CollabFeed::apply({forged, forgedOut}, kMe, s0);
    ASSERT_EQ(s1.inbox.size(), 1);
    EXPECT_EQ(s1.inbox.first().status, TaskStatus::delivered);
    EXPECT_EQ(s1.inbox.first().task.title, "task 1");
    ASSERT_EQ(s1.outbox.size(), 1);
    EXPECT_EQ(s1.outbox.first().status, TaskStatus::accepted);
    // Ignored rows count as read, so the cursor moves past both.
    EXPECT_EQ(s1.cursor, 4);
}

} // namespace
