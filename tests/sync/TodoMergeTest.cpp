#include "SyncFixtures.h"

#include "sync/DocSync.h"
#include "sync/TodoMerge.h"

#include <gtest/gtest.h>

using namespace corvantis;
using corvantis::test::doc;

namespace {

struct CutRow {
    const char* what;
    QString text;
    QStringList preamble;
    QStringList keys;
    QList<QStringList> lines;
    QList<QStringList> trailing;
};

TEST(TodoCut, BlocksKeysAndLines)
{
    const std::vector<CutRow> rows = {
        {"no task lines: all preamble", "# Tasks\n\nnothing yet", {"# Tasks", "", "nothing yet"}, {}, {}, {}},
        {"an empty text", "", {""}, {}, {}, {}},
        {"same title twice", "- [ ] a\n- [ ] a | effort: 1h", {}, {"a##0", "a##1"},
         {{"- [ ] a"}, {"- [ ] a | effort: 1h"}}, {{}, {}}},
        {"open and done share a title", "- [ ] Call | p: 1\n- [x] Call | done: x", {}, {"Call##0", "Call##1"},
         {{"- [ ] Call | p: 1"}, {"- [x] Call | done: x"}}, {{}, {}}},
        {"no bar: the whole rest, trimmed", "  - [?]   Ask Bob  ", {}, {"Ask Bob##0"}, {{"  - [?]   Ask Bob  "}}, {{}}},
        {"a prefix without its blank is no task", "- [x]\n-[ ] b\n- [ ] c", {"- [x]", "-[ ] b"}, {"c##0"}, {{"- [ ] c"}}, {{}}},
        {"notes, a blank, an indented line after it", "- [ ] a\n  n1\n\tn2\n\n  later\n- [x] b", {},
         {"a##0", "b##0"}, {{"- [ ] a", "  n1", "\tn2"}, {"- [x] b"}}, {{"", "  later"}, {}}},
        {"a line of spaces is a note", "- [ ] a\n   \n- [ ] b", {}, {"a##0", "b##0"}, {{"- [ ] a", "   "}, {"- [ ] b"}}, {{}, {}}},
        {"an indented task is a task", "- [ ] a\n  - [ ] sub", {}, {"a##0", "sub##0"}, {{"- [ ] a"}, {"  - [ ] sub"}}, {{}, {}}},
        {"a heading travels with the task above", "- [ ] a\n## Later\n- [ ] b", {}, {"a##0", "b##0"},
         {{"- [ ] a"}, {"- [ ] b"}}, {{"## Later"}, {}}},
        {"CR LF is one line break", "- [ ] a\r\n  note\r\n- [ ] b\r\n", {}, {"a##0", "b##0"},
         {{"- [ ] a\r", "  note\r"}, {"- [ ] b\r"}}, {{}, {""}}},
    };
    for (const CutRow& row : rows) {
        SCOPED_TRACE(row.what);
        const BlockMerge::Parsed p = TodoMerge::cut(row.text);
        EXPECT_EQ(p.preamble, row.preamble);
        QStringList keys, all = p.preamble;
        QList<QStringList> lines, trailing;
        for (const BlockMerge::Block& b : p.blocks) {
            keys << b.key;
            lines << b.lines;
            trailing << b.trailing;
            all << b.lines << b.trailing;
            EXPECT_FALSE(b.context);
            EXPECT_EQ(b.epoch, 0);
        }
        EXPECT_EQ(keys, row.keys);
        EXPECT_EQ(lines, row.lines);
        EXPECT_EQ(trailing, row.trailing);
        EXPECT_EQ(all.join(u'\n'), row.text) << "the cut is lossless";
    }
}

TEST(TodoCut, DeletingTheFirstOfTwoTitlesRenumbersTheSecond)
{
    EXPECT_EQ(TodoMerge::cut("- [ ] a | x\n- [ ] a | y").blocks[1].key, QStringLiteral("a##1"));
    EXPECT_EQ(TodoMerge::cut("- [ ] a | y").blocks[0].key, QStringLiteral("a##0"));
}

TEST(TodoThreeWay, EqualTextsGiveThatTextAndItsBlocks)
{
    const QString t = doc({"# Tasks", "- [ ] a", "- [x] b | done: 2024-05-01T10:00"});
    auto r = TodoMerge::threeWay(t, t, t);
    EXPECT_EQ(r.text, t);
    EXPECT_EQ(r.overridden, 0);
    EXPECT_EQ(*r.blocks, TodoMerge::cut(t).blocks);

    BlockIdentity ids{QStringList{"i1", "i2"}, {"i1", "i2"}, {"i1", "i2"}, {0, 1}, {3, 0}};
    r = TodoMerge::threeWay(t, t, t, ids);
    ASSERT_EQ(r.blocks->size(), 2u);
    EXPECT_EQ((*r.blocks)[0].key, QStringLiteral("id:i1"));
    EXPECT_EQ((*r.blocks)[0].epoch, 3) << "the server's higher epoch is carried";
    EXPECT_EQ((*r.blocks)[1].epoch, 1);

    // Both sides made the same edit: the result is that text, byte for byte.
    const QString both = doc({"# Tasks", "- [ ] a | effort: 1h", "", "- [x] b | done: 2024-05-01T10:00"});
    r = TodoMerge::threeWay(t, both, both);
    EXPECT_EQ(r.text, both);
}

// Without ids, a task whose title changed in place cannot be told from a new task put where an
// old one was. When the other side changed that task too, both versions stay: a new task there
// and an edit (or a tick) here are two tasks, and neither is set aside.
TEST(TodoThreeWay, ATaskReplacedInPlaceBesideAnEditOfItKeepsBoth)
{
    struct Row {
        const char* what;
        QString local, server, merged;
    };
    const QString base = doc({"- [ ] Alpha", "- [ ] Fix the fence", "- [ ] Omega"});
    const QString replaced = doc({"- [ ] Alpha", "- [ ] Call grandma", "- [ ] Omega"});
    const QString effort = doc({"- [ ] Alpha", "- [ ] Fix the fence | effort: 2h", "- [ ] Omega"});
    const QString ticked = doc({"- [ ] Alpha", "- [x] Fix the fence | done: 2024-05-01T10:00", "- [ ] Omega"});
    const QString renamed = doc({"- [ ] Alpha", "- [ ] Mend the fence", "- [ ] Omega"});
    const std::vector<Row> rows = {
        {"replaced here, edited there", replaced, effort,
         doc({"- [ ] Alpha", "- [ ] Fix the fence | effort: 2h", "- [ ] Call grandma", "- [ ] Omega"})},
        {"replaced here, ticked there", replaced, ticked,
         doc({"- [ ] Alpha", "- [x] Fix the fence | done: 2024-05-01T10:00", "- [ ] Call grandma", "- [ ] Omega"})},
        // A task the other side put in goes right after its predecessor there.
        {"edited here, replaced there", effort, replaced,
         doc({"- [ ] Alpha", "- [ ] Call grandma", "- [ ] Fix the fence | effort: 2h", "- [ ] Omega"})},
        {"replaced differently on both sides", replaced, renamed,
         doc({"- [ ] Alpha", "- [ ] Mend the fence", "- [ ] Call grandma", "- [ ] Omega"})},
        // The other side left the task alone: the replacement stands, as it did before.
        {"replaced here, untouched there", replaced, base, replaced},
        {"untouched here, replaced there", base, replaced, replaced},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto r = TodoMerge::threeWay(base, row.local, row.server);
        EXPECT_EQ(r.text, row.merged);
        EXPECT_TRUE(r.overrides.empty());
        EXPECT_EQ(r.overridden, 0);
        EXPECT_TRUE(DocSync::verifies("todos.md", r));
    }
}

// With ids a renamed task is known for the same task: ticked here and renamed there it stays
// one task, the completion wins and the rename is listed as set aside.
TEST(TodoThreeWay, WithIdsTickedHereRenamedThereStaysOneTask)
{
    const QString base = doc({"- [ ] Pay rent | effort: 15m", "- [ ] Call Bob"});
    const QString ticked = doc({"- [x] Pay rent | effort: 15m | done: 2024-05-01T10:00", "- [ ] Call Bob"});
    const QString renamed = doc({"- [ ] Pay the rent | effort: 15m", "- [ ] Call Bob"});
    const BlockIdentity ids{QStringList{"r", "b"}, {"r", "b"}, {"r", "b"}, {}, {}};

    auto r = TodoMerge::threeWay(base, ticked, renamed, ids);
    EXPECT_EQ(r.text, ticked);
    ASSERT_EQ(r.overrides.size(), 1u);
    EXPECT_EQ(r.overrides[0].kind, MergeOverride::Kind::completion);
    EXPECT_EQ(r.overrides[0].lost, MergeOverride::Side::server);
    EXPECT_EQ(r.overrides[0].what, QStringLiteral("- [ ] Pay the rent | effort: 15m"));
    EXPECT_TRUE(DocSync::verifies("todos.md", r));

    r = TodoMerge::threeWay(base, renamed, ticked, ids);
    EXPECT_EQ(r.text, ticked);
    EXPECT_EQ(r.overridden, 1) << "the local rename is lost: the engine snapshots first";
}

TEST(TodoThreeWay, DeletingTheFirstOfTwoSameTitlesWhileTheOtherSideEditsTheSecond)
{
    const QString base = doc({"- [ ] Water plants | project: Home", "- [ ] Water plants | project: Office"});
    const QString local = doc({"- [ ] Water plants | project: Office"});
    const QString server = doc({"- [ ] Water plants | project: Home", "- [ ] Water plants | project: Office",
                                "  the ficus too"});
    const auto r = TodoMerge::threeWay(base, local, server);
    EXPECT_EQ(r.text, doc({"- [ ] Water plants | project: Office", "  the ficus too"}));
    EXPECT_TRUE(r.overrides.empty());
}

TEST(TodoThreeWay, NoStrayBlankLinesAndNoLostFinalBreak)
{
    // The last task goes here while the other side appends one.
    auto r = TodoMerge::threeWay(doc({"- [ ] a", "- [ ] b"}), doc({"- [ ] a"}),
                                 doc({"- [ ] a", "- [ ] b", "- [ ] c"}));
    EXPECT_EQ(r.text, doc({"- [ ] a", "- [ ] c"}));
    // A task inserted after one the other side edited brings no second separator.
    r = TodoMerge::threeWay(doc({"- [ ] a", "", "- [ ] c"}), doc({"- [ ] a", "  note", "", "- [ ] c"}),
                            doc({"- [ ] a", "- [ ] b", "", "- [ ] c"}));
    EXPECT_EQ(r.text, doc({"- [ ] a", "  note", "- [ ] b", "", "- [ ] c"}));
    EXPECT_TRUE(DocSync::verifies("todos.md", r));
    // A side that drops the final break decides it.
    r = TodoMerge::threeWay(doc({"- [ ] a"}), "- [ ] a\n- [ ] b", doc({"- [ ] a"}));
    EXPECT_EQ(r.text, QStringLiteral("- [ ] a\n- [ ] b"));
}

TEST(TodoThreeWay, CrLfDocumentsKeepTheirBreaksAndNotes)
{
    const QString base = "# Tasks\r\n- [ ] a\r\n  note\r\n- [ ] b\r\n";
    const QString local = "# Tasks\r\n- [ ] a | effort: 1h\r\n  note\r\n- [ ] b\r\n";
    const QString server = "# Tasks\r\n- [ ] a\r\n  note\r\n- [ ] b\r\n  more\r\n- [ ] c\r\n";
    const auto r = TodoMerge::threeWay(base, local, server);
    EXPECT_EQ(r.text, "# Tasks\r\n- [ ] a | effort: 1h\r\n  note\r\n- [ ] b\r\n  more\r\n- [ ] c\r\n");
    // A local list that mixes its breaks is written with the break most of its lines use.
    const QString mixed = "# Tasks\r\n- [ ] a | effort: 1h\r\n  note\n- [ ] b\r\n";
    EXPECT_EQ(TodoMerge::threeWay(base, mixed, server).text,
              "# Tasks\r\n- [ ] a | effort: 1h\r\n  note\r\n- [ ] b\r\n  more\r\n- [ ] c\r\n");
    // A CR LF copy and an LF copy of the same list differ only in line breaks: nothing is lost.
    const auto same = TodoMerge::threeWay(QString(base).replace("\r\n", "\n"), base,
                                          QString(base).replace("\r\n", "\n"));
    EXPECT_TRUE(same.overrides.empty());
}

TEST(TodoThreeWay, IdsMatchARenameWithoutAnyContentKey)
{
    const QString base = doc({"- [ ] Pay rent", "- [ ] Call Bob"});
    const QString local = doc({"- [ ] Pay the rent", "- [ ] Call Bob"});
    const QString server = doc({"- [ ] Call Robert", "- [ ] Pay rent | effort: 1h"});
    BlockIdentity ids{QStringList{"r", "b"}, {"r", "b"}, {"b", "r"}, {}, {}};
    const auto r = TodoMerge::threeWay(base, local, server, ids);
    EXPECT_EQ(r.text, doc({"- [ ] Pay rent | effort: 1h", "- [ ] Call Robert"}));
    EXPECT_EQ(r.overridden, 1) << "the rent task changed on both sides: the server's version";
    EXPECT_EQ(r.overrides[0].what, QStringLiteral("- [ ] Pay the rent"));
    // Ids that do not fit fall back to content keys.
    BlockIdentity wrong{std::nullopt, {"r"}, {"b", "r"}, {}, {}};
    EXPECT_TRUE(DocSync::verifies("todos.md", TodoMerge::threeWay(base, local, server, wrong)));
}

// --- The base-less union ------------------------------------------------------------------

TEST(TodoUnion, TakesOnlyTasksWhoseTitleIsNew)
{
    const QString current = doc({"# Tasks", "- [ ] Call Bob"});
    EXPECT_EQ(TodoMerge::unionTodos(current, current).text, current);
    // The same title, done there with other tokens: nothing is added, but the union never
    // reopens a task ticked on either side; the other side's token edit is said to be set aside.
    auto u = TodoMerge::unionTodos(current, doc({"- [x] Call Bob | done: 2024-05-01T10:00 | effort: 1h"}));
    EXPECT_EQ(u.text, doc({"# Tasks", "- [x] Call Bob | done: 2024-05-01T10:00"}));
    EXPECT_EQ(u.added, 0);
    EXPECT_EQ(u.overrides.size(), 1u);

    u = TodoMerge::unionTodos(current, doc({"- [ ] Later | effort: 1h", "  a note", "- [ ] Call Bob",
                                            "- [ ] Sooner", "- [ ] Later"}));
    EXPECT_EQ(u.text, doc({"# Tasks", "- [ ] Call Bob", "- [ ] Later | effort: 1h", "  a note", "- [ ] Sooner"}));
    EXPECT_EQ(u.added, 2);

    // Without a base nothing says the task was deleted here: it comes back.
    u = TodoMerge::unionTodos(doc({"- [ ] a"}), doc({"- [ ] a", "- [ ] gone here"}));
    EXPECT_EQ(u.text, doc({"- [ ] a", "- [ ] gone here"}));
}

// The notes of a CR LF task stay with it, and come with the line breaks of the list they join.
TEST(TodoUnion, CrLfNotesStayWithTheirTask)
{
    const auto u = TodoMerge::unionTodos(doc({"- [ ] a"}), "- [ ] a\r\n- [ ] b\r\n  note\r\n  * [ ] step\r\n");
    EXPECT_EQ(u.text, "- [ ] a\n- [ ] b\n  note\n  * [ ] step\n");
    EXPECT_EQ(u.added, 1);
}

TEST(TodoUnion, WithTheBaseDeletionsStayAndTicksAreNeverUndone)
{
    const QString base = doc({"- [ ] keep", "- [ ] gone here", "- [ ] gone there", "- [ ] ticked there", "- [ ] both"});
    const QString local = doc({"- [ ] keep", "- [ ] gone there", "- [ ] ticked there", "- [ ] both", "  my note"});
    const QString server = doc({"- [ ] keep", "- [ ] gone here", "- [x] ticked there | done: 2024-05-01T10:00",
                                "- [x] both | done: 2024-05-01T11:00"});
    const auto u = TodoMerge::unionTodos(local, server, base);
    EXPECT_EQ(u.text, doc({"- [ ] keep", "- [x] ticked there | done: 2024-05-01T10:00",
                           "- [x] both", "  my note"}).replace("- [x] both", "- [x] both | done: 2024-05-01T11:00"));
    EXPECT_TRUE(u.overrides.empty()) << "the other side only ticked; nothing of it was set aside";

    // A task ticked here stays ticked whatever the other side holds.
    const auto kept = TodoMerge::unionTodos(doc({"- [x] a | done: x"}), doc({"- [ ] a | effort: 1h"}), doc({"- [ ] a"}));
    EXPECT_EQ(kept.text, doc({"- [x] a | done: x"}));
    ASSERT_EQ(kept.overrides.size(), 1u) << "the other side's effort edit is set aside, and said so";
    EXPECT_EQ(kept.overrides[0].kind, MergeOverride::Kind::unionKept);
    EXPECT_EQ(kept.overrides[0].lost, MergeOverride::Side::server);
}

// Tasks of one title pair up by what they hold, so a tick reaches the very task it was made on
// and not the first task that happens to share its title.
TEST(TodoUnion, ATickOnTheSecondOfTwoSameTitlesReachesThatTask)
{
    const QString done = "- [x] a | y | done: 2024-05-01T09:00\n";
    // Deleted the first here, ticked the second there.
    auto u = TodoMerge::unionTodos("- [ ] a | y\n", "- [ ] a | x\n" + done, "- [ ] a | x\n- [ ] a | y\n");
    EXPECT_EQ(u.text, done);
    EXPECT_TRUE(u.overrides.empty());
    // Both deleted here, the second ticked there since: the deletion of the first does not take
    // the tick with it.
    u = TodoMerge::unionTodos("# Tasks\n", "- [ ] a | x\n" + done, "# Tasks\n- [ ] a | x\n- [ ] a | y\n");
    EXPECT_EQ(u.text, "# Tasks\n" + done);
    // Without a base: both held here, the second ticked there.
    u = TodoMerge::unionTodos("- [ ] a | x\n- [ ] a | y\n", "- [ ] a | x\n" + done);
    EXPECT_EQ(u.text, "- [ ] a | x\n" + done);
    EXPECT_TRUE(u.overrides.empty());
}

TEST(TodoUnion, NoStrayBlankLineAndTheFinalBreakKept)
{
    EXPECT_EQ(TodoMerge::unionTodos(doc({"- [ ] a"}), doc({"- [ ] b"})).text, doc({"- [ ] a", "- [ ] b"}));
    EXPECT_EQ(TodoMerge::unionTodos("", doc({"- [ ] b"})).text, doc({"- [ ] b"}));
    // A task removed between two blank lines leaves one.
    const QString base = doc({"- [ ] a", "", "- [ ] b", "", "- [ ] c"});
    EXPECT_EQ(TodoMerge::unionTodos(base, doc({"- [ ] a", "", "- [ ] c"}), base).text,
              doc({"- [ ] a", "", "- [ ] c"}));
}

TEST(PickMemory, HeavierWinsAndTiesKeepCurrent)
{
    EXPECT_EQ(TodoMerge::pickMemory("a\nb", "c\n  \n\t\nd"), QStringLiteral("a\nb"));
    EXPECT_EQ(TodoMerge::pickMemory("a", "b\nc"), QStringLiteral("b\nc"));
    EXPECT_EQ(TodoMerge::weight("a\r\n\r\nb\u2028 \u00a0\n."), 3);
}

} // namespace
