/*
 * Exercises the two guards around merging and pushing. One counts refused merges per key and, at
 * the third in a row, switches that key to a merge without a base; the other counts identical
 * accepted pushes and stops the key at the fourth. Both keep their counts in the object, so each
 * test makes its calls in order on one instance. A shared set of three texts with block ids
 * supplies a merge that fails verification.
 */
#include "SyncFixtures.h"

#include "sync/DocSync.h"
#include "sync/MergeSafety.h"
#include "sync/SyncMerge.h"
#include "sync/SyncPushGuard.h"

#include <gtest/gtest.h>

using namespace corvantis;
using corvantis::test::doc;

namespace {

// With block ids, an entry moved to another day here while the other side added a note to
// it: the server's version wins and is put where the local order has it, under the other day,
// so the text would read back with the entry under the wrong day. Verification refuses it.
struct Unmergeable {
    QString base = doc({"## 2024-05-02", "- [x] b", "## 2024-05-01", "- [x] a"});
    QString local = doc({"## 2024-05-02", "- [x] b", "- [x] a", "## 2024-05-01"});
    QString server = doc({"## 2024-05-02", "- [x] b", "## 2024-05-01", "- [x] a", "  a note"});
    // One id per block in text order, for base, local and server in turn. The second list has A
    // before d1 because the local text moved that entry; the note belongs to A's block, so the
    // server still has four ids.
    BlockIdentity ids{QStringList{"d2", "B", "d1", "A"}, {"d2", "B", "A", "d1"}, {"d2", "B", "d1", "A"}, {}, {}};
};

TEST(SyncMergeOutcome, ARefusedMergeIsNotVerified)
{
    const Unmergeable u;
    const SyncMerge::Outcome o = SyncMerge::threeWay("done.md", u.base, u.local, u.server, u.ids);
    EXPECT_FALSE(o.verified);
    EXPECT_TRUE(SyncMerge::threeWay("done.md", u.base, u.local, u.local, u.ids).verified);
    // This merge takes the base last and no block ids, and the same three texts then pass
    // verification.
    EXPECT_TRUE(SyncMerge::baseless("done.md", u.local, u.server, u.base).verified);
}

TEST(MergeSafetyPrepare, ThreeRefusalsInARowFallBackToTheUnion)
{
    const Unmergeable u;
    MergeSafety safety;
    const QString scope = QStringLiteral("me|/vault|done.md");
    auto p = safety.prepare("done.md", scope, u.base, u.local, u.server, u.ids);
    // The members are the result, whether the merge was refused, and whether this call fell back.
    // A refusal below the limit hands back no text at all.
    EXPECT_EQ(p, (MergeSafety::Prepared{std::nullopt, true, false}));
    p = safety.prepare("done.md", scope, u.base, u.local, u.server, u.ids);
    EXPECT_EQ(p, (MergeSafety::Prepared{std::nullopt, true, false}));
    p = safety.prepare("done.md", scope, u.base, u.local, u.server, u.ids);
    ASSERT_TRUE(p.result);
    // The third call reports the refusal and the fallback together, and unlike the first two it
    // carries a text to use.
    EXPECT_TRUE(p.refused);
    EXPECT_TRUE(p.fellBack);
    const QString unionText = SyncMerge::baseless("done.md", u.local, u.server, u.base).result.text;
    EXPECT_EQ(p.result->text, unionText);
    EXPECT_EQ(unionText, doc({"## 2024-05-02", "- [x] b", "- [x] a", "  a note", "## 2024-05-01"}))
        << "the union keeps the move and the other side's note";
    // The union comes as text only, so a caller must not count on blocks being there.
    EXPECT_FALSE(p.result->blocks);
    // From now on the union, neither refused nor falling back.
    p = safety.prepare("done.md", scope, u.base, u.local, u.server, u.ids);
    EXPECT_EQ(p.result->text, unionText);
    EXPECT_FALSE(p.refused);
    EXPECT_FALSE(p.fellBack);
    EXPECT_TRUE(safety.fallback.contains(scope));
}

TEST(MergeSafetyPrepare, AVerifiedMergeRestartsTheCount)
{
    const Unmergeable u;
    MergeSafety safety;
    const QString scope = QStringLiteral("me|/vault|done.md");
    EXPECT_TRUE(safety.prepare("done.md", scope, u.base, u.local, u.server, u.ids).refused);
    // Passing the local text as the server's too makes a merge that verifies, which sets the count
    // from 1 back to 0.
    auto ok = safety.prepare("done.md", scope, u.base, u.local, u.local, u.ids);
    ASSERT_TRUE(ok.result);
    EXPECT_FALSE(ok.refused);
    EXPECT_EQ(safety.refusals.value(scope), 0);
    EXPECT_FALSE(safety.prepare("done.md", scope, u.base, u.local, u.server, u.ids).fellBack);
    // This is the second refusal since the restart. Had the earlier one still counted, it would be
    // the third and would fall back here.
    EXPECT_FALSE(safety.prepare("done.md", scope, u.base, u.local, u.server, u.ids).fellBack);
    EXPECT_TRUE(safety.prepare("done.md", scope, u.base, u.local, u.server, u.ids).fellBack);
    // Another key is counted apart.
    EXPECT_FALSE(safety.prepare("done.md", "other|/vault|done.md", u.base, u.local, u.server, u.ids).fellBack);
}

TEST(MergeSafetyPrepare, DocumentsWithoutBlocksAlwaysVerify)
{
    MergeSafety safety;
    for (const char* name : {"ideas.md", "learned.md", "briefing.md", "memory.md"}) {
        const auto p = safety.prepare(name, QString("s|") + name, "a\n", "b\n", "c\n");
        ASSERT_TRUE(p.result) << name;
        EXPECT_FALSE(p.refused) << name;
    }
    // When both sides changed the briefing, the server's text replaces the local one whole.
    EXPECT_EQ(safety.prepare("briefing.md", "s|b", "old\n", "mine\n", "theirs\n").result->text, QStringLiteral("theirs\n"));
}

TEST(SyncPushGuardAccepted, TheFourthIdenticalAcceptanceStopsTheKey)
{
    SyncPushGuard guard;
    const QString k = QStringLiteral("me|/vault|todos.md");
    EXPECT_FALSE(guard.accepted(k, "same", 5));
    EXPECT_FALSE(guard.accepted(k, "same", 6));
    EXPECT_FALSE(guard.accepted(k, "same", 7));
    EXPECT_TRUE(guard.accepted(k, "same", 8));
    EXPECT_TRUE(guard.stopped.contains(k));
    EXPECT_FALSE(guard.accepted(k, "same", 9)) << "already stopped";
    // The first acceptance counts as 0 repeats, so revisions 6, 7 and 8 make 1, 2 and 3, and the
    // key stops at 3. Revision 9 is still counted, but true is returned only by the call that
    // stops the key.
    EXPECT_EQ(guard.successes.value(k).repeats, 4);

    SyncPushGuard again;
    again.accepted(k, "same", 5);
    again.accepted(k, "same", 6);
    again.accepted(k, "same", 6);
    EXPECT_EQ(again.successes.value(k).repeats, 0) << "the revision did not rise";
    again.accepted(k, "same", 7);
    // The repeated revision 6 set the count to 0, so 7 and 8 only bring it to 2, one short of
    // stopping.
    again.accepted(k, "same", 8);
    again.accepted(k, "new", 9);
    // A new text starts again at 0 repeats, and the record keeps its hash and revision, not the
    // text.
    EXPECT_EQ(again.successes.value(k), (SyncPushGuard::Success{DocSync::hash("new"), 9, 0}));
    EXPECT_TRUE(again.stopped.isEmpty());
}

} // namespace
