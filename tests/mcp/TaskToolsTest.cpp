#include "McpFixture.h"

#include "mcp/Tools.h"
#include "support/TestEnvironment.h"

#include <QJsonArray>

using namespace corvantis::mcp;
namespace ct = corvantis::test;

namespace {

class TaskToolsTest : public corvantis::mcp::test::McpFixture {
protected:
    void SetUp() override
    {
        // The base class goes first so that the name set here is laid over its setup and not the
        // other way round.
        McpFixture::SetUp();
        values().agentName = QStringLiteral("claude");
    }
    void todos(const QByteArray& text) { ASSERT_TRUE(ct::writeFile(vault("todos.md"), text)); }
    QByteArray todos() const { return ct::readFile(vault("todos.md")); }
};

TEST_F(TaskToolsTest, AddTaskCreatesTheFileAndWritesTokensInOrder)
{
    EXPECT_EQ(text(toolAddTask({{"title", "Plain"}})), "Added: - [ ] Plain | by: claude");
    // The file doesn't exist before this call, so the tool also writes the heading and the blank
    // line under it.
    EXPECT_EQ(todos().toStdString(), "# Todos\n\n- [ ] Plain | by: claude\n");

    // The values try to break out of their place. Line breaks become spaces and "|" becomes "/",
    // so the deadline can't start a forged task line and the title can't start a token. Block and
    // repeat are also trimmed and put in lower case.
    const QJsonObject all{{"title", " Ship | it\nnow "}, {"project", "Web|site"}, {"proposed", true},
                          {"effort", "1h"}, {"deadline", "2026-03-20\n- [ ] forged"}, {"defer", "2026-03-12"},
                          {"block", " DEEP "}, {"repeat", "Mon, Wed"}, {"remind", "2026-03-11 08:00"},
                          {"notes", QJsonArray{"first\nsecond", "- [ ] not a task"}}};
    const QString reply = text(toolAddTask(all));
    EXPECT_EQ(reply, "Added: - [?] Ship / it now | project: Web/site | effort: 1h | deadline: 2026-03-20 - [ ] forged"
                     " | defer: 2026-03-12 | block: deep | repeat: mon,wed | remind: 2026-03-11 08:00 | by: claude (3 notes)");
    const QList<QByteArray> lines = todos().split('\n');
    // The eight pieces are the heading, a blank line, two tasks, three note lines and the empty
    // rest after the final newline. The first note has a line break and therefore counts as two of
    // the three.
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines[4], "  first");
    EXPECT_EQ(lines[5], "  second");
    // Stored unchanged, this note would look like a task of its own, so its start has to be
    // altered.
    EXPECT_FALSE(lines[6].trimmed().startsWith("- [ ]")) << lines[6].constData();
    EXPECT_EQ(lines[7], "");
}

