#include "vault/BlockClass.h"
#include "vault/DayQueue.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace corvantis;

TEST(BlockClass, ReadsOnlyTheExactLowerCaseWords)
{
    for (BlockClass b : allBlockClasses())
        EXPECT_EQ(blockClassFromRaw(rawValue(b)), b);
    EXPECT_EQ(blockClassFromRaw(u"deep"), BlockClass::deep);
    EXPECT_EQ(blockClassFromRaw(u"light"), BlockClass::light);
    EXPECT_EQ(blockClassFromRaw(u"admin"), BlockClass::admin);
    // Words are neither trimmed nor case-folded, so near misses are refused just like an unknown
    // word or an empty one.
    for (const char16_t* bad : {u"Deep", u"LIGHT", u"admin ", u" deep", u"", u"focus"})
        EXPECT_FALSE(blockClassFromRaw(bad).has_value()) << QString::fromUtf16(bad).toStdString();
    // The order is part of the contract here: deep, light, admin.
    const auto& all = allBlockClasses();
    EXPECT_EQ(std::vector<BlockClass>(all.begin(), all.end()),
              (std::vector<BlockClass>{BlockClass::deep, BlockClass::light, BlockClass::admin}));
    // Needs BlockClass to be hashable; the repeated deep collapses, leaving two.
    const QSet<BlockClass> set{BlockClass::deep, BlockClass::deep, BlockClass::admin};
    EXPECT_EQ(set.size(), 2);
}

TEST(DayQueue, EqualityIsOrderSensitive)
{
    TodoItem a;
    a.title = "A";
    TodoItem b;
    b.title = "B";
    DayQueue q1{{a, b}, {}, {}, {}};
    DayQueue q2{{b, a}, {}, {}, {}};
    EXPECT_NE(q1, q2);
    q2.today = {a, b};
    EXPECT_EQ(q1, q2);
    // The first lists are equal again by now, so this shows that a difference in another list is
    // enough.
    q2.backlog.append(a);
    EXPECT_NE(q1, q2);
    EXPECT_EQ(DayQueue{}, DayQueue{});
}

namespace {

TodoItem titled(const QString& title, qsizetype line, std::optional<BlockClass> block = std::nullopt)
{
    TodoItem t;
    t.title = title;
    t.lineIndex = line;
    t.block = block;
    return t;
}

// Reduces a plan to its titles, so that a wrong order or choice of tasks is easy to read in a
// failure.
QStringList titlesOf(const PlannedTasks& tasks)
{
    QStringList out;
    for (const TodoItem& t : tasks)
        out << t.title;
    return out;
}

} // namespace

TEST(PlannedTasks, PlacedTasksReadAsTheParsedOnesWithThePlansRationaleAndBlock)
{
    QList<TodoItem> parsed{titled("a", 0), titled("b", 1, BlockClass::admin), titled("c", 2)};
    // Gives the task a rationale of its own, to show that the one passed to place replaces it.
    parsed[1].setRationale(QString("from the parser"));
    PlannedTasks plan = PlannedTasks::over(parsed, 2);
    // The first argument is an index into the parsed list, and tasks appear in the order they were
    // placed: 2 and then 1 gives "c", "b".
    plan.place(2, "today — fits", BlockClass::deep);
    plan.place(1, "later", std::nullopt);

    ASSERT_EQ(plan.size(), 2);
    EXPECT_EQ(titlesOf(plan), (QStringList{"c", "b"}));
    EXPECT_EQ(plan[0].rationale(), QString("today — fits"));
    EXPECT_EQ(plan[0].assignedBlock, BlockClass::deep);
    EXPECT_EQ(plan[1].rationale(), QString("later"));
    EXPECT_EQ(plan[1].assignedBlock, std::nullopt);
    // The block parsed from the task is separate from the one the plan assigns. Placing "b" with
    // no assigned block must leave its own admin as it was.
    EXPECT_EQ(plan[1].block, BlockClass::admin);
    // The plan still gives access to the task as parsed, with "from the parser" as its rationale.
    EXPECT_EQ(plan.parsed(1), parsed[1]);

    // Every other field is the parsed task's.
    TodoItem expected = parsed[2];
    expected.setRationale(QString("today — fits"));
    expected.assignedBlock = BlockClass::deep;
    EXPECT_EQ(plan.first(), expected);

    // The plan is a value: the parsed list changed afterwards leaves it as it was.
    parsed[2].title = "changed";
    parsed.removeFirst();
    EXPECT_EQ(titlesOf(plan), (QStringList{"c", "b"}));
}

TEST(PlannedTasks, EachTaskKeepsItsOwnRationaleWhereTextsAreSharedOrInterleaved)
{
    QList<TodoItem> parsed;
    for (int i = 0; i < 40; ++i)
        parsed << titled(QString::number(i), i);
    const QString shared = "backlog — beyond";
    const QString prefix = shared.left(7); // the same characters' start, another text
    QStringList expected;
    PlannedTasks plan = PlannedTasks::over(parsed, 40);
    for (int i = 0; i < 40; ++i) {
        // Runs of the shared text between ten distinct ones, and texts equal in bytes but
        // not in storage.
        const QString text = i % 4 == 0 ? QString("deferred to day %1").arg(i % 10)
            : i % 4 == 1              ? shared
            : i % 4 == 2              ? prefix
                                      : QString(shared.constData(), shared.size());
        plan.place(i, text, std::nullopt);
        expected << text;
    }
    QStringList got;
    // A lost rationale shows up as "none" in the comparison instead of an empty optional being
    // read.
    for (const TodoItem& t : plan)
        got << t.rationale().value_or("none");
    EXPECT_EQ(got, expected);
}

TEST(PlannedTasks, ReadsLikeAListOfItsTasks)
{
    TodoItem a = titled("a", 0);
    a.setRationale(QString("why a"));
    a.assignedBlock = BlockClass::light;
    const TodoItem b = titled("b", 1);
    const QList<TodoItem> list{a, b};
    // Converts straight from a list. One task has a rationale and a block and the other has
    // neither, so both must come through unchanged.
    const PlannedTasks plan = list;

    EXPECT_EQ(plan.toList(), list); // rationale and block as each task had them, none kept none
    EXPECT_EQ(plan, list);
    EXPECT_EQ(QList<TodoItem>(plan), list);
    EXPECT_EQ(plan + PlannedTasks{b}, (QList<TodoItem>{a, b, b}));
    EXPECT_EQ(plan.constLast(), b);
    EXPECT_EQ(plan.end() - plan.begin(), 2);
    EXPECT_EQ((plan.begin() + 1)->title, "b");
    EXPECT_EQ(std::find_if(plan.begin(), plan.end(), [](const TodoItem& t) { return t.title == "b"; }) - plan.begin(), 1);

    // A plan can mix placed tasks with appended ones. The appended task keeps its own rationale
    // and block, although it was not placed by index.
    PlannedTasks grown = PlannedTasks::over(list, 1);
    grown.place(1, "placed", std::nullopt);
    grown.append(a);
    EXPECT_EQ(titlesOf(grown), (QStringList{"b", "a"}));
    EXPECT_EQ(grown[1], a);
    grown.clear();
    EXPECT_TRUE(grown.isEmpty());
    // A cleared plan equals a new one, even though it was built over a list.
    EXPECT_EQ(grown, PlannedTasks{});
}
