/*
 * Pins down the three-way merge of keyed blocks: which version of a block survives, where it lands
 * in the result, and what is reported as lost. Small helpers build blocks and sides directly,
 * without a parser, so a test controls keys, trailing lines and epochs itself. Tables cover the
 * outcome for a single key, first through the whole merge and then through the contest between two
 * versions. Later tests cover the preamble, the block order and the list of overrides, where a
 * loss on the server side is listed but not added to the overridden count.
 */
#include "SyncFixtures.h"

#include "sync/BlockMerge.h"

#include <gtest/gtest.h>

using namespace corvantis;
using corvantis::test::keysOf;
using BlockMerge::Block;
using BlockMerge::Parsed;

namespace {

// The key is given by hand and not derived from the text, so two blocks with different titles can
// still be versions of the same block.
Block blk(const QString& key, const QStringList& lines, const QStringList& trailing = {}, qint64 epoch = 0)
{
    return Block{key, lines, trailing, std::nullopt, epoch};
}

// The preamble comes second here although Parsed stores it first, so that tests without one can
// leave it out.
Parsed side(std::vector<Block> blocks, QStringList preamble = {})
{
    return Parsed{std::move(preamble), std::move(blocks)};
}

// Gives its blocks the fixed key "k", so base, local and server versions in a row meet as one
// block whatever their text. The optional return type lets a row put std::nullopt in the same
// place.
std::optional<Block> one(const QString& line, const QStringList& trailing = {}, qint64 epoch = 0)
{
    return blk(QStringLiteral("k"), {line}, trailing, epoch);
}

// An absent block becomes a side without blocks, which is how a row expresses a deletion or a
// block not yet added.
Parsed sideOf(const std::optional<Block>& b)
{
    return b ? side({*b}) : side({});
}

// One key settled by every row of the table; `expected` is the surviving block's raw form
// (none: nothing survives).
struct SettleRow {
    const char* what;
    std::optional<Block> base, local, server;
    // Passed on as the last argument of threeWay(); it decides whether the completion rule may
    // settle a contest.
    bool completion;
    std::optional<QString> expected;
    // Compared with Result::overridden, which counts local losses and not changes taken over from
    // the server.
    int count;
};

TEST(BlockMergeSettle, EveryRowOfTheTable)
{
    const QString a = QStringLiteral("- [ ] a");
    const QString a2 = QStringLiteral("- [ ] a | effort: 1h");
    const QString a3 = QStringLiteral("- [ ] a | effort: 2h");
    // The raw form joins lines and trailing lines with a line break, so one empty trailing line
    // shows as a single "\n" at the end. A changed block survives a deletion on the other side,
    // while an unchanged one is dropped. In the row with local epoch 1 and server epoch 2, the
    // server's text equals the base and still wins; the local effort edit is lost, hence the count
    // of 1.
    const std::vector<SettleRow> rows = {
        {"unchanged everywhere", one(a), one(a), one(a), true, a, 0},
        {"server added a blank line", one(a), one(a), one(a, {""}), true, a + "\n", 0},
        {"local added trailing blanks", one(a), one(a + "  "), one(a), true, a + "  ", 0},
        {"both changed whitespace: the server's", one(a), one(a, {""}), one(a + "\t"), true, a + "\t", 0},
        {"server changed", one(a), one(a), one(a2), true, a2, 0},
        {"local changed", one(a), one(a2), one(a), true, a2, 0},
        {"both changed, no completion rule", one(a), one(a2), one(a3), false, a3, 1},
        {"both changed the same way", one(a), one(a2), one(a2), false, a2, 0},
        {"deleted on the server, unchanged here", one(a), one(a), std::nullopt, true, std::nullopt, 0},
        {"deleted on the server, changed here", one(a), one(a2), std::nullopt, true, a2, 0},
        {"deleted here, unchanged on the server", one(a), std::nullopt, one(a), true, std::nullopt, 0},
        {"deleted here, changed on the server", one(a), std::nullopt, one(a2), true, a2, 0},
        {"deleted on both sides", one(a), std::nullopt, std::nullopt, true, std::nullopt, 0},
        {"added on both sides, equal", std::nullopt, one(a), one(a), true, a, 0},
        {"added on both sides, different", std::nullopt, one(a2), one(a3), true, a3, 1},
        {"added here", std::nullopt, one(a), std::nullopt, true, a, 0},
        {"added on the server", std::nullopt, std::nullopt, one(a), true, a, 0},
        {"epochs differ: the higher wins although only the lower side changed, whose edit is "
         "counted as lost", one(a), one(a2, {}, 1), one(a, {}, 2), true, a, 1},
        {"epochs differ, the lower side unchanged: nothing lost", one(a), one(a, {}, 1),
         one(a2, {}, 2), true, a2, 0},
    };
    for (const SettleRow& row : rows) {
        const BlockMerge::Result r = BlockMerge::threeWay(sideOf(row.base), sideOf(row.local),
                                                          sideOf(row.server), row.completion);
        SCOPED_TRACE(row.what);
        // The block list is optional, so it must be present before the checks below look into it.
        ASSERT_TRUE(r.blocks);
        if (row.expected) {
            ASSERT_EQ(r.blocks->size(), 1u);
            EXPECT_EQ(r.blocks->front().raw(), *row.expected);
        } else {
            EXPECT_TRUE(r.blocks->empty());
        }
        EXPECT_EQ(r.overridden, row.count);
    }
}

// The block list is present but empty, which differs from a result without a list. The text check
// accepts a null or an empty string, as QString treats them as equal.
TEST(BlockMergeSettle, ThreeEmptyDocumentsGiveNothing)
{
    const BlockMerge::Result r = BlockMerge::threeWay({}, {}, {}, true);
    EXPECT_EQ(r.text, QString());
    ASSERT_TRUE(r.blocks);
    EXPECT_TRUE(r.blocks->empty());
    EXPECT_EQ(r.overridden, 0);
}

// With equal text there is nothing to lose, so the count stays 0, but the survivor must carry
// epoch 4 and not the local 1. Otherwise a later merge could rank it below a version it already
// includes.
TEST(BlockMergeSettle, BothAddingTheSameBlockKeepsOneWithTheLargerEpoch)
{
    const auto r = BlockMerge::threeWay(side({}), side({*one("- [ ] a", {}, 1)}),
                                        side({*one("- [ ] a", {}, 4)}), true);
    ASSERT_EQ(r.blocks->size(), 1u);
    EXPECT_EQ(r.blocks->front().epoch, 4);
    EXPECT_EQ(r.overridden, 0);
}

// Two versions of one block without a base, so the outcome rests on their text, epochs and
// completion state alone.
struct ContestRow {
    const char* what;
    Block local, server;
    bool completion;
    // Also selects whose lines the winner must have, so a row need not repeat the expected text.
    bool serverWins;
    int count;
};

// With the completion rule on, equal text is settled first, then the epoch, then done over open,
// then the stamp; what remains goes to the server.
TEST(BlockMergeContest, TheStepsInOrder)
{
    const Block open = blk("k", {"- [ ] Pay rent"});
    const Block renamed = blk("k", {"- [ ] Pay the rent"});
    const Block done = blk("k", {"- [x] Pay rent | done: 2024-05-01T10:00"});
    const Block doneLater = blk("k", {"- [x] Pay rent | done: 2024-05-01T11:00 | finished: 2024-05-01T11:00"});
    const Block doneNoStamp = blk("k", {"- [x] Pay rent"});
    // The higher-epoch row sets an open block with epoch 3 against a ticked one with epoch 2, and
    // the open one wins, so the epoch must be looked at before the tick. Of the stamps 10:00 and
    // 11:00 the earlier wins on either side. In the last row both stamps are 10:00 and the texts
    // differ by the finished field, so the server's version is taken without a count.
    const std::vector<ContestRow> rows = {
        {"equal texts keep the local block", open, blk("k", {"- [ ] Pay rent  "}), true, false, 0},
        {"no completion rule: the server's, counted", open, renamed, false, true, 1},
        {"higher epoch", blk("k", {"- [ ] Pay rent"}, {}, 3), blk("k", {"- [x] Pay rent"}, {}, 2), true, false, 0},
        {"done over open", open, done, true, true, 0},
        {"done over open, other way", done, open, true, false, 0},
        {"other edits: the server's, counted", renamed, blk("k", {"- [ ] Pay rent | effort: 1h"}), true, true, 1},
        {"earlier stamp wins (local)", done, doneLater, true, false, 0},
        {"earlier stamp wins (server)", doneLater, done, true, true, 0},
        {"no stamp loses to a stamp", doneNoStamp, done, true, true, 0},
        {"a stamp beats none", done, doneNoStamp, true, false, 0},
        {"equal stamps: the server's", blk("k", {"- [x] Pay rent | done: 2024-05-01T10:00 | finished: x"}), done, true, true, 0},
    };
    for (const ContestRow& row : rows) {
        SCOPED_TRACE(row.what);
        const BlockMerge::Contest c = BlockMerge::contest(row.local, row.server, row.completion);
        EXPECT_EQ(c.serverWon, row.serverWins);
        EXPECT_EQ(c.winner.lines, (row.serverWins ? row.server : row.local).lines);
        EXPECT_EQ(c.count, row.count);
    }
}

TEST(BlockMergeContest, EqualTextsTakeTheLargerEpoch)
{
    // The server's extra empty trailing line does not make the texts differ. The local block
    // therefore wins, but it takes over epoch 5.
    const auto c = BlockMerge::contest(blk("k", {"- [ ] a"}, {}, 1), blk("k", {"- [ ] a"}, {""}, 5), true);
    EXPECT_EQ(c.winner.epoch, 5);
    EXPECT_FALSE(c.serverWon);
}

TEST(BlockMergeContest, StampAndUnstamped)
{
    // Field names match in either case, and the first of two done fields gives the stamp: "Done:
    // 2024-05-02T09:00", not "done: later". Removing the stamps takes out both done fields, the
    // finished field and the CR at the end.
    const Block b = blk("k", {"- [x] Ship | Done: 2024-05-02T09:00 | done: later | finished: 2024-05-02T09:05\r"});
    EXPECT_EQ(BlockMerge::stamp(b), QStringLiteral("2024-05-02T09:00"));
    EXPECT_EQ(BlockMerge::unstamped(b), QStringLiteral("- [x] Ship"));
    EXPECT_FALSE(BlockMerge::stamp(blk("k", {"- [x] Ship"})));
    // Leading blanks must stay, since indentation is part of a line.
    EXPECT_EQ(BlockMerge::trimTrailing(u"  a b \t\r"), QStringLiteral("  a b"));
}

TEST(BlockMergePreamble, MergedLikeOneBlock)
{
    const QStringList base{"# Tasks", ""};
    const QStringList edited{"# Tasks", "Mine", ""};
    const QStringList theirs{"# My tasks", ""};
    using P = std::pair<QStringList, int>;
    // The second half of the pair is the number of local preambles lost. It is 1 only where both
    // sides changed the base in different ways; the server's preamble then wins.
    EXPECT_EQ(BlockMerge::mergePreamble(base, base, theirs), P(theirs, 0));
    EXPECT_EQ(BlockMerge::mergePreamble(base, edited, base), P(edited, 0));
    EXPECT_EQ(BlockMerge::mergePreamble(base, theirs, theirs), P(theirs, 0));
    EXPECT_EQ(BlockMerge::mergePreamble(base, edited, theirs), P(theirs, 1));
    // Trailing blanks are no change; a blank line more is.
    EXPECT_EQ(BlockMerge::mergePreamble(base, {"# Tasks  ", ""}, {"# Tasks", "", ""}),
              P(QStringList({"# Tasks", "", ""}), 0));
}

TEST(BlockMergeOrder, LocalOrderRulesAndServerBlocksFollowTheirPredecessor)
{
    const Block A = blk("A", {"- [ ] A"}), B = blk("B", {"- [ ] B"}), X = blk("X", {"- [ ] X"}),
                Y = blk("Y", {"- [ ] Y"});
    // X follows A and Y follows B on the server, so both are put behind the same neighbours in the
    // local order.
    auto r = BlockMerge::threeWay(side({A, B}), side({A, B}), side({A, X, B, Y}), true);
    EXPECT_EQ(keysOf(*r.blocks), QStringList({"A", "X", "B", "Y"}));
    // The local swap of A and B stands. X still goes behind A, its server predecessor, although A
    // is now last.
    r = BlockMerge::threeWay(side({A, B}), side({B, A}), side({A, X, B}), true);
    EXPECT_EQ(keysOf(*r.blocks), QStringList({"B", "A", "X"}));
    // A server-only block at the very top has no predecessor: without a placer, last.
    r = BlockMerge::threeWay(side({A, B}), side({A, B}), side({X, A, B}), true);
    EXPECT_EQ(keysOf(*r.blocks), QStringList({"A", "B", "X"}));
    // With one, where the placer says; the run after it follows.
    r = BlockMerge::threeWay(side({A, B}), side({A, B}), side({X, Y, A, B}), true,
                             [](const Block&, const std::vector<Block>&) { return qsizetype(1); });
    // The placer is asked about X and answers index 1, between A and B. Y then goes behind X, its
    // server predecessor.
    EXPECT_EQ(keysOf(*r.blocks), QStringList({"A", "X", "Y", "B"}));
    // Deleted here but changed on the server: back right after its server predecessor.
    const Block B2 = blk("B", {"- [ ] B | effort: 1h"});
    const Block C = blk("C", {"- [ ] C"});
    // B returns because its server text differs from the base; unchanged, it would have stayed
    // deleted. The key is the same for both versions, so the text check below proves that the
    // changed one came back.
    r = BlockMerge::threeWay(side({A, B, C}), side({A, C}), side({A, B2, C}), true);
    EXPECT_EQ(keysOf(*r.blocks), QStringList({"A", "B", "C"}));
    EXPECT_EQ(r.text, QStringLiteral("- [ ] A\n- [ ] B | effort: 1h\n- [ ] C"));
}

// What a merge throws away is listed, and a local loss is counted for the snapshot, also where
// the completion rule settles the contest.
TEST(BlockMergeOverrides, CompletionRuleListsTheEditItDrops)
{
    const Block base = blk("k", {"- [ ] Pay rent", "  by Friday"});
    const Block renamed = blk("k", {"- [ ] Pay the rent", "  by Friday"});
    const Block ticked = blk("k", {"- [x] Pay rent | done: 2024-05-01T10:00", "  by Friday"});

    // The tick wins although the local title was edited too. Both sides changed the base, so the
    // winner cannot hold both edits.
    auto r = BlockMerge::threeWay(side({base}), side({renamed}), side({ticked}), true);
    EXPECT_EQ(r.blocks->front().lines, ticked.lines);
    EXPECT_EQ(r.overridden, 1) << "the local title edit was lost";
    ASSERT_EQ(r.overrides.size(), 1u);
    EXPECT_EQ(r.overrides[0].kind, MergeOverride::Kind::completion);
    EXPECT_EQ(r.overrides[0].lost, MergeOverride::Side::local);
    // The entry names the lost version by its first line, without the notes below it.
    EXPECT_EQ(r.overrides[0].what, QStringLiteral("- [ ] Pay the rent"));

    // With the sides swapped the lost title edit is the server's. It is still listed, but the
    // count stays 0 because nothing local was lost.
    r = BlockMerge::threeWay(side({base}), side({ticked}), side({renamed}), true);
    EXPECT_EQ(r.blocks->front().lines, ticked.lines);
    EXPECT_EQ(r.overridden, 0);
    ASSERT_EQ(r.overrides.size(), 1u);
    EXPECT_EQ(r.overrides[0].lost, MergeOverride::Side::server);

    // A newer state epoch wins; the notes edited on the older side are listed.
    const Block noted = blk("k", {"- [ ] Pay rent", "  by Friday, online"}, {}, 1);
    const Block reopened = blk("k", {"- [ ] Pay rent", "  by Friday"}, {}, 2);
    // Epoch 2 beats epoch 1 although the server's text equals the base, so the local ", online" in
    // the notes is dropped and counted.
    r = BlockMerge::threeWay(side({base}), side({noted}), side({reopened}), true);
    EXPECT_EQ(r.blocks->front().epoch, 2);
    EXPECT_EQ(r.overridden, 1);

    // Ticked on both sides at different times: only stamps differ, nothing is lost.
    const Block tickedLater = blk("k", {"- [x] Pay rent | done: 2024-05-01T12:00", "  by Friday"});
    // The server's 10:00 is earlier than the local 12:00 and wins. Without their stamps both
    // versions read the same, so no override is listed.
    r = BlockMerge::threeWay(side({base}), side({tickedLater}), side({ticked}), true);
    EXPECT_EQ(r.blocks->front().lines, ticked.lines);
    EXPECT_TRUE(r.overrides.empty());
}

TEST(BlockMergeOverrides, PlainConflictsAndPreambles)
{
    const Block base = blk("k", {"## Notes", "a"});
    // Block and preamble conflict independently, and the server's version wins both, which gives a
    // count of 2.
    auto r = BlockMerge::threeWay(side({base}, {"# M"}), side({blk("k", {"## Notes", "b"})}, {"# Mine"}),
                                  side({blk("k", {"## Notes", "c"})}, {"# Theirs"}), false);
    EXPECT_EQ(r.text, QStringLiteral("# Theirs\n## Notes\nc"));
    EXPECT_EQ(r.overridden, 2);
    ASSERT_EQ(r.overrides.size(), 2u);
    // Block overrides are listed before the preamble's, although the preamble comes first in the
    // text.
    EXPECT_EQ(r.overrides[0].kind, MergeOverride::Kind::editConflict);
    EXPECT_EQ(r.overrides[1].kind, MergeOverride::Kind::preamble);
    EXPECT_EQ(r.setAside(MergeOverride::Side::local), 2);
}

} // namespace