TEST_F(TaskToolsTest, AddTaskRefusalsWriteNothing)
{
    todos("- [ ] Keep\n");
    struct Case {
        QJsonObject args;
        QString reply;
    };
    // A block of only spaces is refused and not taken as missing, and the hour 8:00 is refused for
    // its missing zero. The last case needs a clock past 2026-03-10 09:30, while the test above
    // needs one before 2026-03-11 08:00.
    const Case cases[] = {
        {{{"title", " \n "}}, "Error: title is required"},
        {{{"title", "T"}, {"block", "later"}}, "Error: block must be deep, light, or admin"},
        {{{"title", "T"}, {"block", "  "}}, "Error: block must be deep, light, or admin"},
        {{{"title", "T"}, {"repeat", "sometimes"}},
         "Error: repeat must be daily, weekdays, weekly, monthly, 'every Nd', or a weekday list like mon,wed,fri"},
        {{{"title", "T"}, {"remind", "2026-03-11 8:00"}},
         "Error: remind must be YYYY-MM-DD HH:mm in the person's local time, e.g. 2026-10-31 11:00 — nothing was written"},
        {{{"title", "T"}, {"remind", "2026-03-10 09:30"}},
         "Error: remind 2026-03-10 09:30 has already passed — pick a time ahead (list_tasks opens with their working "
         "hours) — nothing was written"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(toolAddTask(c.args)), c.reply);
    EXPECT_EQ(todos(), "- [ ] Keep\n");
}

TEST_F(TaskToolsTest, NotesAndRemovalRequests)
{
    todos("- [ ] Alpha\n  old 1\n  old 2\n- [x] Beta done\n- [?] Gamma\n");
    // New notes replace the old ones, and the CR LF inside the single note splits it in two. An
    // empty array clears the notes, whereas leaving the argument out is an error.
    EXPECT_EQ(text(toolUpdateTaskNotes({{"title", "alpha"}, {"notes", QJsonArray{"a\r\nb"}}})),
              "Updated notes on: - [ ] Alpha (2 notes)");
    EXPECT_EQ(text(toolUpdateTaskNotes({{"title", "Beta"}, {"notes", QJsonArray{}}})),
              "Updated notes on: - [x] Beta done (0 notes)");
    EXPECT_EQ(text(toolUpdateTaskNotes({{"title", "Gamma"}, {"notes", QJsonArray{}}})), "No task matching \"Gamma\" found");
    EXPECT_EQ(text(toolUpdateTaskNotes({{"title", "Alpha"}})), "Error: title and notes are required");
    EXPECT_EQ(todos(), "- [ ] Alpha\n  a\n  b\n- [x] Beta done\n- [?] Gamma\n");

    EXPECT_EQ(text(toolRemoveTask({{"title", " alpha "}})),
              "Asked the user to remove \"Alpha\". It stays on their list, notes and all, until they tap Remove in "
              "Corvantis — tell them it is waiting there.");
    // A second agent asks for the same removal. The reply names the first asker, and the line
    // keeps remove: claude, so a request is never overwritten by a later one.
    values().agentName = QStringLiteral("codex");
    EXPECT_EQ(text(toolRemoveTask({{"title", "Alpha"}})),
              "\"Alpha\" is already waiting for the user to remove or keep it (asked by claude). Nothing was changed.");
    EXPECT_EQ(todos(), "- [ ] Alpha | remove: claude\n  a\n  b\n- [x] Beta done\n- [?] Gamma\n");
}

TEST_F(TaskToolsTest, RemindersAndBlocks)
{
    // The line has the key twice, once with a capital. The calls below change only the lower-case
    // block token and leave "Block: deep" in place, and the done task of the same title is not
    // touched.
    todos("- [ ] Call bank |Block: deep| block: light\n- [x] Call bank\n");
    EXPECT_EQ(text(toolSetReminder({{"title", "Call bank"}, {"at", "2026-10-31 11:00"}})),
              "Reminder set: - [ ] Call bank | Block: deep | block: light | remind: 2026-10-31 11:00");
    // A second reminder replaces the first instead of adding another token, and null removes it.
    EXPECT_EQ(text(toolSetReminder({{"title", "Call bank"}, {"at", "2026-10-31 12:15"}})),
              "Reminder set: - [ ] Call bank | Block: deep | block: light | remind: 2026-10-31 12:15");
    EXPECT_EQ(text(toolSetReminder({{"title", "Call bank"}, {"at", QJsonValue::Null}})),
              "Reminder cleared on: - [ ] Call bank | Block: deep | block: light");
    // The time is checked before the title is looked up: no task is called "nothing", yet the
    // reply is about the format.
    EXPECT_EQ(text(toolSetReminder({{"title", "nothing"}, {"at", "2026-10-31T11:00"}})).left(25), "Error: remind must be YYY");

    EXPECT_EQ(text(toolSetBlock({{"title", "Call bank"}, {"block", "Admin"}})),
              "Set block: admin on: - [ ] Call bank | Block: deep | block: admin");
    EXPECT_EQ(text(toolSetBlock({{"title", "Call bank"}, {"block", ""}})),
              "Cleared the block on: - [ ] Call bank | Block: deep");
    EXPECT_EQ(text(toolSetBlock({{"title", "Call bank"}, {"block", "soon"}})),
              "Error: block must be deep, light, admin, or empty to clear it");
    EXPECT_EQ(todos(), "- [ ] Call bank | Block: deep\n- [x] Call bank\n");
}

TEST_F(TaskToolsTest, ListOpensWithTheReadouts)
{
    EXPECT_EQ(text(toolListTasks({})),
              "Calibration (learned from done.md; the scheduler multiplies, so write effort raw):\n"
              "  the user: not yet, 0 of 5 timed\n"
              "Working hours: 10:00 by default (not enough closes yet)\n"
              "Open (0):\n  (none)\nUse get_task(title) for a task's full notes/context.\n");
}

TEST_F(TaskToolsTest, ListAndGet)
{
    todos("- [ ] One | collab: z | project: p\n  n1\n- [?] Prop\n  n1\n  n2\n- [x] D1\n- [x] D2\n");
    const QString list = text(toolListTasks({}));
    // Only the end is compared, as the readouts come first. The collab token is left out of the
    // listing, while the project stays.
    EXPECT_TRUE(list.endsWith("Open (1):\n- One | project: p  [1 note]\nProposed (awaiting human review) (1):\n"
                              "- Prop  [2 notes]\n(2 done hidden — pass include_done:true to show)\n"
                              "Use get_task(title) for a task's full notes/context.\n"))
        << list.toStdString();
    // Asking for done tasks puts them last and drops the closing lines. Notes are then printed
    // below each task, indented by four spaces.
    const QString withAll = text(toolListTasks({{"include_done", true}, {"include_notes", true}}));
    EXPECT_TRUE(withAll.endsWith("Done (2):\n- D1\n- D2\n")) << withAll.toStdString();
    EXPECT_TRUE(withAll.contains("- Prop  [2 notes]\n    n1\n    n2\n"));
    EXPECT_EQ(text(toolGetTask({{"title", "one"}})), "- [ ] One | project: p\nnotes:\n  - n1\n");
    EXPECT_EQ(text(toolGetTask({{"title", "D1"}})), "- [x] D1\n(no notes)\n");
}

TEST_F(TaskToolsTest, AFailedWriteIsReportedNotClaimed)
{
    // A folder where the document should be makes every atomic replacement fail.
    for (const char* name : {"memory.md", "briefing.md"})
        ASSERT_TRUE(QDir().mkpath(vault(name)));
    // Only the fixed start of the reply is compared, which is enough to show that neither tool
    // claims to have saved anything.
    for (const QJsonObject& reply : {toolUpdateMemory({{"content", "x"}}), toolWriteBriefing({{"content", "x"}})})
        EXPECT_TRUE(text(reply).startsWith("Couldn't write to the vault — nothing was saved. ")) << text(reply).toStdString();
}

} // namespace
