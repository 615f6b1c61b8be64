/*
 * Checks how two versions of a list of lines are compared, and how blocks are followed from the
 * old version to the new. diffLines turns the two lists into a script of keep, remove and insert
 * edits. anchor takes that script with the blocks of both versions and answers, for each new
 * block, the index of the old block it continues, or nullopt. movedIndices reads those anchors and
 * picks out the new blocks that are out of order. Short inputs are compared edit by edit, long
 * ones through expectValid and a count of keeps.
 */
#include "ledger/BlockDiff.h"

#include "Printers.h"

#include <gtest/gtest.h>

using namespace corvantis;
using namespace corvantis::BlockDiff;

namespace {

QStringList L(std::initializer_list<const char*> lines)
{
    QStringList out;
    for (const char* l : lines)
        out << QString::fromUtf8(l);
    return out;
}

QStringList numbered(int n, const QString& prefix)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << prefix + QString::number(i);
    return out;
}

// Every old line once, every new line once, keeps ascending and matching.
void expectValid(const std::vector<LineEdit>& s, const QStringList& a, const QStringList& b)
{
    std::vector<int> seenA(size_t(a.size()), 0), seenB(size_t(b.size()), 0);
    int lastP = -1, lastN = -1;
    for (const LineEdit& e : s) {
        // A keep counts on both sides, since it uses up one old and one new line.
        if (e.kind != LineEdit::Kind::insert)
            ++seenA[size_t(e.prev)];
        if (e.kind != LineEdit::Kind::remove)
            ++seenB[size_t(e.next)];
        if (e.kind == LineEdit::Kind::keep) {
            ASSERT_EQ(a[e.prev], b[e.next]);
            ASSERT_GT(e.prev, lastP);
            ASSERT_GT(e.next, lastN);
            lastP = e.prev;
            lastN = e.next;
        }
    }
    // A failing ASSERT leaves only this helper; the calling test goes on with its own checks.
    for (int c : seenA)
        ASSERT_EQ(c, 1);
    for (int c : seenB)
        ASSERT_EQ(c, 1);
}

int keeps(const std::vector<LineEdit>& s)
{
    return int(std::count_if(s.begin(), s.end(),
                             [](const LineEdit& e) { return e.kind == LineEdit::Kind::keep; }));
}

} // namespace

TEST(LineDiff, SmallScripts)
{
    EXPECT_TRUE(diffLines({}, {}).empty());
    EXPECT_EQ(diffLines(L({"a", "b"}), L({"a", "b"})),
              (std::vector{LineEdit::keep(0, 0), LineEdit::keep(1, 1)}));
    EXPECT_EQ(diffLines({}, L({"a", "b"})), (std::vector{LineEdit::insert(0), LineEdit::insert(1)}));
    EXPECT_EQ(diffLines(L({"a", "b"}), {}), (std::vector{LineEdit::remove(0), LineEdit::remove(1)}));
    // Keeps must ascend on both sides, so only one of two swapped lines can stay: b is kept, a is
    // removed and inserted again.
    EXPECT_EQ(diffLines(L({"a", "b"}), L({"b", "a"})),
              (std::vector{LineEdit::remove(0), LineEdit::keep(1, 0), LineEdit::insert(1)}));
    EXPECT_EQ(diffLines(L({"a", "x", "c"}), L({"a", "y", "c"})),
              (std::vector{LineEdit::keep(0, 0), LineEdit::remove(1), LineEdit::insert(1),
                           LineEdit::keep(2, 2)}));
    // Deletes lead inside a run even where the search found the insert first.
    EXPECT_EQ(diffLines(L({"a", "x1", "x2", "c"}), L({"a", "y1", "c"})),
              (std::vector{LineEdit::keep(0, 0), LineEdit::remove(1), LineEdit::remove(2),
                           LineEdit::insert(1), LineEdit::keep(3, 2)}));
}

TEST(LineDiff, ScattersEditsThroughALongDocument)
{
    const QStringList a = numbered(5000, "line ");
    QStringList b = a;
    for (int i = 100; i < 5000; i += 500)
        b[i] = QStringLiteral("changed ") + QString::number(i);
    b.insert(2500, QStringLiteral("new"));
    b.removeAt(4000);
    const auto s = diffLines(a, b);
    expectValid(s, a, b);
    EXPECT_EQ(keeps(s), 5000 - 10 - 1);
}

