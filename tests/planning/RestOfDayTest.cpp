/*
 * Checks what the scheduler says about the remainder of a day: when it ends, which tasks still
 * fit, and how the finishing time is worded. Times are on 4 March 2025 unless a case names another
 * day, and each case passes its own current time, so the real clock plays no part.
 */
#include "QtPrinters.h"
#include "planning/Scheduler.h"
#include "support/TestEnvironment.h"
#include "vault/TodoParser.h"

#include <gtest/gtest.h>

using namespace corvantis;

namespace {

QDateTime restAt(int h, int m = 0, int day = 4)
{
    return QDateTime(QDate(2025, 3, day), QTime(h, m));
}

MemoryContext context(qint64 capacity, int adminEnd = 22)
{
    MemoryContext c;
    c.dailyCapacityMinutes = capacity;
    c.energy.adminEnd = adminEnd;
    return c;
}

QStringList restTitles(const QList<TodoItem>& items)
{
    QStringList out;
    for (const TodoItem& t : items)
        out.append(t.title);
    return out;
}

} // namespace

TEST(RestOfDay, EndOfDay)
{
    EXPECT_EQ(Scheduler::endOfDay(restAt(9), context(240, 22)), restAt(22));
    // Hour 24 is no valid clock time, so it must become midnight at the start of the next day.
    EXPECT_EQ(Scheduler::endOfDay(restAt(9), context(240, 24)), restAt(0, 0, 5));
    // An end already passed stays on the same day and does not roll over to tomorrow.
    EXPECT_EQ(Scheduler::endOfDay(restAt(23, 30), context(240, 22)), restAt(22));
    // 02:00 does not exist on the spring-forward day in Berlin: the next existing time.
    EXPECT_EQ(Scheduler::endOfDay(QDateTime(QDate(2025, 3, 30), QTime(1, 0)), context(240, 2)),
              QDateTime(QDate(2025, 3, 30), QTime(3, 0)));
}

TEST(RestOfDay, ReflowKeepsWhatFitsTheBudget)
{
    const auto todos = TodoParser::parse({"- [ ] Sixty | effort: 60m", "- [ ] FortyFive | effort: 45m",
                                          "- [ ] Thirty | effort: 30m", "- [ ] Zero | effort: 0m",
                                          "- [ ] Deferred | effort: 5m | defer: 2025-03-05",
                                          "- [ ] DeferredToday | effort: 0m | defer: 2025-03-04"});
    // 90 free minutes before 22:00: a meeting fills the rest.
    const QList<Commitments::Interval> busy{{restAt(21, 30), restAt(22)}};
    // From 20:00 to 22:00 is 120 minutes, less 30 for the meeting. Sixty leaves 30, FortyFive does
    // not fit, Thirty fills the rest exactly and Zero needs none. Deferred waits for the 5th, so
    // it is neither kept nor diverted.
    auto r = Scheduler::reflow(todos, context(240), restAt(20), 60, busy);
    EXPECT_EQ(restTitles(r.kept), (QStringList{"Sixty", "Thirty", "Zero", "DeferredToday"}));
    EXPECT_EQ(restTitles(r.diverted), QStringList{"FortyFive"});
    // A kept task comes back unchanged.
    EXPECT_EQ(r.kept[0], todos[0]);

    // With 300 minutes against a capacity of 240 no room is left, yet tasks of no effort stay.
    r = Scheduler::reflow(todos, context(240), restAt(9), 300, {});
    EXPECT_EQ(restTitles(r.kept), (QStringList{"Zero", "DeferredToday"}));
    // At 23:30 the day has ended, so free time is zero even with the capacity untouched.
    r = Scheduler::reflow(todos, context(240), restAt(23, 30), 0, {});
    EXPECT_EQ(restTitles(r.diverted), (QStringList{"Sixty", "FortyFive", "Thirty"}));
    // 60 + 45 + 30 = 135, so filling the capacity exactly still fits.
    r = Scheduler::reflow(todos, context(135), restAt(9), 0, {});
    EXPECT_EQ(restTitles(r.kept), (QStringList{"Sixty", "FortyFive", "Thirty", "Zero", "DeferredToday"}));
    // Subtracting the smallest 64-bit value from the capacity would overflow; the result must be
    // plenty of room.
    r = Scheduler::reflow(todos, context(240), restAt(9), std::numeric_limits<qint64>::min(), {});
    EXPECT_EQ(r.diverted.size(), 0);
}

TEST(RestOfDay, WheelsDownTexts)
{
    EXPECT_EQ(Scheduler::wheelsDownDayOffset(restAt(9), restAt(17, 45)), 0);
    EXPECT_EQ(Scheduler::wheelsDownReadout(restAt(9), restAt(17, 45)), "17:45");
    // The offset counts calendar days, while the readout switches to elapsed time: 09:00 to 11:30
    // the next day is 26 hours 30 minutes.
    EXPECT_EQ(Scheduler::wheelsDownDayOffset(restAt(9), restAt(11, 30, 5)), 1);
    EXPECT_EQ(Scheduler::wheelsDownReadout(restAt(9), restAt(11, 30, 5)), "26H 30M");
    EXPECT_EQ(Scheduler::wheelsDownDayOffset(restAt(9), restAt(9, 0, 3)), -1);
    EXPECT_EQ(Scheduler::wheelsDownLabel(0, 0), "done by");
    EXPECT_EQ(Scheduler::wheelsDownLabel(1, 0), "until done");
    // A negative offset is worded like today, and one event takes the singular.
    EXPECT_EQ(Scheduler::wheelsDownLabel(-2, 1), "done by \u00B7 1 event");
    EXPECT_EQ(Scheduler::wheelsDownLabel(1, 3), "until done \u00B7 3 events");
}
