/*
 * Checks how ids and epochs are laid over the blocks of three task lists, and how local blocks are
 * matched to the server's. Task texts are cut into blocks and ids are supplied by position. The
 * outcome is read from the re-keyed blocks, or from a match's id list and index pairs. Both
 * operations return an optional that is empty when the ids, or the manifest built by describe(),
 * do not fit the blocks.
 */
#include "SyncFixtures.h"

#include "sync/BlockIdentity.h"
#include "sync/IdentityMatcher.h"
#include "sync/TodoMerge.h"

#include <gtest/gtest.h>

using namespace corvantis;
using corvantis::test::keysOf;
using corvantis::test::doc;

namespace {

// Base block "b" gets B from the server list, whose first id belongs to the server's first block,
// "b". The local list cannot supply it, because its second block is "b2" and has another key.
TEST(BlockIdentityApplying, ReKeysAndInstallsEpochs)
{
    const auto base = TodoMerge::cut(doc({"- [ ] a", "- [ ] b", "- [ ] c"}));
    const auto local = TodoMerge::cut(doc({"- [ ] a", "- [ ] b2"}));
    const auto server = TodoMerge::cut(doc({"- [ ] b", "- [ ] a"}));
    const BlockIdentity ids{std::nullopt, {"A", "B"}, {"B", "A"}, {4}, {1, 2, 9}};
    const auto sides = ids.applying(base, local, server);
    ASSERT_TRUE(sides);
    // Without base ids a base block takes the local id of its key, then the server's; "c" has
    // neither and keeps its content key.
    EXPECT_EQ(keysOf(sides->base.blocks), QStringList({"id:A", "id:B", "c##0"}));
    EXPECT_EQ(keysOf(sides->local.blocks), QStringList({"id:A", "id:B"}));
    EXPECT_EQ(keysOf(sides->server.blocks), QStringList({"id:B", "id:A"}));
    // Epoch lists need not be as long as the block lists: one local epoch leaves the second block
    // at 0, and the server's third value, 9, has no block and causes no refusal.
    EXPECT_EQ(sides->local.blocks[0].epoch, 4);
    EXPECT_EQ(sides->local.blocks[1].epoch, 0) << "beyond the epoch list an epoch stays";
    EXPECT_EQ(sides->server.blocks[1].epoch, 2);
    EXPECT_EQ(sides->local.blocks[1].lines, local.blocks[1].lines);

    // Given base ids take precedence over ids found by key, so "a" becomes X here and not A.
    const BlockIdentity withBase{QStringList{"X", "Y", "Z"}, {"A", "B"}, {"B", "A"}, {}, {}};
    EXPECT_EQ(keysOf(withBase.applying(base, local, server)->base.blocks), QStringList({"id:X", "id:Y", "id:Z"}));

    EXPECT_TRUE(BlockIdentity{}.applying({}, {}, {})) << "three sides without blocks";
}

TEST(BlockIdentityApplying, RefusesIdsThatDoNotFit)
{
    const auto two = TodoMerge::cut(doc({"- [ ] a", "- [ ] b"}));
    // Each row breaks the count or the uniqueness of one id list for sides of two blocks. The
    // epoch lists stay empty, so the refusal comes from the ids.
    const std::vector<std::pair<const char*, BlockIdentity>> rows = {
        {"a local id missing", {std::nullopt, {"A"}, {"A", "B"}, {}, {}}},
        {"a server id too many", {std::nullopt, {"A", "B"}, {"A", "B", "C"}, {}, {}}},
        {"base ids of another count", {QStringList{"A"}, {"A", "B"}, {"A", "B"}, {}, {}}},
        {"a repeated local id", {std::nullopt, {"A", "A"}, {"A", "B"}, {}, {}}},
        {"a repeated server id", {std::nullopt, {"A", "B"}, {"B", "B"}, {}, {}}},
        {"a repeated base id", {QStringList{"X", "X"}, {"A", "B"}, {"A", "B"}, {}, {}}},
    };
    for (const auto& [what, ids] : rows)
        EXPECT_FALSE(ids.applying(two, two, two)) << what;
}

// Pairs id i with the fingerprint of block i, so `ids` must have at least as many entries as
// `blocks`.
IdentityManifest::File describe(const std::vector<BlockMerge::Block>& blocks, const QStringList& ids)
{
    IdentityManifest::File f{"todos.md", 1, {}, {}, {}};
    for (size_t i = 0; i < blocks.size(); ++i)
        f.ids.push_back({ids[qsizetype(i)], IdentityManifest::fingerprint(blocks[i])});
    return f;
}

TEST(IdentityMatcherMatch, ByIdThenContentThenKey)
{
    const auto server = TodoMerge::cut(doc({"- [ ] a", "- [ ] same", "- [ ] same", "- [ ] renamed | x: 1"})).blocks;
    const auto remote = describe(server, {"R1", "R2", "R3", "R4"});
    const auto local = TodoMerge::cut(doc({"- [ ] a | changed", "- [ ] same", "- [ ] same", "- [ ] renamed",
                                           "- [ ] new here"})).blocks;
    const auto m = IdentityMatcher::match(local, {"R1", "l2", "l3", "l4", "l5"}, server, remote);
    ASSERT_TRUE(m);
    // R1 by id although its text changed; the two equal texts in order; "renamed" by key.
    EXPECT_EQ(m->ids, QStringList({"R1", "R2", "R3", "R4", "l5"}));
    // The pairs map a local index to a server index. Local block 4, "new here", has no partner and
    // is the one counted as missed.
    EXPECT_EQ(m->pairs.value(0), 0);
    EXPECT_EQ(m->pairs.value(1), 1);
    EXPECT_EQ(m->pairs.value(2), 2);
    EXPECT_EQ(m->pairs.value(3), 3);
    EXPECT_EQ(m->missed, 1) << "the new block keeps its own id";
    EXPECT_EQ(m->ambiguous, 0);
}

TEST(IdentityMatcherMatch, Refusals)
{
    const auto server = TodoMerge::cut(doc({"- [ ] a", "- [ ] b"})).blocks;
    auto remote = describe(server, {"R1", "R2"});
    EXPECT_FALSE(IdentityMatcher::match(server, {"x"}, server, remote)) << "ids of another count";
    EXPECT_FALSE(IdentityMatcher::match(server, {"x", "x"}, server, remote)) << "repeated local ids";
    auto wrongHash = remote;
    wrongHash.ids[1].hash = "00000000";
    EXPECT_FALSE(IdentityMatcher::match(server, {"x", "y"}, server, wrongHash)) << "the manifest describes other blocks";
    // The hashes still fit the blocks here, so the repeated id alone causes the refusal.
    auto repeated = remote;
    repeated.ids[1].id = "R1";
    EXPECT_FALSE(IdentityMatcher::match(server, {"x", "y"}, server, repeated));

    // A local block that already holds a manifest id keeps its pair although a content match
    // would point elsewhere.
    const auto local = TodoMerge::cut(doc({"- [ ] b", "- [ ] z"})).blocks;
    // Local "z" holds R2 and so claims server block 1. Local "b" has the text of that block but
    // finds it taken, keeps "q" and is counted as missed.
    const auto m = IdentityMatcher::match(local, {"q", "R2"}, server, remote);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->ids, QStringList({"q", "R2"}));
    EXPECT_EQ(m->pairs.value(1), 1);
    EXPECT_FALSE(m->pairs.contains(0));
    EXPECT_EQ(m->missed, 1);
}

} // namespace
