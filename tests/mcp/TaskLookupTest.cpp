#include "McpFixture.h"

#include "mcp/TaskLookup.h"
#include "mcp/VaultAccess.h"
#include "support/TestEnvironment.h"

using namespace corvantis::mcp;
namespace ct = corvantis::test;

namespace {

class TaskLookupTest : public corvantis::mcp::test::McpFixture {
protected:
    void todos(const QByteArray& text) { ASSERT_TRUE(ct::writeFile(vault("todos.md"), text)); }
};

TEST_F(TaskLookupTest, TitleOfAQuery)
{
    EXPECT_EQ(taskTitle(u"  - [ ] Ship it | project: x"), "Ship it");
    EXPECT_EQ(taskTitle(u"- [x] - [?] Both"), "Both");
    EXPECT_EQ(taskTitle(u"- [ ]"), "- [ ]") << "a bare checkbox keeps its text";
    EXPECT_EQ(taskTitle(u" | project: x"), "");
}

TEST_F(TaskLookupTest, ExactBeatsPartialAndOpenBeatsDone)
{
    todos("# Todos\n- [x] Report\n- [ ] Report draft\n  - [ ] Report\n- [ ] report\n- [?] Proposal report\n");
    TaskLookup r = lookupTask(QStringLiteral("REPORT"), false, false);
    ASSERT_EQ(r.kind, TaskLookup::Kind::one);
    EXPECT_EQ(r.hit->index, 3) << "the first open exact hit, indentation ignored";
    EXPECT_EQ(r.hit->title, "Report");

    r = lookupTask(QStringLiteral("report"), false, true);
    ASSERT_EQ(r.kind, TaskLookup::Kind::one);
    EXPECT_EQ(r.hit->index, 1);

    r = lookupTask(QStringLiteral("draft"), true, false);
    ASSERT_EQ(r.kind, TaskLookup::Kind::one);
    EXPECT_EQ(r.hit->index, 2);

    // Proposed lines, marked [?], are never a hit, and a blank query matches nothing rather than
    // everything.
    EXPECT_EQ(lookupTask(QStringLiteral("Proposal"), false, false).kind, TaskLookup::Kind::none);
    EXPECT_EQ(lookupTask(QStringLiteral("   "), false, false).kind, TaskLookup::Kind::none);
    // A whole pasted line works as a query, since it is cut down to its title first.
    EXPECT_EQ(lookupTask(QStringLiteral("- [ ] Report draft | effort: 1h"), false, false).hit->index, 2);
}

TEST_F(TaskLookupTest, AmbiguousQueriesAreRefusedWithTheCandidates)
{
    todos("- [ ] a1\n- [ ] a2\n- [x] a3\n- [ ] a4\n- [ ] a5\n- [ ] a6\n- [ ] a7\n");
    // All seven titles contain the letter, done a3 included. The refusal names five and counts the
    // other 7 - 5 = 2.
    const TaskLookup r = lookupTask(QStringLiteral("A"), false, false);
    ASSERT_EQ(r.kind, TaskLookup::Kind::many);
    EXPECT_EQ(r.refusal(QStringLiteral("A"), QStringLiteral("missing")),
              "7 tasks match \"A\": \"a1\", \"a2\", \"a3\", \"a4\", \"a5\" and 2 more. Nothing was changed — "
              "call again with the full title of the one you mean.");
    EXPECT_EQ(lookupTask(QStringLiteral("zzz"), false, false).refusal(QStringLiteral("zzz"), QStringLiteral("missing")),
              "missing");
}

TEST_F(TaskLookupTest, TokensCleaningAndNotes)
{
    EXPECT_EQ(tokenValue(u"- [ ] T | Project: Mixed Case", u"project"), "Mixed Case");
    // The key in the line may have capitals, but the key asked for must be in lower case.
    EXPECT_EQ(tokenValue(u"- [ ] T | project: x", u"PROJECT"), std::nullopt);
    EXPECT_EQ(cleanRaw(u"- [ ] T |collab: abc|  project: x  |"), "- [ ] T | project: x");

    // Notes run from the line after the task to the next "- [" task line, even an indented one, so
    // "- [x] next" ends them while "* [ ] step" is still a note.
    const QStringList lines = {"- [ ] T", "  one", "\t  ", "  * [ ] step", "  - [x] next", "- [ ] U", "  last"};
    EXPECT_EQ(collectNotes(lines, 0), QStringList({"one", "", "* [ ] step"}));
    EXPECT_EQ(countNoteLines(lines, 0), 3);
    EXPECT_EQ(collectNotes(lines, 5), QStringList({"last"}));
    EXPECT_EQ(countNoteLines(lines, 6), 0);
}

TEST_F(TaskLookupTest, StrictReadRefusesUnreadableFiles)
{
    // A missing file reads as no lines, while invalid UTF-8 gives no value at all, so callers can
    // refuse to overwrite it.
    EXPECT_EQ(readLinesStrict(vault("none.md")), QStringList());
    ASSERT_TRUE(ct::writeFile(vault("bad.md"), QByteArray("ok\n\xff\xfe broken")));
    EXPECT_EQ(readLinesStrict(vault("bad.md")), std::nullopt);
    ASSERT_TRUE(ct::writeFile(vault("crlf.md"), "a\r\nb\n"));
    EXPECT_EQ(readLinesStrict(vault("crlf.md")), QStringList({"a", "b", ""}));
}

} // namespace
