#include "OpsFixture.h"

#include "vault/BlockClass.h"

using namespace corvantis;
using namespace corvantis::test;

namespace {

class BoardMovesTest : public OpsFixture {};

TEST_F(BoardMovesTest, ReorderingMovesTheBlockAndJoinsTheEnergyBlock)
{
    put("todos.md", "# Todos\n- [ ] a | effort: 30m | block: deep\n  note a\n- [ ] b | effort: 30m\n- [ ] c | effort: 30m\n");
    ScheduleStore& store = readStore();
    ASSERT_EQ(store.queue().today.size(), 3);
    const QUuid a = todayId("a");
    EXPECT_EQ(store.index(a, ScheduleStore::Section::today), 0);
    EXPECT_EQ(store.index(a, ScheduleStore::Section::backlog), std::nullopt);

    // Stale drops are ignored.
    store.moveTask(a, 3, ScheduleStore::Section::today);
    store.moveTask(a, 0, ScheduleStore::Section::today);
    store.moveTask(a, 1, ScheduleStore::Section::tomorrow);
    EXPECT_EQ(pendingCommit(), "");

    store.moveTask(a, 2, ScheduleStore::Section::today);
    EXPECT_EQ(todos(), "# Todos\n- [ ] b | effort: 30m\n- [ ] c | effort: 30m\n- [ ] a | effort: 30m | block: light\n  note a\n");
    EXPECT_EQ(pendingCommit(), "app: update todos");

    // Dragged up, the task goes directly above the anchor.
    store.moveTask(todayId("c"), 0, ScheduleStore::Section::today);
    EXPECT_EQ(todos(), "# Todos\n- [ ] c | effort: 30m\n- [ ] b | effort: 30m\n- [ ] a | effort: 30m | block: light\n  note a\n");
}

TEST_F(BoardMovesTest, AnAnchorDeletedMeanwhileStopsTheMove)
{
    put("todos.md", "- [ ] a | effort: 30m\n- [ ] b | effort: 30m\n- [ ] c | effort: 30m");
    ScheduleStore& store = readStore();
    const QUuid a = todayId("a");
    const int to = *store.index(todayId("c"), ScheduleStore::Section::today);
    put("todos.md", "- [ ] a | effort: 30m\n- [ ] b | effort: 30m");
    store.moveTask(a, to, ScheduleStore::Section::today);
    EXPECT_EQ(notice(), notFound);
    EXPECT_EQ(todos(), "- [ ] a | effort: 30m\n- [ ] b | effort: 30m");
}

TEST_F(BoardMovesTest, MovingToASectionSetsOrClearsTheDeferDay)
{
    put("todos.md", "- [ ] a | effort: 30m\n- [ ] b | effort: 30m\n- [ ] later | defer: 2026-03-11 | effort: 30m");
    ScheduleStore& store = readStore();
    const QUuid b = todayId("b");
    store.moveTaskToSection(todayId("a"), ScheduleStore::Section::backlog);
    store.moveTaskToSection(idOf(store.queue().tomorrow, "later"), ScheduleStore::Section::today);
    EXPECT_EQ(todos(), "- [ ] a | effort: 30m | defer: 2026-03-12\n- [ ] b | effort: 30m\n- [ ] later | effort: 30m");
    // Ticked off elsewhere since the plan: an open task no longer, so not found.
    put("todos.md", "- [ ] a | effort: 30m | defer: 2026-03-12\n- [x] b | effort: 30m\n- [ ] later | effort: 30m");
    store.moveTaskToSection(b, ScheduleStore::Section::tomorrow);
    EXPECT_EQ(notice(), notFound);
    EXPECT_EQ(todos(), "- [ ] a | effort: 30m | defer: 2026-03-12\n- [x] b | effort: 30m\n- [ ] later | effort: 30m");
}

} // namespace
