/*
 * Checks the project filter over a day's tasks and the bar and readout that show measured time
 * against an estimate. A filter choice is kept as a short string, offered from the projects found
 * in the queue, resolved against those offers and then applied to a list of tasks. The span tests
 * use small tables of minutes, estimates and widths, where rounding and lack of room decide the
 * result.
 */
#include "vault/DeckFilter.h"
#include "vault/MeasuredSpan.h"

#include <gtest/gtest.h>

using namespace corvantis;
using DeckFilter::Selection;

namespace {

TodoItem task(QString title, std::optional<QString> project)
{
    TodoItem t;
    t.title = std::move(title);
    t.project = std::move(project);
    return t;
}

QStringList labels(const QList<QPair<Selection, QString>>& choices)
{
    QStringList out;
    for (const auto& c : choices)
        out << c.second;
    return out;
}

} // namespace

TEST(DeckFilter, StoredChoices)
{
    // "!unassigned" and "p:" plus a name are the two stored forms. The prefix is matched by case
    // and the name kept as it is, trailing space included.
    EXPECT_EQ(Selection::fromStorage(u"!unassigned"), Selection::unassigned());
    EXPECT_EQ(Selection::fromStorage(u"p:Atlas "), Selection::project("Atlas "));
    for (QStringView none : {u"", u"p:", u"P:Atlas", u"!Unassigned", u"Atlas"})
        EXPECT_FALSE(Selection::fromStorage(none).has_value());
    EXPECT_EQ(DeckFilter::storage(Selection::project("x")), "p:x");
    // No choice is stored as an empty string, which reads back as no choice.
    EXPECT_EQ(DeckFilter::storage(std::nullopt), "");
}

TEST(DeckFilter, ChoicesResolveAndApply)
{
    MemoryContext memory;
    memory.projects = {{"beacon", 2, {}}, {"Zeta", 1, {}}, {"Listed", ProjectInfo::noPriority, {}}};
    DayQueue queue;
    queue.today = {task("a", QString("atlas")), task("b", QString("  ")), task("c", QString("Beacon"))};
    queue.tomorrow = {task("d", QString("ATLAS")), task("e", QString("zeta"))};
    queue.backlog = {task("f", QString("Listed")), task("g", std::nullopt)};
    queue.completedToday = {task("h", QString("Mango"))};

    const auto choices = DeckFilter::selections(queue, memory);
    // Priorities come first: zeta (1), then Beacon (2), and NO PROJECT closes the list. Labels
    // take the spelling of the tasks, not of memory, and "atlas" and "ATLAS" make one choice. A
    // blank project counts as none, and tasks completed today are included.
    EXPECT_EQ(labels(choices), (QStringList {"zeta", "Beacon", "atlas", "Listed", "Mango", "NO PROJECT"}));
    EXPECT_EQ(choices.last().first, Selection::unassigned());

    EXPECT_EQ(DeckFilter::resolve(Selection::project("atlas"), queue, memory), Selection::project("atlas"));
    // Resolving needs the spelling on offer, so "Atlas" fails where "atlas" holds. Applying
    // ignores case, which is why the same "Atlas" finds tasks a and d below.
    EXPECT_FALSE(DeckFilter::resolve(Selection::project("Atlas"), queue, memory).has_value());
    EXPECT_EQ(DeckFilter::resolve(Selection::unassigned(), queue, memory), Selection::unassigned());

    QStringList titles;
    for (const TodoItem& t : DeckFilter::apply(queue.today + queue.tomorrow, Selection::project("Atlas")))
        titles << t.title;
    EXPECT_EQ(titles, (QStringList {"a", "d"}));
    EXPECT_EQ(DeckFilter::apply(queue.today, Selection::unassigned()).size(), 1);
    EXPECT_EQ(DeckFilter::apply(queue.today, std::nullopt).size(), 3);

    DayQueue single;
    single.today = {task("a", QString("solo"))};
    // With one choice there is nothing to narrow, so even that choice doesn't resolve. Adding a
    // task without a project makes a second choice, and then it does.
    EXPECT_EQ(DeckFilter::selections(single, memory).size(), 1);
    EXPECT_FALSE(DeckFilter::resolve(Selection::project("solo"), single, memory).has_value());
    single.today << task("b", std::nullopt);
    EXPECT_EQ(DeckFilter::resolve(Selection::project("solo"), single, memory), Selection::project("solo"));
}

TEST(MeasuredSpan, Segments)
{
    using S = MeasuredSpan::Segment;
    auto count = [](const QList<S>& cells, S kind) { return cells.count(kind); };
    struct Case {
        qint64 measured;
        std::optional<qint64> estimate;
        int cells;
        qsizetype lit, over, unlit;
    };
    // Past the estimate, the bar stands for the measured time: 100 of 150 minutes is 6.7 of 10
    // cells, so 7 are lit and 3 over. An overrun always shows: 101 of 100 gives 9 and 1, and a
    // single cell goes to over. One minute of 100 still lights a cell. Without an estimate, or
    // with zero, any time lights the whole bar.
    const Case cases[] = {
        {0, std::nullopt, 10, 0, 0, 10}, {30, std::nullopt, 10, 10, 0, 0}, {30, 0, 4, 4, 0, 0},
        {50, 100, 10, 5, 0, 5},          {1, 100, 10, 1, 0, 9},            {0, 100, 10, 0, 0, 10},
        {150, 100, 10, 7, 3, 0},         {101, 100, 10, 9, 1, 0},          {1000, 1, 10, 1, 9, 0},
        {101, 100, 1, 0, 1, 0},          {100, 100, 10, 10, 0, 0},         {5, 10, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const QList<S> cells = MeasuredSpan {c.measured, c.estimate}.segments(c.cells);
        EXPECT_EQ(cells.size(), c.cells < 0 ? 0 : c.cells);
        EXPECT_EQ(count(cells, S::lit), c.lit) << c.measured;
        EXPECT_EQ(count(cells, S::over), c.over) << c.measured;
        EXPECT_EQ(count(cells, S::unlit), c.unlit) << c.measured;
        // front() needs a list with cells in it, which a lit count above zero guarantees.
        if (c.lit > 0) {
            EXPECT_EQ(cells.front(), S::lit);
        }
    }
}

TEST(MeasuredSpan, FittedReadout)
{
    using R = MeasuredSpan::Readout;
    const MeasuredSpan long1000 {1000, std::nullopt};
    // The forms of 1000 minutes are tried from the fullest down: "16H 40M" takes 7 characters,
    // "1000M" 5 and "16H+" 4.
    EXPECT_EQ(long1000.fitted(7, 0), (R {"16H 40M", false}));
    EXPECT_EQ(long1000.fitted(5, 0), (R {"1000M", false}));
    // Width 4 holds neither exact form, but the second width, 7, holds the full one. That is
    // preferred to "16H+", and the flag tells that the first width was not enough.
    EXPECT_EQ(long1000.fitted(4, 7), (R {"16H 40M", true}));
    EXPECT_EQ(long1000.fitted(4, 4), (R {"16H+", false}));
    // When nothing fits either width, the shortest form is returned all the same, with the flag
    // set.
    EXPECT_EQ(long1000.fitted(3, 3), (R {"16H+", true}));
    EXPECT_EQ((MeasuredSpan {120, 60}).fitted(2, 2), (R {"2H", false}));
    EXPECT_EQ((MeasuredSpan {45, 60}).fitted(1, 1), (R {"45M", true}));
}
