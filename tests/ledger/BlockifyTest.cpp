/*
 * Checks how a document is cut into blocks and that the cut loses nothing. The first tests pin the
 * rules on small hand-made documents: which lines open a block, which belong to it and which
 * merely trail it, and how tokens are read from a head line. The later ones build random documents
 * from a pool of awkward lines and run them through cutting, folding into rows and rendering,
 * where the result must equal the input. Their generators start from fixed seeds, so a failing
 * round can be run again.
 */
#include "ledger/BlockDiff.h"
#include "ledger/Blockify.h"
#include "ledger/Mirror.h"

#include <QRandomGenerator>
#include "Printers.h"

#include <gtest/gtest.h>

using namespace corvantis;

namespace {

QStringList L(std::initializer_list<const char*> lines)
{
    QStringList out;
    for (const char* l : lines)
        out << QString::fromUtf8(l);
    return out;
}

// Builds an expected block; the head is the index of its first line in the whole document, not
// within the block.
RawBlock B(BlockKind k, QStringList lines, QStringList trailing, int head)
{
    return RawBlock{k, std::move(lines), std::move(trailing), head};
}

} // namespace

TEST(Blockify, CutsTodosIntoTasksWithNotes)
{
    EXPECT_TRUE(Blockify::blocks({}, FileKind::todos).empty());
    // A first line opens a block even when it is empty. Further empty lines trail that block, so
    // three of them give one line and two trailing ones.
    EXPECT_EQ(Blockify::blocks(L({""}), FileKind::todos),
              (std::vector{B(BlockKind::text, L({""}), {}, 0)}));
    EXPECT_EQ(Blockify::blocks(L({"", "", ""}), FileKind::todos),
              (std::vector{B(BlockKind::text, L({""}), L({"", ""}), 0)}));
    EXPECT_EQ(Blockify::blocks(L({"# Tasks", "", "- [ ] a | effort: 30m", "  note", "", "  later",
                                  "- [x] b"}),
                               FileKind::todos),
              (std::vector{B(BlockKind::text, L({"# Tasks"}), L({""}), 0),
                           B(BlockKind::task, L({"- [ ] a | effort: 30m", "  note"}),
                             L({"", "  later"}), 2),
                           B(BlockKind::task, L({"- [x] b"}), {}, 6)}));
    // Three blanks are a note line; an empty line is not; an indented task is a block of its own.
    EXPECT_EQ(Blockify::blocks(L({"- [ ] a", "   ", "  - [ ] sub", ""}), FileKind::todos),
              (std::vector{B(BlockKind::task, L({"- [ ] a", "   "}), {}, 0),
                           B(BlockKind::task, L({"  - [ ] sub"}), L({""}), 2)}));
}

TEST(Blockify, CutsDoneIntoDaysEntriesAndMarkers)
{
    // In a done file an indented line trails its entry instead of being a note. The deeper
    // heading, the capital X and the open checkbox open no block here and stay behind the marker.
    EXPECT_EQ(Blockify::blocks(L({"## 2024-05-01", "- [x] a", "  note", "> closed 18:00", "### x",
                                  "- [X] y", "- [ ] y"}),
                               FileKind::done),
              (std::vector{B(BlockKind::doneDay, L({"## 2024-05-01"}), {}, 0),
                           B(BlockKind::doneEntry, L({"- [x] a"}), L({"  note"}), 1),
                           B(BlockKind::marker, L({"> closed 18:00"}),
                             L({"### x", "- [X] y", "- [ ] y"}), 3)}));
}

// Cuts one document with both kinds of line ending and expects the same blocks. Kinds, line counts
// and head indexes are compared, since the lines themselves differ by the carriage return they
// keep.
TEST(Blockify, CRLFCutsLikeLF)
{
    const QString crlf = QStringLiteral("# T\r\n\r\n- [ ] a | effort: 1h\r\n  note\r\n- [?] b\r\n");
    const QString lf = QString(crlf).remove(u'\r');
    const auto a = Blockify::blocks(Blockify::lines(crlf), FileKind::todos);
    const auto b = Blockify::blocks(Blockify::lines(lf), FileKind::todos);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].kind, b[i].kind);
        EXPECT_EQ(a[i].lines.size(), b[i].lines.size());
        EXPECT_EQ(a[i].headLineIndex, b[i].headLineIndex);
    }
    // Block 1 is the task after the heading. Its token value and its normalised text must come out
    // without the carriage return.
    EXPECT_EQ(BlockTokens::value("effort", a[1].lines[0]), QStringLiteral("1h"));
    EXPECT_EQ(BlockText::text(a[1].lines.join(u'\n')), BlockText::text(b[1].lines.join(u'\n')));
}

