/*
 * Checks the calendar arithmetic on plain values, with no reader or clock: which events block
 * time, how intervals are joined, how much time is left and where work ends around them. Intervals
 * that only touch the edge of a range count for nothing in it.
 */
#include "planning/Commitments.h"

#include <gtest/gtest.h>

using namespace corvantis;
using Commitments::Event;
using Commitments::Interval;

namespace {

QDateTime atHour(int h, int m = 0)
{
    return QDateTime(QDate(2026, 3, 2), QTime(h, m));
}

Event meeting(QDateTime s, QDateTime e)
{
    Event ev;
    ev.start = std::move(s);
    ev.end = std::move(e);
    return ev;
}

} // namespace

TEST(Commitments, BusySkipsNonBlockingEventsAndClips)
{
    // Sets one flag per round; each alone must be enough to keep an event from blocking.
    for (int flag = 0; flag < 4; ++flag) {
        Event e = meeting(atHour(9), atHour(10));
        (flag == 0 ? e.isAllDay : flag == 1 ? e.isFree : flag == 2 ? e.declined : e.canceled) = true;
        EXPECT_TRUE(Commitments::busy({e}, atHour(8), atHour(23)).isEmpty()) << flag;
    }
    // A range from 09:30 cuts the 09:00 to 10:00 meeting to its second half; a range from 10:00
    // leaves nothing of it, not an empty interval.
    EXPECT_EQ(Commitments::busy({meeting(atHour(9), atHour(10))}, atHour(9, 30), atHour(23)), (QList<Interval> {{atHour(9, 30), atHour(10)}}));
    EXPECT_TRUE(Commitments::busy({meeting(atHour(9), atHour(10))}, atHour(10), atHour(23)).isEmpty());
    EXPECT_EQ(Commitments::busy({meeting(atHour(22), atHour(23, 30))}, atHour(8), atHour(23)), (QList<Interval> {{atHour(22), atHour(23)}}));
    EXPECT_TRUE(Commitments::busy({meeting(atHour(23), atHour(23, 30))}, atHour(8), atHour(23)).isEmpty());
    // Overlaps stay separate, sorted by start; equal starts keep input order.
    EXPECT_EQ(Commitments::busy({meeting(atHour(11), atHour(12)), meeting(atHour(10), atHour(11, 30)), meeting(atHour(10), atHour(10, 15))}, atHour(8), atHour(23)),
              (QList<Interval> {{atHour(10), atHour(11, 30)}, {atHour(10), atHour(10, 15)}, {atHour(11), atHour(12)}}));
}

// Merging from 08:00 drops 07:00 to 08:00, joins 09:00 to 10:00 with 10:00 to 11:00 since they
// touch, and swallows 09:15 to 09:30. Free time is in seconds: three hours less the half hour from
// 11:30 is 9000.
TEST(Commitments, MergedAndFreeTime)
{
    EXPECT_EQ(Commitments::merged({{atHour(10), atHour(11)}, {atHour(9), atHour(10)}, {atHour(9, 15), atHour(9, 30)}, {atHour(7), atHour(8)}}, atHour(8)),
              (QList<Interval> {{atHour(9), atHour(11)}}));
    EXPECT_EQ(Commitments::freeTime(atHour(9), atHour(12), {{atHour(10), atHour(11)}}), 7200.0);
    EXPECT_EQ(Commitments::freeTime(atHour(9), atHour(12), {{atHour(8), atHour(13)}}), 0.0);
    EXPECT_EQ(Commitments::freeTime(atHour(9), atHour(9), {}), 0.0);
    EXPECT_EQ(Commitments::freeTime(atHour(9), atHour(12), {}), 10800.0);
    EXPECT_EQ(Commitments::freeTime(atHour(9), atHour(12), {{atHour(12), atHour(13)}, {atHour(11, 30), atHour(14)}}), 9000.0);
}

TEST(Commitments, FlowSplitsEffortsAroundBusyTime)
{
    struct Case {
        QList<qint64> efforts;
        QDateTime from;
        QList<Interval> busy;
        QList<QDateTime> ends;
        QDateTime finish;
        int counted;
    };
    // Efforts are minutes done one after another. In the first case 30 end at 09:30; of the next
    // 60, 15 fit before 09:45 and the other 45 run from 10:15 to 11:00. An effort of zero or less
    // ends where it starts, even inside a busy interval.
    const Case cases[] = {
        {{30, 60}, atHour(9), {{atHour(9, 45), atHour(10, 15)}}, {atHour(9, 30), atHour(11)}, atHour(11), 1},
        {{15, 10}, atHour(9), {{atHour(9, 15), atHour(10)}}, {atHour(9, 15), atHour(10, 10)}, atHour(10, 10), 1},
        {{15}, atHour(9, 30), {{atHour(9), atHour(10)}}, {atHour(10, 15)}, atHour(10, 15), 1},
        {{0, -5}, atHour(9, 30), {{atHour(9), atHour(10)}}, {atHour(9, 30), atHour(9, 30)}, atHour(9, 30), 0},
        {{}, atHour(9), {{atHour(9), atHour(10)}}, {}, atHour(9), 0},
        // Two overlapping events count as two; one ending at `from` or starting at finish not at all.
        {{60}, atHour(9), {{atHour(8), atHour(9)}, {atHour(9, 10), atHour(9, 20)}, {atHour(9, 15), atHour(9, 30)}, {atHour(10, 20), atHour(11)}},
         {atHour(10, 20)}, atHour(10, 20), 2},
    };
    for (const Case& c : cases) {
        const Commitments::Flow f = Commitments::flow(c.efforts, c.from, c.busy);
        EXPECT_EQ(f.ends, c.ends);
        EXPECT_EQ(f.finish, c.finish);
        EXPECT_EQ(f.eventsCounted, c.counted);
    }
}
