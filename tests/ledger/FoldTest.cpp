/*
 * Checks the operations that folding a new text onto existing rows produces. The helpers make rows
 * from a first text at an earlier time and fold a second text onto them at a later one; the tests
 * then look at the verbs, ids, siblings, hashes and tallies that come out. The main rule is that a
 * row keeps its id while its block can be matched, by equal text or as a changed line in the same
 * place. Rows that vanish stay behind as tombstones, which lets a later fold bring them back.
 */
#include "ledger/BlockDiff.h"
#include "ledger/Mirror.h"

#include "Printers.h"

#include <gtest/gtest.h>

using namespace corvantis;
using namespace corvantis::BlockDiff;

namespace {

// The two times lie 500 ms apart, so a row's created and updated stamps show which fold wrote
// them.
const HLC t0{1714550000000ULL, 0, QStringLiteral("dev")};
const HLC t1{1714550000500ULL, 0, QStringLiteral("dev")};

FoldResult fold(FileKey f, const std::vector<BlockRow>& prev, const QString& text, HLC at = t1)
{
    return operationsAndTally(f, prev, Blockify::lines(text), at, Op::Origin::import, "dev", "B");
}

// Folds onto no rows at the earlier time, so row i stands for block i of the text; the tests rely
// on that when they index rows.
std::vector<BlockRow> rowsOf(FileKey f, const QString& text)
{
    return fold(f, {}, text, t0).rows;
}

QStringList verbs(const FoldResult& r)
{
    QStringList out;
    for (const Op& op : r.ops)
        out << toText(op.verb);
    return out;
}

} // namespace

TEST(Fold, SameTextChangesNothing)
{
    const QString text = QStringLiteral("# T\n- [ ] a | effort: 1h\n  n\n- [x] b\n");
    const auto rows = rowsOf(FileKey::todos, text);
    const auto again = fold(FileKey::todos, rows, text);
    EXPECT_TRUE(again.ops.empty());
    EXPECT_EQ(again.rows, rows);
    EXPECT_TRUE(again.tally.isZero());
}

TEST(Fold, CheckboxAndTokenEditsKeepIdsAndNameTheVerb)
{
    const auto rows =
        rowsOf(FileKey::todos, "- [ ] a | effort: 1h\n- [?] p\n- [x] d\n- [?] q\n- [ ] r\n  n");
    // The old and new checkbox decide the verb: open to done is complete, proposed to open is
    // accept, done to open is uncomplete. Proposed straight to done is a plain edit, as is a
    // changed note under the same head.
    const auto after = fold(FileKey::todos, rows,
                            "- [x] a | effort: 2h | deadline: 2024-06-01\n- [ ] p\n- [ ] d\n"
                            "- [x] q\n- [ ] r\n  n changed");
    EXPECT_EQ(verbs(after), (QStringList{"complete", "accept", "uncomplete", "edit", "edit"}));
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(after.rows[i].id, rows[i].id);
    // Reopening a done task raises its state epoch by one.
    EXPECT_EQ(after.rows[2].stateEpoch, rows[2].stateEpoch + 1);
    EXPECT_EQ(after.rows[0].createdHLC, t0.text());
    EXPECT_EQ(after.rows[0].updatedHLC, t1.text());
    // The fields carry what changed: "2h" arrives as 120 minutes and the deadline is new, while
    // the title is the same and therefore left out.
    const FieldMap& f = *after.ops[0].fields;
    EXPECT_EQ(f.value("raw"), QStringLiteral("- [x] a | effort: 2h | deadline: 2024-06-01"));
    EXPECT_EQ(f.value("state"), QStringLiteral("2"));
    EXPECT_EQ(f.value("effort_min"), QStringLiteral("120"));
    EXPECT_EQ(f.value("deadline"), QStringLiteral("2024-06-01"));
    EXPECT_FALSE(f.contains("title"));
    EXPECT_TRUE(after.ops[0].prevHash && after.ops[0].nextHash);
}

TEST(Fold, AddsRemovesAndRejects)
{
    const auto rows = rowsOf(FileKey::todos, "- [ ] a\n- [?] p | by: codex\n- [ ] c");
    // The new line stands above the kept "a", and both "p" and "c" vanish. A vanished proposal is
    // logged as reject, a vanished open task as remove.
    const auto after = fold(FileKey::todos, rows, "- [ ] new | by: claude | project: X\n- [ ] a");
    EXPECT_EQ(verbs(after), (QStringList{"add", "reject", "remove"}));
    const Op& add = after.ops[0];
    EXPECT_EQ(add.ordinal, 0);
    EXPECT_EQ(add.prevSibling, std::nullopt);
    EXPECT_EQ(add.nextSibling, rows[0].id);
    // The actor comes from the "by" token and not from the "dev" passed to the fold. The reject
    // below likewise names the one who wrote the proposal.
    EXPECT_EQ(add.actor, QStringLiteral("claude"));
    // An add has no earlier state to hash, and the remove further down has no later one.
    EXPECT_EQ(add.prevHash, std::nullopt);
    EXPECT_EQ(*add.fields, (FieldMap{{"raw", "- [ ] new | by: claude | project: X"},
                                     {"title", "new"},
                                     {"project", "X"},
                                     {"state", "1"},
                                     {"by", "claude"}}));
    EXPECT_EQ(after.ops[1].entityID, rows[1].id);
    EXPECT_EQ(after.ops[1].actor, QStringLiteral("codex"));
    EXPECT_EQ(after.ops[1].fields, std::nullopt);
    EXPECT_EQ(after.ops[2].nextHash, std::nullopt);
    // Tombstones follow the live rows and keep their old position.
    ASSERT_EQ(after.rows.size(), 4u);
    EXPECT_EQ(after.rows[2].deletedHLC(), t1.text());
    // "c" was third in the old text, so its tombstone still says 2.
    EXPECT_EQ(after.rows[3].ordinal, 2);

    // A changed line in the same run as a vanished one continues the first of its kind.
    const auto paired = fold(FileKey::todos, rows, "- [ ] a\n- [ ] p | by: codex");
    EXPECT_EQ(verbs(paired), (QStringList{"accept", "remove"}));
}

