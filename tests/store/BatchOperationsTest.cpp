#include "OpsFixture.h"

#include "vault/BlockClass.h"

using namespace corvantis;
using namespace corvantis::test;

namespace {

class BatchOperationsTest : public OpsFixture {};

TEST_F(BatchOperationsTest, GoAroundDefersWhatNoLongerFitsInOneWrite)
{
    put("todos.md", "- [ ] small | effort: 30m\n- [ ] mid | effort: 1h");
    ScheduleStore& store = readStore();
    store.goAround();
    EXPECT_EQ(store.lastGoAround(), (ScheduleStore::GoAroundSummary{2, 0}));
    EXPECT_EQ(todos(), "- [ ] small | effort: 30m\n- [ ] mid | effort: 1h");
    EXPECT_EQ(pendingCommit(), "");

    // Over the day's capacity: the repeating task goes to tomorrow and keeps its carry count.
    put("todos.md", "- [ ] small | effort: 30m\n- [ ] big | effort: 3h | carried: 2\n- [ ] daily | effort: 2h | repeat: daily | carried: 1");
    store.recompute(); // as the watcher's report of the change would
    store.goAround();
    EXPECT_EQ(store.lastGoAround(), (ScheduleStore::GoAroundSummary{2, 1}));
    EXPECT_EQ(todos(), "- [ ] small | effort: 30m\n- [ ] big | effort: 3h | carried: 2\n"
                       "- [ ] daily | effort: 2h | repeat: daily | carried: 1 | defer: 2026-03-11");
    EXPECT_EQ(pendingCommit(), "app: update todos");

    // Late in the evening only the small one still fits.
    m_clock.set(QDateTime(QDate(2026, 3, 10), QTime(21, 0)));
    store.goAround();
    EXPECT_EQ(store.lastGoAround()->kept, 1);
    EXPECT_EQ(todos(), "- [ ] small | effort: 30m\n- [ ] big | effort: 3h | defer: 2026-03-11 | carried: 3\n"
                       "- [ ] daily | effort: 2h | repeat: daily | carried: 1 | defer: 2026-03-11");
    store.setLastGoAround(std::nullopt);
    EXPECT_EQ(store.lastGoAround(), std::nullopt);
}

TEST_F(BatchOperationsTest, ClosingTheDayAppliesEveryDecisionAndLogsTheClose)
{
    put("todos.md", "- [ ] scrap me | effort: 15m\n  * [ ] a step\n- [ ] to backlog | effort: 15m | timer: 2026-03-10 17:00\n"
                    "  backlog note\n- [ ] undecided | effort: 15m | carried: 2\n- [x] shipped | effort: 15m\n- [ ] last | effort: 15m");
    put("done.md", "## 2026-03-10\n- [x] shipped | effort: 15m | at: 09:00\n");
    m_clock.set(QDateTime(QDate(2026, 3, 10), QTime(17, 30)));
    ScheduleStore& store = readStore();
    ASSERT_EQ(store.queue().today.size(), 4);
    QHash<QUuid, ScheduleStore::EndOfDayChoice> decisions;
    decisions.insert(todayId("scrap me"), ScheduleStore::EndOfDayChoice::scrap);
    decisions.insert(todayId("to backlog"), ScheduleStore::EndOfDayChoice::backlog);
    decisions.insert(todayId("last"), ScheduleStore::EndOfDayChoice::scrap);
    store.closeDay(decisions);
    EXPECT_EQ(todos(), "- [ ] undecided | effort: 15m | defer: 2026-03-11 | carried: 3\n- [x] shipped | effort: 15m\n"
                       "- [ ] to backlog | effort: 15m | spent: 30m\n  backlog note");
    EXPECT_EQ(done(), "## 2026-03-10\n- [x] shipped | effort: 15m | at: 09:00\n> scrapped: last\n> scrapped: scrap me\n"
                      "> closed 17:30 | shipped: 1 | diverted: 1 | scrapped: 2\n");
    EXPECT_TRUE(store.todayDoneDay()->closed.value_or("").startsWith("17:30"));
}

TEST_F(BatchOperationsTest, AClosedDayWithNothingOpenStillLogsTheClose)
{
    put("todos.md", "- [x] shipped | effort: 15m");
    put("done.md", "## 2026-03-10\n- [x] shipped | effort: 15m | at: 09:00\n");
    ScheduleStore& store = readStore();
    store.closeDay({});
    EXPECT_EQ(todos(), "- [x] shipped | effort: 15m");
    EXPECT_EQ(done(), "## 2026-03-10\n- [x] shipped | effort: 15m | at: 09:00\n> closed 09:30 | shipped: 1 | diverted: 0 | scrapped: 0\n");
}

} // namespace
