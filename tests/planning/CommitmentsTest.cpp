#include "planning/Commitments.h"

#include <gtest/gtest.h>

using namespace corvantis;
using Commitments::Event;
using Commitments::Interval;

namespace {

QDateTime at(int h, int m = 0)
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
    for (int flag = 0; flag < 4; ++flag) {
        Event e = meeting(at(9), at(10));
        (flag == 0 ? e.isAllDay : flag == 1 ? e.isFree : flag == 2 ? e.declined : e.canceled) = true;
        EXPECT_TRUE(Commitments::busy({e}, at(8), at(23)).isEmpty()) << flag;
    }
    EXPECT_EQ(Commitments::busy({meeting(at(9), at(10))}, at(9, 30), at(23)), (QList<Interval> {{at(9, 30), at(10)}}));
    EXPECT_TRUE(Commitments::busy({meeting(at(9), at(10))}, at(10), at(23)).isEmpty());
    EXPECT_EQ(Commitments::busy({meeting(at(22), at(23, 30))}, at(8), at(23)), (QList<Interval> {{at(22), at(23)}}));
    EXPECT_TRUE(Commitments::busy({meeting(at(23), at(23, 30))}, at(8), at(23)).isEmpty());
    // Overlaps stay separate, sorted by start; equal starts keep input order.
    EXPECT_EQ(Commitments::busy({meeting(at(11), at(12)), meeting(at(10), at(11, 30)), meeting(at(10), at(10, 15))}, at(8), at(23)),
              (QList<Interval> {{at(10), at(11, 30)}, {at(10), at(10, 15)}, {at(11), at(12)}}));
}

TEST(Commitments, MergedAndFreeTime)
{
    EXPECT_EQ(Commitments::merged({{at(10), at(11)}, {at(9), at(10)}, {at(9, 15), at(9, 30)}, {at(7), at(8)}}, at(8)),
              (QList<Interval> {{at(9), at(11)}}));
    EXPECT_EQ(Commitments::freeTime(at(9), at(12), {{at(10), at(11)}}), 7200.0);
    EXPECT_EQ(Commitments::freeTime(at(9), at(12), {{at(8), at(13)}}), 0.0);
    EXPECT_EQ(Commitments::freeTime(at(9), at(9), {}), 0.0);
    EXPECT_EQ(Commitments::freeTime(at(9), at(12), {}), 10800.0);
    EXPECT_EQ(Commitments::freeTime(at(9), at(12), {{at(12), at(13)}, {at(11, 30), at(14)}}), 9000.0);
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
    const Case cases[] = {
        {{30, 60}, at(9), {{at(9, 45), at(10, 15)}}, {at(9, 30), at(11)}, at(11), 1},
        {{15, 10}, at(9), {{at(9, 15), at(10)}}, {at(9, 15), at(10, 10)}, at(10, 10), 1},
        {{15}, at(9, 30), {{at(9), at(10)}}, {at(10, 15)}, at(10, 15), 1},
        {{0, -5}, at(9, 30), {{at(9), at(10)}}, {at(9, 30), at(9, 30)}, at(9, 30), 0},
        {{}, at(9), {{at(9), at(10)}}, {}, at(9), 0},
        // Two overlapping events count as two; one ending at `from` or starting at finish not at all.
        {{60}, at(9), {{at(8), at(9)}, {at(9, 10), at(9, 20)}, {at(9, 15), at(9, 30)}, {at(10, 20), at(11)}},
         {at(10, 20)}, at(10, 20), 2},
    };
    for (const Case& c : cases) {
        const Commitments::Flow f = Commitments::flow(c.efforts, c.from, c.busy);
        EXPECT_EQ(f.ends, c.ends);
        EXPECT_EQ(f.finish, c.finish);
        EXPECT_EQ(f.eventsCounted, c.counted);
    }
}
