#include "SyncFixtures.h"

#include "sync/MemoryMerge.h"

#include <gtest/gtest.h>

using namespace corvantis;
using corvantis::test::doc;

namespace {

TEST(MemoryCut, SectionsKeepDeeperHeadingsAndTrimmedKeys)
{
    const auto p = MemoryMerge::cut(doc({"# Memory", "## Projects  ", "- Home", "### Old", "## projects", "## Projects"}));
    EXPECT_EQ(p.preamble, QStringList{"# Memory"});
    ASSERT_EQ(p.blocks.size(), 3u);
    EXPECT_EQ(p.blocks[0].key, QStringLiteral("## Projects##0"));
    EXPECT_EQ(p.blocks[0].trailing, QStringList({"- Home", "### Old"}));
    EXPECT_EQ(p.blocks[1].key, QStringLiteral("## projects##0")) << "another case is another section";
    EXPECT_EQ(p.blocks[2].key, QStringLiteral("## Projects##1"));
}

TEST(MemoryThreeWay, MergesBySection)
{
    const QString base = doc({"# Memory", "", "## Projects", "- Home", "", "## Settings", "daily_capacity: 4h"});
    const QString local = doc({"# Memory", "", "## Projects", "- Home", "- Garden", "", "## Settings", "daily_capacity: 4h"});
    const QString server = doc({"# Memory", "", "## Projects", "- Home", "", "## Settings", "daily_capacity: 5h"});
    const auto r = MemoryMerge::threeWay(base, local, server);
    EXPECT_EQ(r.text, doc({"# Memory", "", "## Projects", "- Home", "- Garden", "", "## Settings", "daily_capacity: 5h"}));
    EXPECT_FALSE(r.blocks) << "memory merges carry no blocks";
    EXPECT_EQ(r.overridden, 0);
    EXPECT_EQ(MemoryMerge::threeWay(base, base, base).text, base);
}

// Nothing to settle when one side is still the last agreed text: the other side's edit stands,
// even where sections cannot be told apart and the unchanged side is the heavier one.
TEST(MemoryThreeWay, ASideThatChangedNothingTakesTheOtherSidesText)
{
    const QString base = doc({"# Memory", "", "## Projects", "- Home", "", "## Settings", "daily_capacity: 4h"});
    const QString flat = doc({"# Memory", "just notes"});
    const QString twice = doc({"## Projects", "- Home", "## Projects", "- Work"});
    for (const QString& edit : {flat, twice}) {
        SCOPED_TRACE(edit.toStdString());
        auto r = MemoryMerge::threeWay(base, edit, base);
        EXPECT_EQ(r.text, edit);
        EXPECT_TRUE(r.overrides.empty());
        r = MemoryMerge::threeWay(base, base, edit);
        EXPECT_EQ(r.text, edit);
        EXPECT_TRUE(r.overrides.empty());
    }
}

// When sections cannot be told apart the heavier version stays; the lighter one is never
// dropped silently.
TEST(MemoryThreeWay, HeavierVersionWhenSectionsCannotBeToldApart)
{
    const QString noSections = doc({"# Memory", "just notes", "more notes", "even more"});
    const QString sections = doc({"## Settings", "daily_capacity: 4h"});
    auto r = MemoryMerge::threeWay("", noSections, sections);
    EXPECT_EQ(r.text, noSections);
    ASSERT_EQ(r.overrides.size(), 1u);
    EXPECT_EQ(r.overrides[0].kind, MergeOverride::Kind::lighterVersion);
    EXPECT_EQ(r.overrides[0].lost, MergeOverride::Side::server);
    EXPECT_EQ(r.overridden, 0);

    const QString twice = doc({"## Settings", "a: 1", "## Settings", "b: 2", "c", "d"});
    r = MemoryMerge::threeWay(sections, sections + "x: 1\n", twice);
    EXPECT_EQ(r.text, twice);
    EXPECT_EQ(r.overridden, 1) << "the local edit is lost: the engine snapshots first";
    EXPECT_EQ(r.overrides[0].what, QStringLiteral("## Settings"));

    // Equal weights keep local; blank and whitespace-only lines weigh nothing.
    r = MemoryMerge::threeWay("", doc({"a", "b"}), doc({"c", "  ", "\t", "d"}));
    EXPECT_EQ(r.text, doc({"a", "b"}));
    // An unchanged lighter side loses nothing.
    r = MemoryMerge::threeWay(doc({"a"}), doc({"a"}) + "", doc({"a", "b"}));
    EXPECT_TRUE(r.overrides.empty());
}

} // namespace
