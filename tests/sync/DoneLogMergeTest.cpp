/*
 * Checks two ways of merging a done log against each other: DoneLogMerge::threeWay, and
 * DoneMerge::detail::threeWayByBlocks as the reference. Every merge test hands its base, local and
 * server texts to one helper, which compares the two results part by part. Some triples are
 * written by hand, and others are grown from a seeded generator by editing one base twice. Where a
 * rule has a known outcome, the result of DoneMerge::threeWay is also held against an expectation
 * in the table. One test leaves merging aside and compares only how single lines are classified.
 */
#include "SyncFixtures.h"

#include "sync/DocSync.h"
#include "sync/DoneLogMerge.h"
#include "sync/DoneMerge.h"
#include "sync/MergeText.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace corvantis;
using corvantis::test::doc;

namespace {

// The merge over offsets gives what the merge over whole blocks gives: text, blocks (keys,
// lines, trailing lines, days), and what was set aside.
void expectSameAsByBlocks(const QString& base, const QString& local, const QString& server)
{
    // An empty optional fails here instead of being passed over, so each triple given to this
    // helper must be one the offset merge accepts. The ASSERT lines return from this helper only,
    // and the calling test runs on; that is why the random loops ask HasFailure() after each call.
    const std::optional<BlockMerge::Result> lean = DoneLogMerge::threeWay(base, local, server);
    ASSERT_TRUE(lean);
    const BlockMerge::Result byBlocks = DoneMerge::detail::threeWayByBlocks(base, local, server, std::nullopt);
    EXPECT_EQ(lean->text, byBlocks.text);
    EXPECT_EQ(lean->overridden, byBlocks.overridden);
    EXPECT_EQ(lean->overrides, byBlocks.overrides);
    ASSERT_TRUE(lean->blocks);
    // The sizes must match before the loop, which indexes both lists with the same i.
    ASSERT_EQ(lean->blocks->size(), byBlocks.blocks->size());
    for (size_t i = 0; i < lean->blocks->size(); ++i)
        EXPECT_EQ((*lean->blocks)[i], (*byBlocks.blocks)[i]) << i;
    // Only the two verdicts are compared; a pair that both fail to verify would pass this line.
    EXPECT_EQ(DocSync::verifies(QStringLiteral("done.md"), *lean), DocSync::verifies(QStringLiteral("done.md"), byBlocks));

    // Without keys it is the same merge, block for block, keys left empty.
    const std::optional<BlockMerge::Result> unkeyed = DoneLogMerge::threeWay(base, local, server, DoneLogMerge::Keys::none);
    ASSERT_TRUE(unkeyed);
    // Clearing the keys of a copy turns the keyed result into the expected unkeyed one, so the
    // comparison below covers the whole Result and not just its text.
    BlockMerge::Result keyless = *lean;
    for (BlockMerge::Block& b : *keyless.blocks)
        b.key.clear();
    EXPECT_EQ(*unkeyed, keyless);
}

// Expects text with LF breaks only: "a\nb" becomes "a\r\nb", while a break that is already CR LF
// would end up as CR CR LF.
QString withCrLf(QString text)
{
    return text.replace(u"\n"_qs, u"\r\n"_qs);
}

// The expected texts are written out because agreement alone proves little: two merges sharing the
// same mistake would still agree.
TEST(DoneLogMerge, GivesTheExpectedMerges)
{
    const QString base = doc({"# Done", "", "## 2024-05-02", "- [x] b | at: 10:00", "  note b", "- [x] c", "",
                              "## 2024-05-01", "- [x] a", "- [x] d", "> closed 18:00"});
    struct Row {
        const char* what;
        QString base, local, server, expected;
        // The expected count in Result::overridden; the next field is the expected length of the
        // overrides list.
        int overridden;
        size_t overrides;
    };
    // Two rows worth tracing. Duplicates: the base has three copies of "- [x] a", local drops one
    // and the server adds one, so 3 - 1 + 1 = 3 remain. Deleted day: local removes 2024-05-01
    // while the server adds "late" to it, so the heading returns with "late" alone, and the
    // deleted entries and closing marker stay gone.
    const std::vector<Row> rows = {
        {"both sides edit other entries", base,
         doc({"# Done", "", "## 2024-05-02", "- [x] b | at: 10:30", "  note b", "- [x] c", "", "## 2024-05-01",
              "- [x] a", "- [x] d", "> closed 18:00"}),
         doc({"# Done", "", "## 2024-05-02", "- [x] b | at: 10:00", "  note b", "- [x] c", "", "## 2024-05-01",
              "- [x] a", "  why a", "- [x] d", "> closed 18:00"}),
         doc({"# Done", "", "## 2024-05-02", "- [x] b | at: 10:30", "  note b", "- [x] c", "", "## 2024-05-01",
              "- [x] a", "  why a", "- [x] d", "> closed 18:00"}),
         0, 0},
        {"both sides edit the same entry: the server's edit stands, the local one is set aside", base,
         doc({"# Done", "", "## 2024-05-02", "- [x] b | at: 10:30", "  note b", "- [x] c", "", "## 2024-05-01",
              "- [x] a", "- [x] d", "> closed 18:00"}),
         doc({"# Done", "", "## 2024-05-02", "- [x] b | at: 11:00", "  note b", "- [x] c", "", "## 2024-05-01",
              "- [x] a", "- [x] d", "> closed 18:00"}),
         doc({"# Done", "", "## 2024-05-02", "- [x] b | at: 11:00", "  note b", "- [x] c", "", "## 2024-05-01",
              "- [x] a", "- [x] d", "> closed 18:00"}),
         1, 1},
        {"one side deletes an entry, the other adds one", base,
         doc({"# Done", "", "## 2024-05-02", "- [x] b | at: 10:00", "  note b", "", "## 2024-05-01", "- [x] a",
              "- [x] d", "> closed 18:00"}),
         doc({"# Done", "", "## 2024-05-02", "- [x] b | at: 10:00", "  note b", "- [x] c", "", "## 2024-05-01",
              "- [x] a", "- [x] d", "- [x] e", "> closed 18:00"}),
         doc({"# Done", "", "## 2024-05-02", "- [x] b | at: 10:00", "  note b", "", "## 2024-05-01", "- [x] a",
              "- [x] d", "- [x] e", "> closed 18:00"}),
         0, 0},
        {"a deleted day comes back for an entry added under it", base,
         doc({"# Done", "", "## 2024-05-02", "- [x] b | at: 10:00", "  note b", "- [x] c", ""}),
         doc({"# Done", "", "## 2024-05-03", "- [x] new", "", "## 2024-05-02", "- [x] b | at: 10:00", "  note b",
              "- [x] c", "", "## 2024-05-01", "- [x] a", "- [x] d", "- [x] late", "> closed 18:00"}),
         doc({"# Done", "", "## 2024-05-03", "- [x] new", "", "## 2024-05-02", "- [x] b | at: 10:00", "  note b",
              "- [x] c", "", "## 2024-05-01", "- [x] late"}),
         0, 0},
        {"CR LF on both sides", withCrLf(base),
         withCrLf(doc({"# Done", "", "## 2024-05-02", "- [x] b | at: 10:00", "  note b", "- [x] c", "- [x] c2", "",
                   "## 2024-05-01", "- [x] a", "- [x] d", "> closed 18:00"})),
         withCrLf(doc({"# Done", "", "## 2024-05-02", "- [x] b | at: 10:00", "  note b", "- [x] c", "", "## 2024-05-01",
                   "- [x] a", "- [x] d", "> closed 18:30"})),
         withCrLf(doc({"# Done", "", "## 2024-05-02", "- [x] b | at: 10:00", "  note b", "- [x] c", "- [x] c2", "",
                   "## 2024-05-01", "- [x] a", "- [x] d", "> closed 18:30"})),
         0, 0},
        {"LF here, CR LF there: the local breaks", base,
         doc({"# Done", "", "## 2024-05-02", "- [x] b | at: 10:00", "  note b", "- [x] c", "", "## 2024-05-01",
              "- [x] a", "- [x] a", "- [x] d", "> closed 18:00"}),
         withCrLf(doc({"# Done", "", "## 2024-05-02", "- [x] b | at: 10:00", "  note b", "- [x] c", "- [x] z", "",
                   "## 2024-05-01", "- [x] a", "- [x] d", "> closed 18:00"})),
         doc({"# Done", "", "## 2024-05-02", "- [x] b | at: 10:00", "  note b", "- [x] c", "- [x] z", "",
              "## 2024-05-01", "- [x] a", "- [x] a", "- [x] d", "> closed 18:00"}),
         0, 0},
        {"duplicate entries: one copy deleted, one added", doc({"## 2024-05-01", "- [x] a", "- [x] a", "- [x] a"}),
         doc({"## 2024-05-01", "- [x] a", "- [x] a"}), doc({"## 2024-05-01", "- [x] a", "- [x] a", "- [x] a", "- [x] a"}),
         doc({"## 2024-05-01", "- [x] a", "- [x] a", "- [x] a"}), 0, 0},
        {"entries without a day heading stay first",
         doc({"- [x] loose", "> started 08:00", "## 2024-05-01", "- [x] a"}),
         doc({"- [x] loose", "  more", "> started 08:00", "## 2024-05-01", "- [x] a"}),
         doc({"- [x] loose", "> started 08:30", "## 2024-05-02", "- [x] b", "## 2024-05-01", "- [x] a", "- [x] a2"}),
         doc({"- [x] loose", "  more", "> started 08:30", "## 2024-05-02", "- [x] b", "## 2024-05-01", "- [x] a",
              "- [x] a2"}),
         0, 0},
        {"no day headings at all, no final break", u"# Done\nfree text"_qs, u"# Done\nfree text\nmine"_qs,
         u"# Done\nother text"_qs, u"# Done\nother text"_qs, 1, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Goes through the general entry point, so the table also pins what callers of DoneMerge
        // get; the helper below then calls both merges directly.
        const BlockMerge::Result r = DoneMerge::threeWay(row.base, row.local, row.server);
        EXPECT_EQ(r.text, row.expected);
        EXPECT_EQ(r.overridden, row.overridden);
        EXPECT_EQ(r.overrides.size(), row.overrides);
        expectSameAsByBlocks(row.base, row.local, row.server);
    }
}

// Random edits of both sides of a small log, with repeated entries, loose lines, blank lines,
// trailing blanks and CR LF breaks: both merges agree on every one.
TEST(DoneLogMerge, AgreesWithTheMergeOverWholeBlocks)
{
    // "- [x] a" stands twice among the eighteen lines, so it is drawn twice as often and repeated
    // entries are common. The variants with trailing blanks or another time give lines that differ
    // in only part of their text.
    const QStringList pool{"## 2024-05-03", "## 2024-05-02", "## 2024-05-01", "- [x] a", "- [x] a", "- [x] b | at: 09:00",
                           "- [x] b | at: 10:00", "- [x] c  ", "  note", "  other note", "", "  ", "> started 08:00",
                           "> closed 18:00", "loose text", "- [ ] open", "- [x] ", "## 2024-05-02  "};
    // The fixed seed lets a failing round be repeated. Each draw moves the sequence on, so adding
    // or removing one changes all the triples after it.
    QRandomGenerator rng(49);
    auto pick = [&] { return pool[int(rng.bounded(pool.size()))]; };
    // Takes the list by value: both sides are edited from the same untouched base, each with one
    // to four edits.
    auto edit = [&](QStringList lines) {
        const int edits = 1 + int(rng.bounded(4));
        for (int e = 0; e < edits; ++e) {
            // The index is that of an existing line, so an insert lands before a line and not
            // after the last; an empty list takes it at 0.
            const int at = lines.isEmpty() ? 0 : int(rng.bounded(lines.size()));
            switch (rng.bounded(3)) {
            case 0: lines.insert(at, pick()); break;
            case 1:
                if (!lines.isEmpty())
                    lines.removeAt(at);
                break;
            default:
                if (!lines.isEmpty())
                    lines[at] = pick();
                break;
            }
        }
        return lines;
    };
    auto text = [&](const QStringList& lines, bool crlfBreaks, bool finalBreak) {
        QString t = lines.join(crlfBreaks ? u"\r\n"_qs : u"\n"_qs);
        if (finalBreak)
            t += crlfBreaks ? u"\r\n"_qs : u"\n"_qs;
        return t;
    };
    int merged = 0;
    for (int round = 0; round < 3000; ++round) {
        QStringList baseLines{"# Done", ""};
        // n is drawn once, in the initializer, giving 3 to 12 lines; a draw in the condition would
        // change the limit on every pass.
        for (int i = 0, n = 3 + int(rng.bounded(10)); i < n; ++i)
            baseLines << pick();
        const bool crlfBase = rng.bounded(4) == 0;
        const QString base = text(baseLines, crlfBase, rng.bounded(5) != 0);
        // One local text in four uses the other kind of break than the base, while the server
        // keeps the base's. Each text drops its final break one time in five, independently of the
        // others.
        const QString local = text(edit(baseLines), rng.bounded(4) == 0 ? !crlfBase : crlfBase, rng.bounded(5) != 0);
        const QString server = text(edit(baseLines), crlfBase, rng.bounded(5) != 0);
        // An edit can replace a line with itself, or both sides can end up alike. Such triples
        // leave no two differing changes to reconcile, so they are not counted.
        if (local == server || local == base || server == base)
            continue;
        // Carries all three texts into the failure message, so a failing random triple can be
        // copied into a table as a fixed row.
        SCOPED_TRACE(("base: " + base + "\nlocal: " + local + "\nserver: " + server).toStdString());
        expectSameAsByBlocks(base, local, server);
        if (HasFailure())
            return;
        ++merged;
    }
    // Guards against a hollow pass: if a change to the pool or the edits made most rounds skip,
    // the comparisons above would hardly run.
    EXPECT_GT(merged, 2000);
}

// The merges sort a line as day, entry, marker or loose text just as the block ledger does.
TEST(DoneLogMerge, SortsLinesAsTheLedgerDoes)
{
    const QStringList lines{"## 2024-05-01", "##", "## ", "##  x", "  ## 2024-05-01\r", "\t- [x] a", "- [x] ", "- [x]",
                            "- [X] a", "- [ ] a", "> ", ">", "> closed\r", "\u00a0> m", "#", "-", "", "\r",
                            "loose", "## 2024\u3000", "\u3000- [x] a\u3000"};
    // No expected kind is listed, so this shows only that the two classifiers agree, near misses
    // such as "##", "- [X] a" and lines ending in CR included.
    for (const QString& line : lines)
        EXPECT_EQ(MergeText::doneKind(line), Blockify::doneKind(line)) << line.toStdString();
}

// The merged log takes the local line breaks (CR LF when most of them are), counting its final
// break; a local log without any takes the server's, then the base's.
TEST(DoneLogMerge, WritesTheLineBreaksTheLocalLogUses)
{
    struct Row {
        const char* what;
        QString base, local, server;
        bool crlf;
    };
    // The first local text has one CR LF and one LF, a tie, which gives LF; the second has two
    // against one, which gives CR LF. In the fourth, the CR at the very end has no LF after it, so
    // the single CR LF decides.
    const std::vector<Row> rows = {
        {"as many CR LF as LF breaks: LF", u"- [x] a\n- [x] b\n"_qs, u"- [x] a\r\n- [x] b\n- [x] c"_qs,
         u"- [x] a\n- [x] b\n- [x] d\n"_qs, false},
        {"more CR LF breaks", u"- [x] a\n- [x] b\n"_qs, u"- [x] a\r\n- [x] b\r\n- [x] c\n"_qs,
         u"- [x] a\n- [x] b\n- [x] d\n"_qs, true},
        {"the final break is the only one", u"- [x] a\n- [x] b\n"_qs, u"- [x] c\r\n"_qs, u"- [x] a\n- [x] d\n"_qs,
         true},
        {"a final CR is no break", u"- [x] a\n- [x] b\n"_qs, u"- [x] a\r\n- [x] c\r"_qs,
         u"- [x] a\n- [x] b\n- [x] d\n"_qs, true},
        {"no local break: the server's", u"- [x] a\n- [x] b"_qs, u"- [x] c"_qs, u"- [x] a\r\n- [x] d\r\n"_qs, true},
        {"no break on either side: the base's", u"- [x] a\r\n- [x] b"_qs, u"- [x] c"_qs, u"- [x] d"_qs, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const BlockMerge::Result r = DoneMerge::threeWay(row.base, row.local, row.server);
        // For a false row this rules out every CR LF; for a true row one is enough, and the
        // comparison with the block merge covers the rest of the text.
        EXPECT_EQ(r.text.contains(u"\r\n"_qs), row.crlf) << r.text.toStdString();
        expectSameAsByBlocks(row.base, row.local, row.server);
    }
}

// Keys count blocks with the same day, kind and title: days crowded with repeated entries, a
// heading that stands twice, and headings holding "|", which make an entry's key read like a
// marker's of another day ("## a|marker:> b" + "|entry:c" against "## a" + "|marker:> b|entry:c").
TEST(DoneLogMerge, AgreesOnCrowdedDaysAndHeadingsWithBars)
{
    struct Row {
        const char* what;
        QStringList headings;
        // The lines drawn at random under each heading; one listed twice comes up twice as often.
        QStringList heads;
    };
    const std::vector<Row> rows = {
        {"crowded days", {"## 2024-05-02", "## 2024-05-01"}, {"- [x] a", "- [x] b", "> note", "- [x] a | at: 10:00"}},
        {"a heading twice", {"## 2024-05-01", "## 2024-05-01", "## 2024-05-01  "}, {"- [x] a", "> m", "- [x] a"}},
        {"headings with bars",
         {"## a|marker:> b", "## a", "## a|entry:c", "## a|marker:> b"},
         {"- [x] c", "> b|entry:c", "- [x] c", "> b", "- [x] b|x"}},
    };
    QRandomGenerator rng(4949);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        for (int round = 0; round < 40; ++round) {
            QStringList lines{"# Done", ""};
            for (const QString& h : row.headings) {
                // Each heading gets 0 to 139 lines, so days fall on both sides of the sixty-four
                // named below. Lowering the bound to that number would leave one way of counting
                // untested.
                lines << h;
                // Past sixty-four blocks a day's repeats are counted another way.
                for (int i = 0, n = int(rng.bounded(140)); i < n; ++i)
                    lines << row.heads[int(rng.bounded(row.heads.size()))];
            }
            // Copies the base on each call, so the local and server edits are independent of each
            // other.
            auto edited = [&] {
                QStringList e = lines;
                for (int k = 0; k < 3; ++k) {
                    // Starting at 2 keeps "# Done" and the blank line out of reach: with ten
                    // lines, at runs from 2 to 9. Headings are within reach, and removing one
                    // moves its entries under the day above.
                    const int at = 2 + int(rng.bounded(e.size() - 2));
                    if (rng.bounded(2) == 0)
                        e.removeAt(at);
                    else
                        e.insert(at, row.heads[int(rng.bounded(row.heads.size()))]);
                }
                return e.join(u'\n') + u'\n';
            };
            const QString base = lines.join(u'\n') + u'\n';
            // Declared in this order, local takes its draws before server; swapping the two would
            // change the triples this seed yields.
            const QString local = edited(), server = edited();
            if (local == server || local == base || server == base)
                continue;
            expectSameAsByBlocks(base, local, server);
            if (HasFailure())
                return;
        }
    }
}

} // namespace
