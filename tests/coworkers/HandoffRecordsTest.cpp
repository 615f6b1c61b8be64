/*
 * Pins down three rules of the shared-task records: how a stored status answers a reported one,
 * how words turn into statuses and origins, and what makes two items the same or different. The
 * checks work on plain values, with no service or store behind them.
 */
#include "coworkers/HandoffRecords.h"

#include <gtest/gtest.h>

using namespace corvantis;

namespace {

TEST(HandoffRecords, StatusesMoveOneStepForwardOnly)
{
    using S = TaskStatus;
    // This order indexes both the rows and the columns of the table below, so a change here means
    // reordering the table too. Done reported against a stored delivered keeps delivered, because
    // accepted has to come between.
    const QList<S> all{S::delivered, S::accepted, S::declined, S::done};
    // Rows: the stored status; columns: what is reported, in the order of `all`.
    const QList<QList<S>> kept{
        {S::delivered, S::accepted, S::declined, S::delivered},
        {S::accepted, S::accepted, S::accepted, S::done},
        {S::declined, S::declined, S::declined, S::declined},
        {S::done, S::done, S::done, S::done},
    };
    for (int i = 0; i < all.size(); ++i) {
        for (int j = 0; j < all.size(); ++j)
            EXPECT_EQ(advanced(all[i], all[j]), kept[i][j]) << word(all[i]).toStdString() << " <- " << word(all[j]).toStdString();
    }
}

TEST(HandoffRecords, WordsAreReadExactly)
{
    for (TaskStatus s : {TaskStatus::delivered, TaskStatus::accepted, TaskStatus::declined, TaskStatus::done})
        EXPECT_EQ(taskStatusFromWord(word(s)), s);
    // Case and surrounding spaces count, so a near miss gives nullopt and not a default status.
    for (const char* bad : {"Delivered", " done", "done ", ""})
        EXPECT_EQ(taskStatusFromWord(QString(bad)), std::nullopt) << bad;
    EXPECT_EQ(taskOriginFromWord("agent"), TaskOrigin::agent);
    EXPECT_EQ(taskOriginFromWord("human"), TaskOrigin::human);
    for (const char* bad : {"Agent", "", " human"})
        EXPECT_EQ(taskOriginFromWord(QString(bad)), std::nullopt) << bad;
}

TEST(HandoffRecords, ItemsTakeTheirIdentityFromTheirTask)
{
    SharedTask t{QUuid::createUuid(), "x", {}, {}, {}, {}, {}};
    const InboxItem in{t, "Ana", TaskStatus::delivered, true, TaskOrigin::human, "u-ana"};
    const OutboxItem out{t, "Ana", TaskStatus::delivered, false, TaskOrigin::human, "u-ana"};
    EXPECT_EQ(in.id(), out.id());
    // Only the unread flag changes in the copy, which shows that equality covers it although the
    // id stays the same.
    InboxItem seen = in;
    seen.unread = false;
    EXPECT_NE(in, seen);
}

} // namespace