TEST(BlockText, NormalisesAndSplits)
{
    // Blanks at the end of a line and empty lines go, but the tab that indents the second line
    // stays.
    EXPECT_EQ(BlockText::text(QStringLiteral("a  \n\n\tb\t")), QStringLiteral("a\n\tb"));
    // The kind decides where the split falls: a task keeps its note lines up to the first empty
    // line, a day heading keeps its first line alone, and a text block keeps lines until the
    // closing empty ones.
    EXPECT_EQ(BlockText::split(QStringLiteral("- [ ] a\n  n\n\n  x"), BlockKind::task),
              std::make_pair(L({"- [ ] a", "  n"}), L({"", "  x"})));
    EXPECT_EQ(BlockText::split(QStringLiteral("## d\n  n"), BlockKind::doneDay),
              std::make_pair(L({"## d"}), L({"  n"})));
    EXPECT_EQ(BlockText::split(QStringLiteral("# T\nx\n\n"), BlockKind::text),
              std::make_pair(L({"# T", "x"}), L({"", ""})));
}

TEST(BlockTokens, PartsTitleAndValues)
{
    const QString line = QStringLiteral("  - [ ] Buy milk | Project: Home | |effort: 1h");
    // The empty part between two pipes is kept, so the parts still show where each token stood.
    // Keys are matched without regard to case, as "project" finds "Project".
    EXPECT_EQ(BlockTokens::parts(line), L({"Buy milk", "Project: Home", "", "effort: 1h"}));
    EXPECT_EQ(BlockTokens::value("project", line), QStringLiteral("Home"));
    EXPECT_EQ(BlockTokens::value("effort", line), QStringLiteral("1h"));
    EXPECT_EQ(BlockTokens::value("deadline", line), std::nullopt);
    EXPECT_EQ(BlockTokens::title(QStringLiteral("- [ ]  | project: x")), std::nullopt);
    // The first token with the key decides even when it is empty; the later "by: x" is not used
    // instead.
    EXPECT_EQ(BlockTokens::value("by", QStringLiteral("- [ ] a | by: | by: x")), std::nullopt);
    // The marks map to 2 for x, 1 for a blank and 0 for a question mark; a capital X is no
    // checkbox and has no state.
    EXPECT_EQ(BlockTokens::state(QStringLiteral("- [x] a")), 2);
    EXPECT_EQ(BlockTokens::state(QStringLiteral("\t- [ ] a")), 1);
    EXPECT_EQ(BlockTokens::state(QStringLiteral("- [?] a")), 0);
    EXPECT_EQ(BlockTokens::state(QStringLiteral("- [X] a")), std::nullopt);
}

namespace {

// Lines chosen to sit on every boundary the cutter knows, plus text it must carry blindly.
const char* const kPool[] = {
    "- [ ] Write report | effort: 1h 30m | priority: P1 | block: Deep",
    "- [x] Done thing | project: Home | at: 2024-05-01T10:30",
    "- [?] Proposed | by: claude",
    "  - [ ] indented task",
    "\t- [x] tabbed done",
    "  note line",
    "\tnote with tab",
    "   ",
    "",
    " ",
    "# Heading",
    "## 2024-05-01",
    "  ## 2024-05-02",
    "> closed 18:00",
    "> call 09:00 x",
    "- [X] not a head",
    "- [ ]",
    "- [ ]  | project: x",
    "odd | | pipes ||",
    "emoji \xF0\x9F\x98\x80 and caf\xC3\xA9",
    "line\xE2\x80\xA8with a line separator",
    "\xE2\x80\xA8",
    "trailing blanks  \t",
    "\r",
    "a lone\rcarriage return",
    "\x0b\x0c",
    "\xC2\x85next line",
};

// Joins up to 39 lines from the pool; the upper bound of bounded() is not included. About one
// document in three uses CRLF, and there one break in four is still a plain line feed, so mixed
// endings occur too.
QString generate(QRandomGenerator& rng)
{
    const int n = int(rng.bounded(0, 40));
    const bool crlf = rng.bounded(3) == 0;
    QString text;
    for (int i = 0; i < n; ++i) {
        if (i > 0)
            text += crlf && rng.bounded(4) != 0 ? QStringLiteral("\r\n") : QStringLiteral("\n");
        text += QString::fromUtf8(kPool[rng.bounded(int(std::size(kPool)))]);
    }
    // About half the documents end in a line break. With no lines drawn, that break is the whole
    // text.
    if (rng.bounded(2))
        text += crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    return text;
}

} // namespace

