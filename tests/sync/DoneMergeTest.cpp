#include "SyncFixtures.h"

#include "sync/DocSync.h"
#include "sync/DoneMerge.h"
#include "sync/TodoMerge.h"

#include <gtest/gtest.h>

using namespace corvantis;
using corvantis::test::keysOf;
using corvantis::test::doc;

namespace {

TEST(DoneCut, DayEntryAndMarkerBlocks)
{
    const BlockMerge::Parsed p = DoneMerge::cut(
        doc({"# Done", "## 2024-05-01", "- [x] Write report | at: 2024-05-01T10:00", "  a note", "> closed 18:00"}));
    EXPECT_EQ(p.preamble, QStringList{"# Done"});
    ASSERT_EQ(p.blocks.size(), 3u);
    EXPECT_EQ(keysOf(p.blocks), QStringList({"day:## 2024-05-01##0", "## 2024-05-01|entry:Write report##0",
                                      "## 2024-05-01|marker:> closed 18:00##0"}));
    EXPECT_EQ(p.blocks[1].trailing, QStringList{"  a note"});
    for (const auto& b : p.blocks)
        EXPECT_EQ(b.context, QStringLiteral("## 2024-05-01"));
}

TEST(DoneCut, OccurrencesContextsAndWhatIsNoHeadLine)
{
    const BlockMerge::Parsed p = DoneMerge::cut(doc({"> started 08:00", "- [x] loose", "## 2024-05-01",
                                                     "- [x] a", "- [ ] open", "- [X] upper", "- [x] a",
                                                     "## 2024-05-01", "- [x] a"}));
    EXPECT_TRUE(p.preamble.isEmpty());
    EXPECT_EQ(keysOf(p.blocks), QStringList({"|marker:> started 08:00##0", "|entry:loose##0", "day:## 2024-05-01##0",
                                      "## 2024-05-01|entry:a##0", "## 2024-05-01|entry:a##1",
                                      "day:## 2024-05-01##1", "## 2024-05-01|entry:a##2"}));
    EXPECT_EQ(p.blocks[0].context, QString()) << "an empty context, not an absent one";
    EXPECT_EQ(p.blocks[3].trailing, QStringList({"- [ ] open", "- [X] upper"}));
}

TEST(DoneThreeWay, EqualTextsAreNotMerged)
{
    const QString t = doc({"## 2024-05-01", "- [x] a"});
    const auto r = DoneMerge::threeWay(t, t, t);
    EXPECT_EQ(r.text, t);
    EXPECT_EQ(r.overridden, 0);
    EXPECT_EQ(*r.blocks, DoneMerge::cut(t).blocks);
}

// The merged blocks are handed on (to the index, to identities) as a cut of the merged text
// holds them: the same lines and trailing lines, a CR LF document's lines with their break's
// CR, the final break as an empty last line. They stay so when the merged text is dropped or
// one of them is changed afterwards.
TEST(MergedBlocks, AreTheCutOfTheMergedTextAndOutliveIt)
{
    struct Row {
        const char* what;
        bool done;
        QString base, local, server;
    };
    const std::vector<Row> rows = {
        {"LF, non-ASCII, notes and an entry done twice", true,
         u"# Done\n\n## 2024-05-02\n- [x] Tee \u2615 | at: 09:00\n  Notiz \u00fcber \u00e4\n\n## 2024-05-01\n- [x] a\n- [x] a\n"_qs,
         u"# Done\n\n## 2024-05-02\n- [x] Tee \u2615 | at: 09:00\n  Notiz \u00fcber \u00e4\n\n## 2024-05-01\n- [x] a\n- [x] a\n- [x] b\n"_qs,
         u"# Done\n\n## 2024-05-03\n- [x] \u65e5\u672c | at: 08:00\n\n## 2024-05-02\n- [x] Tee \u2615 | at: 09:00\n  Notiz \u00fcber \u00e4\n  mehr\n\n## 2024-05-01\n- [x] a\n- [x] a\n"_qs},
        {"CR LF without a final break", true,
         u"## 2024-05-01\r\n- [x] a\r\n\r\n> closed"_qs,
         u"## 2024-05-01\r\n- [x] a\r\n- [x] b\r\n\r\n> closed"_qs,
         u"## 2024-05-02\r\n- [x] c  \r\n\r\n## 2024-05-01\r\n- [x] a\r\n\r\n> closed"_qs},
        {"CR LF with a final break, empty entries and blank lines", true,
         u"## 2024-05-01\r\n- [x] \r\n\r\n\r\n- [x] a\r\n"_qs,
         u"## 2024-05-01\r\n- [x] \r\n\r\n\r\n- [x] a\r\n- [x] \r\n"_qs,
         u"## 2024-05-01\r\n- [x] \r\n  note\r\n\r\n\r\n- [x] a\r\n"_qs},
        {"a task list in CR LF, its last line moved", false,
         u"# Tasks\r\n- [ ] a\r\n  note\r\n- [ ] b"_qs,
         u"# Tasks\r\n- [ ] b\r\n- [ ] a\r\n  note"_qs,
         u"# Tasks\r\n- [ ] a\r\n  note\r\n- [ ] b\r\n- [ ] c\r\n"_qs},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        BlockMerge::Result r = row.done ? DoneMerge::threeWay(row.base, row.local, row.server)
                                        : TodoMerge::threeWay(row.base, row.local, row.server);
        ASSERT_TRUE(r.blocks);
        const QString text = QString(r.text.constData(), r.text.size());
        const BlockMerge::Parsed again = row.done ? DoneMerge::cut(text) : TodoMerge::cut(text);
        auto expectCut = [&](const std::vector<BlockMerge::Block>& blocks) {
            ASSERT_EQ(blocks.size(), again.blocks.size());
            for (size_t i = 0; i < blocks.size(); ++i) {
                EXPECT_EQ(blocks[i].lines, again.blocks[i].lines) << i;
                EXPECT_EQ(blocks[i].trailing, again.blocks[i].trailing) << i;
                EXPECT_EQ(blocks[i].context, again.blocks[i].context) << i;
            }
        };
        expectCut(*r.blocks);
        std::vector<BlockMerge::Block> blocks = std::move(*r.blocks);
        r = {};
        expectCut(blocks);
        BlockMerge::Result changed = row.done ? DoneMerge::threeWay(row.base, row.local, row.server)
                                              : TodoMerge::threeWay(row.base, row.local, row.server);
        changed.blocks->front().lines.front().append(u"edited");
        EXPECT_EQ(changed.text, text);
    }
}

// A merged block's key is read back only as the identity it carries: a merge with identities
// hands them on, whichever way the log was merged without them.
TEST(DoneThreeWay, WithIdentitiesTheMergedBlocksCarryThem)
{
    const QString base = doc({"## 2024-05-01", "- [x] a", "- [x] b"});
    const QString local = doc({"## 2024-05-01", "- [x] a | at: 09:00", "- [x] b"});
    const QString server = doc({"## 2024-05-01", "- [x] a", "- [x] b", "  note"});
    const BlockIdentity ids{QStringList{"d", "a", "b"}, {"d", "a", "b"}, {"d", "a", "b"}, {0, 0, 0}, {0, 0, 0}};
    const BlockMerge::Result r = DoneMerge::threeWay(base, local, server, ids);
    ASSERT_TRUE(r.blocks);
    EXPECT_EQ(keysOf(*r.blocks), QStringList({"id:d", "id:a", "id:b"}));
    EXPECT_EQ(r.text, doc({"## 2024-05-01", "- [x] a | at: 09:00", "- [x] b", "  note"}));
}

TEST(DoneThreeWay, ADayDeletedHereComesBackForAnEntryAddedThere)
{
    const QString base = doc({"## 2024-05-02", "- [x] b", "", "## 2024-05-01", "- [x] a"});
    const QString local = doc({"## 2024-05-02", "- [x] b"});
    const QString server = doc({"## 2024-05-02", "- [x] b", "", "## 2024-05-01", "- [x] a", "- [x] late"});
    const auto r = DoneMerge::threeWay(base, local, server);
    EXPECT_EQ(r.text, doc({"## 2024-05-02", "- [x] b", "", "## 2024-05-01", "- [x] late"}));
    EXPECT_TRUE(DocSync::verifies("done.md", r));
}

// The other way round: the heading that comes back is the one this side still holds, as
// written here, not the agreed one.
TEST(DoneThreeWay, ADayDeletedThereComesBackAsWrittenHere)
{
    const QString base = doc({"## 2024-05-02", "- [x] b", "", "## 2024-05-01", "- [x] a"});
    const QString local = doc({"## 2024-05-02", "- [x] b", "", "## 2024-05-01  ", "- [x] a", "- [x] late"});
    const QString server = doc({"## 2024-05-02", "- [x] b"});
    const auto r = DoneMerge::threeWay(base, local, server);
    EXPECT_EQ(r.text, doc({"## 2024-05-02", "- [x] b", "", "## 2024-05-01  ", "- [x] late"}));
    EXPECT_TRUE(DocSync::verifies("done.md", r));
}

// Render verification reads the merged log back block by block: a text that does not cut into
// the merged blocks fails it, whatever part of a block differs; blank lines and trailing
// blanks do not count.
TEST(DoneVerification, FailsWhereTheTextDoesNotCutIntoTheBlocks)
{
    const QString base = doc({"## 2024-05-02", "- [x] b", "", "## 2024-05-01", "- [x] a", "> closed"});
    const QString local = doc({"## 2024-05-02", "- [x] b", "- [x] b2", "", "## 2024-05-01", "- [x] a", "> closed"});
    const QString server = doc({"## 2024-05-02", "- [x] b", "", "## 2024-05-01", "- [x] a", "  note", "> closed"});
    const BlockMerge::Result merged = DoneMerge::threeWay(base, local, server);
    ASSERT_TRUE(DocSync::verifies("done.md", merged));
    struct Row {
        const char* what;
        QString text;
        bool verifies;
    };
    const std::vector<Row> rows = {
        {"trailing blanks and a blank line more",
         doc({"## 2024-05-02  ", "- [x] b", "- [x] b2", "", "", "## 2024-05-01", "- [x] a", "  note", "> closed"}), true},
        {"a block more at the end",
         doc({"## 2024-05-02", "- [x] b", "- [x] b2", "", "## 2024-05-01", "- [x] a", "  note", "> closed", "- [x] c"}),
         false},
        {"a block less", doc({"## 2024-05-02", "- [x] b", "- [x] b2", "", "## 2024-05-01", "- [x] a", "  note"}), false},
        {"a trailing line lost", doc({"## 2024-05-02", "- [x] b", "- [x] b2", "", "## 2024-05-01", "- [x] a", "> closed"}),
         false},
        {"an entry under another day",
         doc({"## 2024-05-02", "- [x] b", "", "## 2024-05-01", "- [x] b2", "- [x] a", "  note", "> closed"}), false},
        {"a head line changed",
         doc({"## 2024-05-02", "- [x] b", "- [x] b3", "", "## 2024-05-01", "- [x] a", "  note", "> closed"}), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        BlockMerge::Result r = merged;
        r.text = row.text;
        EXPECT_EQ(DocSync::verifies("done.md", r), row.verifies);
    }
}

TEST(DoneThreeWay, ANewDayLandsAboveOlderDays)
{
    const QString base = doc({"# Done", "", "## 2024-05-01", "- [x] a"});
    const QString server = doc({"# Done", "", "## 2024-05-03", "- [x] c", "", "## 2024-05-01", "- [x] a"});
    const QString local = doc({"# Done", "", "## 2024-05-01", "- [x] a", "- [x] a2"});
    const auto r = DoneMerge::threeWay(base, local, server);
    EXPECT_EQ(r.text, doc({"# Done", "", "## 2024-05-03", "- [x] c", "", "## 2024-05-01", "- [x] a", "- [x] a2"}));
}

// A stray line above the first day heading must not carry new days to the bottom of the log.
TEST(DoneThreeWay, AStrayLineAboveTheFirstDayKeepsNewDaysOnTop)
{
    const QString base = doc({"> started 08:00", "## 2024-05-01", "- [x] a"});
    const QString local = doc({"> started 08:00", "## 2024-05-01", "- [x] a", "- [x] b"});
    const QString server = doc({"> started 08:30", "## 2024-05-02", "- [x] c", "## 2024-05-01", "- [x] a"});
    const auto r = DoneMerge::threeWay(base, local, server);
    EXPECT_EQ(r.text, doc({"> started 08:30", "## 2024-05-02", "- [x] c", "## 2024-05-01", "- [x] a", "- [x] b"}));
    EXPECT_TRUE(DocSync::verifies("done.md", r));
}

// The same task done on both devices the same day is two entries, as the union keeps them.
TEST(DoneThreeWay, TheSameTitleDoneOnBothSidesKeepsBothEntries)
{
    const QString base = doc({"## 2024-05-01", "- [x] a"});
    const QString local = doc({"## 2024-05-01", "- [x] a", "- [x] Stretch | at: 2024-05-01T09:00"});
    const QString server = doc({"## 2024-05-01", "- [x] a", "- [x] Stretch | at: 2024-05-01T17:00"});
    auto r = DoneMerge::threeWay(base, local, server);
    EXPECT_EQ(r.text, doc({"## 2024-05-01", "- [x] a", "- [x] Stretch | at: 2024-05-01T17:00",
                           "- [x] Stretch | at: 2024-05-01T09:00"}));
    EXPECT_EQ(r.overridden, 0);
    EXPECT_TRUE(r.overrides.empty());
    // The same entry written on both sides is one entry.
    r = DoneMerge::threeWay(base, local, local + "");
    EXPECT_EQ(r.text, local);
}

TEST(DonePlacer, OlderDayOrFront)
{
    const auto p = DoneMerge::cut(doc({"## 2024-05-03", "- [x] c", "## 2024-05-01", "- [x] a"})).blocks;
    auto orphan = [](const char* day) {
        return BlockMerge::Block{"k", {"## x"}, {}, QString::fromLatin1(day), 0};
    };
    EXPECT_EQ(DoneMerge::placeOrphan(orphan("## 2024-05-02"), p), 2);
    EXPECT_EQ(DoneMerge::placeOrphan(orphan("## 2024-04-30"), p), std::nullopt);
    EXPECT_EQ(DoneMerge::placeOrphan(orphan(""), p), 0);
}

// --- The base-less union ------------------------------------------------------------------

TEST(DoneUnion, DaysAndEntriesTheCurrentLacks)
{
    const QString current = doc({"# Done", "", "## 2024-05-02", "- [x] b", "", "", "## 2024-05-01", "- [x] a"});
    // A newer day goes above the first day, followed by one empty line.
    auto u = TodoMerge::unionDone(current, doc({"## 2024-05-03", "- [x] c"}));
    EXPECT_EQ(u.text, doc({"# Done", "", "## 2024-05-03", "- [x] c", "", "## 2024-05-02", "- [x] b", "", "",
                           "## 2024-05-01", "- [x] a"}));
    EXPECT_EQ(u.added, 1);
    // An older day goes last, after a blank line, with no blank line after it.
    u = TodoMerge::unionDone(current, doc({"## 2024-04-30", "- [x] z", "> closed 18:00"}));
    EXPECT_EQ(u.text, current.chopped(1) + "\n\n## 2024-04-30\n- [x] z\n> closed 18:00\n");
    // Into an existing day, after its last non-blank line; a header with trailing blanks matches.
    u = TodoMerge::unionDone(current, doc({"## 2024-05-02  ", "- [x] b", "- [x] b2"}));
    EXPECT_EQ(u.text, doc({"# Done", "", "## 2024-05-02", "- [x] b", "- [x] b2", "", "", "## 2024-05-01", "- [x] a"}));
    // Nothing to take.
    EXPECT_EQ(TodoMerge::unionDone(current, "").text, current);
    EXPECT_EQ(TodoMerge::unionDone(current, doc({"no days"})).text, current);
    // Another spelling of a day is another day.
    u = TodoMerge::unionDone(current, doc({"## 1 May 2024", "- [x] a"}));
    EXPECT_EQ(u.added, 1);
}

TEST(DoneUnion, TheOtherSidesNotesComeAlong)
{
    const QString current = doc({"## 2024-05-01", "- [x] a", "  mine"});
    const auto u = TodoMerge::unionDone(current, doc({"## 2024-05-01", "- [x] a", "  mine", "  theirs",
                                                      "- [x] b", "  why b took long"}));
    EXPECT_EQ(u.text, doc({"## 2024-05-01", "- [x] a", "  mine", "  theirs", "- [x] b", "  why b took long"}));
}

TEST(DoneUnion, WithTheBaseDeletedAndMovedEntriesStayGone)
{
    const QString base = doc({"## 2024-05-02", "- [x] b", "", "## 2024-05-01", "- [x] a", "- [x] moved", "- [x] gone"});
    // Here "moved" went to the 2nd and "gone" was taken back; the other side added "c".
    const QString local = doc({"## 2024-05-02", "- [x] b", "- [x] moved", "", "## 2024-05-01", "- [x] a"});
    const QString server = doc({"## 2024-05-02", "- [x] b", "", "## 2024-05-01", "- [x] a", "- [x] moved",
                                "- [x] gone", "- [x] c"});
    auto u = TodoMerge::unionDone(local, server, base);
    EXPECT_EQ(u.text, doc({"## 2024-05-02", "- [x] b", "- [x] moved", "", "## 2024-05-01", "- [x] a", "- [x] c"}));
    // The other way round: the move and the deletion made there are followed here.
    u = TodoMerge::unionDone(server, local, base);
    EXPECT_EQ(u.text, doc({"## 2024-05-02", "- [x] b", "- [x] moved", "", "## 2024-05-01", "- [x] a", "- [x] c"}));
}

} // namespace