TEST(Fold, DoneIdsDeriveFromDayAndFirstLine)
{
    // Three equal lines under one day still need ids of their own, so the id depends on more than
    // the day and the text.
    const auto rows = rowsOf(FileKey::done, "## 2024-05-01\n- [x] a\n- [x] a\n- [x] a");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].id, QStringLiteral("done:## 2024-05-01:0824d183"));
    EXPECT_EQ(rows[1].id, QStringLiteral("done:## 2024-05-01:ad50f69f"));
    EXPECT_EQ(rows[2].id, QStringLiteral("done:## 2024-05-01:ad50f4ec"));
    EXPECT_NE(rows[3].id, rows[2].id);
    EXPECT_EQ(rows[1].day(), QStringLiteral("## 2024-05-01"));

    // Removed, then written again: the same id comes back as a counted resurrection.
    const auto removed = fold(FileKey::done, rows, "## 2024-05-01\n- [x] a\n- [x] a");
    // Folds onto the rows that still hold the tombstone; without it the returning line could not
    // be counted as a resurrection.
    const auto back = fold(FileKey::done, removed.rows, "## 2024-05-01\n- [x] a\n- [x] a\n- [x] a",
                           HLC{t1.ms + 1, 0, "dev"});
    EXPECT_EQ(back.tally.resurrections, 1);
    EXPECT_EQ(verbs(back), QStringList{"add"});
    EXPECT_EQ(back.ops[0].entityID, rows[3].id);
    EXPECT_EQ(Mirror::render(back.rows), QStringLiteral("## 2024-05-01\n- [x] a\n- [x] a\n- [x] a"));
}

TEST(Fold, DoneDayRewritesMarkersAndHeaders)
{
    const auto rows = rowsOf(FileKey::done, "## 2024-05-01\n- [x] a\n> closed 18:00");
    // Only the heading's text changes, so there is one edit. The entry and the marker below it
    // take over the new day, which is counted as two day moves without operations, and the blank
    // at its end makes the heading count as denormalised.
    const auto after = fold(FileKey::done, rows, "## 2024-05-02 \n- [x] a\n> closed 18:00");
    EXPECT_EQ(verbs(after), QStringList{"edit"});
    EXPECT_EQ(after.tally.dayMoves, 2);
    EXPECT_EQ(after.tally.headerDenormalised, 1);
    EXPECT_EQ(after.rows[1].id, rows[1].id);
    EXPECT_EQ(after.rows[1].day(), QStringLiteral("## 2024-05-02 "));
    // Unchanged, the denormalised header is not counted again.
    EXPECT_EQ(fold(FileKey::done, after.rows, "## 2024-05-02 \n- [x] a\n> closed 18:00").tally,
              Tally{});

    EXPECT_EQ(fold(FileKey::done, rows, "# Done\n## 2024-05-01\n- [x] a\n> closed 18:00\n> x")
                  .tally.markerMints,
              2);
    EXPECT_EQ(fold(FileKey::todos, rowsOf(FileKey::todos, "- [ ] a"), "# T\n- [ ] a")
                  .tally.markerMints,
              0);
}

TEST(Fold, RowsThatDoNotCutBackAreReMinted)
{
    auto rows = rowsOf(FileKey::todos, "- [ ] a\n- [?] b");
    // This row now cuts into two tasks, so rows and blocks no longer match one to one. The fold
    // then gives up the old ids for both rows, including the untouched "b", and counts that once.
    rows[0].raw = QStringLiteral("- [ ] a\n- [ ] hidden");
    const auto after = fold(FileKey::todos, rows, "- [ ] a\n- [?] b");
    EXPECT_EQ(after.tally.deanchors, 1);
    EXPECT_EQ(verbs(after), (QStringList{"add", "add", "remove", "reject"}));
    EXPECT_NE(after.rows[0].id, rows[0].id);
}

TEST(Fold, CrossedAnchorsLogAMove)
{
    const auto rows = rowsOf(FileKey::done, "## d\n- [x] t\n> m\n## e");
    // The entry and the marker change text and swap places. Both keep their ids, and the swap is
    // logged as one move, of the marker, which now stands at 1 between the heading and the entry.
    const auto after = fold(FileKey::done, rows, "## d\n> m2\n- [x] t2\n## e");
    EXPECT_EQ(verbs(after), (QStringList{"edit", "move", "edit"}));
    EXPECT_EQ(after.ops[1].entityID, rows[2].id);
    EXPECT_EQ(after.ops[1].ordinal, 1);
    EXPECT_EQ(after.ops[1].prevSibling, rows[0].id);
    EXPECT_EQ(after.ops[1].nextSibling, rows[1].id);
}
