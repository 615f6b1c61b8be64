#include "OpsFixture.h"

#include "vault/BlockClass.h"

using namespace corvantis;
using namespace corvantis::test;

namespace {

class BoardMovesTest : public OpsFixture {};

// What a board move said when the store refused it, for the place the move was aimed at (the
// vault notice stays for the files themselves); empty when it said nothing.
std::string refusalOf(ScheduleStore& store, const std::function<void()>& move)
{
    QString said;
    QObject listening;
    QObject::connect(&store, &ScheduleStore::dropRefused, &listening, [&said](const QString& why) { said = why; });
    move();
    return said.toStdString();
}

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
    EXPECT_EQ(refusalOf(store, [&] { store.moveTask(a, to, ScheduleStore::Section::today); }), notFound);
    EXPECT_EQ(notice(), "");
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
    EXPECT_EQ(refusalOf(store, [&] { store.moveTaskToSection(b, ScheduleStore::Section::tomorrow); }), notFound);
    EXPECT_EQ(notice(), "");
    EXPECT_EQ(todos(), "- [ ] a | effort: 30m | defer: 2026-03-12\n- [x] b | effort: 30m\n- [ ] later | effort: 30m");
}

} // namespace

namespace {

const std::string staleDrop = "that list changed before the drop landed — nothing was moved, try again";
const std::string unkeptOrder = "the plan keeps those in deadline and priority order — nothing was moved";

// The board offers a reorder only where the plan keeps it: among tasks of one deadline and
// priority the file order decides, across them the planner would put the task straight back.
TEST_F(BoardMovesTest, OnlyReordersThePlanKeepsAreOffered)
{
    put("todos.md", "- [ ] due | effort: 15m | deadline: 2026-03-11\n- [ ] first | effort: 15m | priority: 1\n"
                    "- [ ] b | effort: 15m\n- [ ] c | effort: 15m\n- [ ] deep one | effort: 1h 30m\n");
    ScheduleStore& store = readStore();
    const auto today = ScheduleStore::Section::today;
    struct Case {
        const char* title;
        int to;
        bool kept;
    };
    // Today: the deep block first, then the light one in plan order.
    QStringList order;
    for (const TodoItem& t : store.queue().today)
        order.append(t.title);
    ASSERT_EQ(order, (QStringList{"deep one", "due", "first", "b", "c"}));
    const QList<Case> cases{
        {"c", 3, true},         // above b: same deadline and priority
        {"b", 4, true},         // below c
        {"b", 2, false},        // above a higher priority
        {"c", 1, false},        // above an earlier deadline
        {"due", 3, false},      // an earlier deadline dropped lower
        {"c", 0, true},         // into the deep block, above its task
        {"deep one", 4, true},  // from the deep block to the end of the light one
        {"b", 9, false},        // no such place
    };
    for (const Case& c : cases)
        EXPECT_EQ(store.canReorder(todayId(c.title), c.to, today), c.kept) << c.title << " -> " << c.to;

    const std::string before = todos();
    EXPECT_EQ(refusalOf(store, [&] { store.moveTask(todayId("c"), 2, today); }), unkeptOrder);
    EXPECT_EQ(notice(), "");
    EXPECT_EQ(todos(), before);
    EXPECT_EQ(pendingCommit(), "");
}

// An agent changes a task while the person drags: the drop is refused with a word (for the place
// it was aimed at), whether the change reached the plan already or the store learns of it only
// now.
TEST_F(BoardMovesTest, ADropOnAChangedPlanIsRefusedAloud)
{
    put("todos.md", "- [ ] a | effort: 30m\n- [ ] b | effort: 30m\n- [ ] c | effort: 30m\n");
    ScheduleStore& store = readStore();
    const auto today = ScheduleStore::Section::today;
    const QUuid a = todayId("a");
    const QUuid c = todayId("c");
    ASSERT_TRUE(store.canReorder(c, 0, today));

    // Not yet seen by the store: the agent gives "a" a deadline, which puts it out of reach.
    sed("todos.md", "1s/$/ | deadline: 2026-03-11/");
    const std::string byAgent = todos();
    EXPECT_EQ(refusalOf(store, [&] { store.moveTask(c, 0, today); }), notFound);
    EXPECT_EQ(todos(), byAgent);

    // Already planned: the board still holds the old id of "a".
    EXPECT_EQ(refusalOf(store, [&] { store.moveTask(a, 2, today); }), staleDrop);
    EXPECT_EQ(refusalOf(store, [&] { store.moveTaskToSection(a, ScheduleStore::Section::backlog); }), staleDrop);
    EXPECT_EQ(notice(), "");
    EXPECT_FALSE(store.canReorder(todayId("c"), 0, today));
    EXPECT_EQ(todos(), byAgent);

    store.moveTask(todayId("c"), 1, today);
    EXPECT_EQ(todos(), "- [ ] a | effort: 30m | deadline: 2026-03-11\n- [ ] c | effort: 30m\n- [ ] b | effort: 30m\n");
}

} // namespace
