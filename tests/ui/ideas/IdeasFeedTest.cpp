/*
 * Checks the calculations behind the ideas list and a draft's diagram preview, with no widget or
 * store involved. Small builders make Idea values in memory; searching, sectioning, counting and
 * fence reading run on them as static calls, and the results are compared with literal ids, labels
 * and sentences. Three of the four tests walk a table of cases with EXPECT checks, so a failing
 * row is named and the rows after it still run.
 */
#include "ui/ideas/DraftPreview.h"
#include "ui/ideas/IdeasFeed.h"

#include "planning/QtPrinters.h"

#include <gtest/gtest.h>

using namespace corvantis;

namespace {

Idea feedIdea(const QString& id, const QString& title, const QString& body, QDateTime created, bool pinned = false)
{
    Idea i;
    i.id = id;
    i.title = title;
    i.body = body;
    i.createdAt = created;
    i.pinned = pinned;
    return i;
}

// Builds a local time. Noon is the default hour, so tests that care about the day alone stay clear
// of midnight, while the counts test passes 23:59 and 0:00 to stand right on a month's edge.
QDateTime at(int y, int m, int d, int h = 12, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

// Second 0 of the epoch is a valid QDateTime, not a null one. The tests below expect that moment
// itself to count as having no date.
QDateTime undated()
{
    return QDateTime::fromSecsSinceEpoch(0);
}

// Keeps the list's order, so comparing the result checks the order of ideas as well as which ones
// are there.
QStringList ids(const QList<Idea>& ideas)
{
    QStringList out;
    for (const Idea& i : ideas)
        out << i.id;
    return out;
}

} // namespace

TEST(IdeasFeed, SearchLooksInTitlesThenBodiesIgnoringCaseAndSurroundingBlanks)
{
    // "keep" occurs here only inside "bookkeeping", in the body of idea 2, and "sync" only in the
    // titles of 1 and 3. A hit therefore shows which field was searched.
    const QList<Idea> ideas{feedIdea("1", "Sync", "nothing here", at(2026, 3, 1)),
                            feedIdea("2", "Other", "the bookkeeping side", at(2026, 3, 2)),
                            feedIdea("3", "Über sync", "", at(2026, 3, 3))};
    struct Case {
        QString query;
        QStringList expected;
    };
    const std::vector<Case> cases{
        {"", {"1", "2", "3"}},
        {"   ", {"1", "2", "3"}},
        {"  KEEP ", {"2"}},   // inside a longer word of the body
        {"SYNC", {"1", "3"}}, // the store's order is kept
        {"über", {"3"}},
        {"uber", {}},         // no folding of diacritics
        {"a1", {}},           // ids are not searched
    };
    for (const Case& c : cases)
        EXPECT_EQ(ids(IdeasFeed::filtered(ideas, c.query)), c.expected) << c.query.toStdString();
    // The sentence quotes the query as typed, outer blanks included, although the search itself
    // ignores them.
    EXPECT_EQ(IdeasFeed::noMatch(" Zed "), QStringLiteral("No ideas match \u201C Zed \u201D."));
}

TEST(IdeasFeed, SectionsArePinnedThenMonthsInOrderMetThenUndated)
{
    // p2 is pinned and dated March 2025, so it would land beside m1 and m2 if the pin did not win
    // over the month. m3 falls in March of another year and must not join them.
    const QList<Idea> ideas{feedIdea("p1", "Pinned undated", "", undated(), true),
                            feedIdea("p2", "Pinned dated", "", at(2025, 3, 4), true),
                            feedIdea("m1", "", "", at(2025, 3, 20)),
                            feedIdea("m2", "", "", at(2025, 3, 2)),
                            feedIdea("m3", "", "", at(2024, 3, 9)),
                            feedIdea("u1", "", "", undated())};
    const QList<IdeasFeed::Group> groups = IdeasFeed::groups(ideas);
    // An assertion, because the lines below index up to groups[3], which must exist.
    ASSERT_EQ(groups.size(), 4);
    EXPECT_EQ(groups[0].id, "pinned");
    EXPECT_EQ(groups[0].label, "Pinned");
    EXPECT_EQ(ids(groups[0].ideas), (QStringList{"p1", "p2"}));
    EXPECT_EQ(groups[1].label, "Mar 2025");
    EXPECT_EQ(ids(groups[1].ideas), (QStringList{"m1", "m2"}));
    EXPECT_EQ(groups[2].label, "Mar 2024");
    EXPECT_EQ(groups[3].id, "undated");
    EXPECT_EQ(ids(groups[3].ideas), (QStringList{"u1"}));
}

TEST(IdeasFeed, TheCountsLine)
{
    const QDateTime now = at(2026, 3, 10, 9, 30);
    struct Case {
        const char* what;
        QList<Idea> ideas;
        QString expected;
    };
    // A part whose count is zero is left out of the line: an unpinned idea from March 2025 gives
    // just "1 idea". The month is matched together with its year, and runs from its first minute,
    // so 1 March 0:00 counts and 28 February 23:59 does not.
    const std::vector<Case> cases{
        {"one, this month and pinned", {feedIdea("1", "", "", at(2026, 3, 1), true)}, "1 idea \u00B7 1 this month \u00B7 1 pinned"},
        {"last minute of last month is not this month",
         {feedIdea("1", "", "", at(2026, 2, 28, 23, 59)), feedIdea("2", "", "", at(2026, 3, 1, 0, 0))},
         "2 ideas \u00B7 1 this month"},
        {"a pinned idea without a date is not this month", {feedIdea("1", "", "", undated(), true)}, "1 idea \u00B7 1 pinned"},
        {"the same month a year ago", {feedIdea("1", "", "", at(2025, 3, 10))}, "1 idea"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IdeasFeed::insights(c.ideas, now), c.expected) << c.what;
}

TEST(DraftPreview, DiagramFencesAreDrawnOrCountedByTheirPlaceInTheBody)
{
    const QString flow = QStringLiteral("flowchart LR\n  A --> B\n");
    struct Case {
        const char* what;
        QString body;
        // Ids of the diagrams drawn. An id is the block's place in the whole body, prose included:
        // in "Intro." followed by a fence the prose is 0 and the diagram is 1.
        QList<int> drawn;
        int unparsed;
        std::optional<QString> warning;
    };
    // A fence with another language, or with no info word, is neither drawn nor counted as
    // unparsed. In the row with three diagram fences the first is drawn as 0 and the other two
    // fail, which gives a count of 2 and the plural warning.
    const std::vector<Case> cases{
        {"prose then a diagram", "Intro.\n\n```mermaid\n" + flow + "```\n", {1}, 0, std::nullopt},
        {"a lone diagram", "```flow\n" + flow + "```", {0}, 0, std::nullopt},
        {"capitals in the info word", "```MERMAID\n" + flow + "```", {0}, 0, std::nullopt},
        {"a language is code, not a diagram", "```js\nlet a = 1;\n```\n```\nplain\n```", {}, 0, std::nullopt},
        {"two of three do not parse",
         "```mermaid\n" + flow + "```\ntext\n```flow\nA -->\n```\n```state\n???\n```", {0}, 2,
         QStringLiteral("2 fences didn't parse \u2014 shown as text")},
        {"one that does not parse", "```diagram\n-->\n```", {}, 1, QStringLiteral("1 fence didn't parse \u2014 shown as text")},
        {"a fence never closed runs to the end", "Intro.\n```mermaid\n" + flow, {1}, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        const DraftPreview p = DraftPreview::of(c.body);
        QList<int> drawn;
        for (const DraftDiagram& d : p.diagrams)
            drawn << d.id;
        EXPECT_EQ(drawn, c.drawn) << c.what;
        EXPECT_EQ(p.unparsed, c.unparsed) << c.what;
        EXPECT_EQ(p.warning(), c.warning) << c.what;
        // The preview shows when something was drawn or something failed to parse, so a body
        // holding just ordinary code has none.
        EXPECT_EQ(p.shown(), !c.drawn.isEmpty() || c.unparsed > 0) << c.what;
    }
}