// Cutting, making rows and rendering them gives any document back byte for byte, and folding
// a document onto its own rows changes nothing.
TEST(Blockify, CutRowsRenderIsLosslessOnGeneratedDocuments)
{
    QRandomGenerator rng(20240501);
    const HLC at{1714550000000ULL, 0, QStringLiteral("dev")};
    for (int round = 0; round < 600; ++round) {
        const QString text = generate(rng);
        for (FileKey file : {FileKey::todos, FileKey::done}) {
            const QStringList lines = Blockify::lines(text);
            const auto blocks =
                Blockify::blocks(lines, file == FileKey::done ? FileKind::done : FileKind::todos);
            // Putting the lines and trailing lines of the blocks back together in order must give
            // the input, so no line is dropped, doubled or moved by the cut.
            QStringList rejoined;
            for (const RawBlock& b : blocks)
                rejoined << b.lines << b.trailing;
            ASSERT_EQ(rejoined, lines);

            // Folding onto no rows turns each block into a new row, which makes this the way to
            // get rows for a text.
            const auto first = BlockDiff::operationsAndTally(file, {}, lines, at,
                                                             Op::Origin::import, "dev", "b1");
            ASSERT_EQ(Mirror::render(first.rows).toUtf8(), text.toUtf8())
                << "round " << round << " file " << int(file);
            // One millisecond later, so a row rewritten for no reason would carry a newer stamp
            // and fail the comparison of rows below.
            const HLC later{at.ms + 1, 0, at.device};
            const auto again = BlockDiff::operationsAndTally(file, first.rows, lines, later,
                                                             Op::Origin::import, "dev", "b2");
            EXPECT_TRUE(again.ops.empty()) << "round " << round;
            EXPECT_EQ(again.rows, first.rows) << "round " << round;
            EXPECT_TRUE(again.tally.isZero());
        }
    }
}

// The block a line falls in, found without cutting, is the one the cut puts it in: for every
// line of generated documents, past their end and before their start.
TEST(Blockify, BlockAtAgreesWithTheCut)
{
    QRandomGenerator rng(1717);
    for (int round = 0; round < 400; ++round) {
        const QStringList lines = Blockify::lines(generate(rng));
        for (FileKind kind : {FileKind::todos, FileKind::done}) {
            const std::vector<RawBlock> blocks = Blockify::blocks(lines, kind);
            // A line before the start lies in no block.
            EXPECT_EQ(Blockify::blockAt(lines, kind, -1), std::nullopt);
            // Runs two indexes past the last line; those still count as part of the last block.
            for (qsizetype line = 0; line <= lines.size() + 1; ++line) {
                std::optional<Blockify::Place> expected;
                for (size_t i = 0; i < blocks.size() && blocks[i].headLineIndex <= line; ++i)
                    expected = Blockify::Place{int(i), blocks[i].headLineIndex};
                ASSERT_EQ(Blockify::blockAt(lines, kind, line), expected)
                    << "round " << round << " kind " << int(kind) << " line " << line;
                if (expected) {
                    EXPECT_EQ(lines[expected->headLineIndex], blocks[size_t(expected->ordinal)].lines.value(0));
                }
            }
        }
    }
    EXPECT_EQ(Blockify::blockAt({}, FileKind::todos, 0), std::nullopt);
}

// Folding one generated document onto the rows of another renders the new one exactly.
TEST(Blockify, FoldBetweenGeneratedDocumentsRendersTheNewText)
{
    QRandomGenerator rng(7);
    const HLC at{1714550000000ULL, 0, QStringLiteral("dev")};
    for (int round = 0; round < 300; ++round) {
        const QString a = generate(rng);
        const QString b = generate(rng);
        for (FileKey file : {FileKey::todos, FileKey::done}) {
            // The rows of the first text are the starting point for both folds below, which
            // therefore must come to the same result.
            const auto first = BlockDiff::operationsAndTally(file, {}, Blockify::lines(a), at,
                                                             Op::Origin::import, "dev", "b1");
            const auto second =
                BlockDiff::operationsAndTally(file, first.rows, Blockify::lines(b),
                                              HLC{at.ms + 5, 0, at.device}, Op::Origin::import,
                                              "dev", "b2");
            ASSERT_EQ(Mirror::render(second.rows), b) << "round " << round;
            // Handing in the cut of the first text changes nothing but the work done.
            const auto withCut =
                BlockDiff::operationsAndTally(file, first.rows, Blockify::lines(b),
                                              HLC{at.ms + 5, 0, at.device}, Op::Origin::import,
                                              "dev", "b2", &first.cut);
            // Asserted before the loop, which indexes both lists with the same k. Verbs and fields
            // are compared but not ids, as ids minted in two separate folds need not match.
            ASSERT_EQ(withCut.ops.size(), second.ops.size()) << "round " << round;
            for (size_t k = 0; k < withCut.ops.size(); ++k) {
                EXPECT_EQ(withCut.ops[k].verb, second.ops[k].verb);
                EXPECT_EQ(withCut.ops[k].fields, second.ops[k].fields);
            }
            EXPECT_EQ(withCut.tally, second.tally);
        }
    }
}