TEST(LineDiff, BoundsTheSearch)
{
    // A middle of exactly 20000 lines is searched; 20001 lines read as replaced wholesale.
    QStringList a = numbered(10000, "a"), b = numbered(10000, "a");
    // With both ends changed there is no common first or last line, so the middle is all 10000 +
    // 10000 lines.
    b.front() = "first";
    b.back() = "last";
    const auto searched = diffLines(a, b);
    expectValid(searched, a, b);
    EXPECT_EQ(keeps(searched), 9998);

    QStringList a2 = a;
    a2.insert(5000, "extra");
    const auto replaced = diffLines(a2, b);
    expectValid(replaced, a2, b);
    EXPECT_EQ(keeps(replaced), 0);
    EXPECT_EQ(replaced.front(), LineEdit::remove(0));
    // The 10001 removes come first, which puts the first insert at index 10001.
    EXPECT_EQ(replaced[size_t(a2.size())], LineEdit::insert(0));

    // More than 2000 differences in a small middle also read as replaced.
    const QStringList c = numbered(3000, "c"), d = numbered(3000, "d");
    QStringList c2 = c, d2 = d;
    c2.prepend("same");
    d2.prepend("same");
    c2.append("end");
    d2.append("end");
    const auto far = diffLines(c2, d2);
    expectValid(far, c2, d2);
    // Only the shared first and last lines survive; the 3000 lines on either side between them
    // have nothing in common.
    EXPECT_EQ(keeps(far), 2);
}

namespace {

std::vector<RawBlock> todos(const QStringList& lines)
{
    return Blockify::blocks(lines, FileKind::todos);
}

} // namespace

TEST(Anchor, ContinuesEditedAndKeptBlocks)
{
    // The indented line belongs to the task above it, so these four lines make three blocks.
    const QStringList a = L({"- [ ] a | effort: 1h", "  n", "- [ ] b", "- [ ] c"});
    const QStringList b = L({"- [x] a | effort: 2h", "  n", "- [ ] b", "- [ ] c"});
    EXPECT_EQ(anchor(todos(a), todos(b), diffLines(a, b)),
              (std::vector<std::optional<int>>{0, 1, 2}));

    // Cut and pasted past unchanged lines: not continued.
    const QStringList moved = L({"- [ ] b", "- [ ] c", "- [ ] a | effort: 1h", "  n"});
    EXPECT_EQ(anchor(todos(a), todos(moved), diffLines(a, moved)),
              (std::vector<std::optional<int>>{1, 2, std::nullopt}));

    // Two task heads deleted, one inserted: the first one continues.
    const QStringList x = L({"- [ ] k", "- [ ] d1", "- [ ] d2", "- [ ] k2"});
    const QStringList y = L({"- [ ] k", "- [ ] i1", "- [ ] k2"});
    // i1 takes old block 1, d2 is continued by nothing, and k2 still finds old block 3.
    EXPECT_EQ(anchor(todos(x), todos(y), diffLines(x, y)),
              (std::vector<std::optional<int>>{0, 1, 3}));
}

TEST(Anchor, PairsByKindWithinARun)
{
    const auto done = [](const QStringList& l) { return Blockify::blocks(l, FileKind::done); };
    const QStringList a = L({"## d", "- [x] t", "> m", "## e"});
    const QStringList b = L({"## d", "> m2", "- [x] t2", "## e"});
    const auto anchors = anchor(done(a), done(b), diffLines(a, b));
    // Kind decides before place: the new "> m2" at 1 continues old block 2, and the new task at 2
    // continues old block 1.
    EXPECT_EQ(anchors, (std::vector<std::optional<int>>{0, 2, 1, 3}));
    EXPECT_EQ(movedIndices(anchors), (std::set<int>{1}));

    const QStringList c = L({"## d", "- [x] t", "## e"});
    const QStringList d = L({"## d", "> m", "## e"});
    EXPECT_EQ(anchor(done(c), done(d), diffLines(c, d)),
              (std::vector<std::optional<int>>{0, std::nullopt, 2}));
}

TEST(Anchor, MovedIndices)
{
    EXPECT_EQ(movedIndices({1, 0}), (std::set<int>{0}));
    EXPECT_EQ(movedIndices({0, std::nullopt, 1}), (std::set<int>{}));
    EXPECT_EQ(movedIndices({}), (std::set<int>{}));
    // Anchors 0, 1, 2 ascend, so only the block holding anchor 3 moved. The set gives its index in
    // the new list, 0, not its anchor.
    EXPECT_EQ(movedIndices({3, 0, 1, 2}), (std::set<int>{0}));
}
