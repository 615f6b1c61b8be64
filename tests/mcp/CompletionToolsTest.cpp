#include "McpFixture.h"

#include "mcp/Program.h"
#include "mcp/Tools.h"
#include "records/CompletionJournal.h"
#include "support/TestEnvironment.h"
#include "support/WriteCut.h"
#include "agentrecords/AgentLog.h"
#include "agentrecords/McpEvents.h"

#include <sys/wait.h>
#include <unistd.h>

using namespace corvantis;
using namespace corvantis::mcp;
namespace ct = corvantis::test;

namespace {

class CompletionToolsTest : public mcp::test::McpFixture {
protected:
    void SetUp() override
    {
        McpFixture::SetUp();
        // This session comes back in the agent log: the start and release test expects its id and
        // client on the released entry.
        values().agentSession = {QStringLiteral("sess-1"), QStringLiteral("claude-code"), QStringLiteral("/work/shop")};
    }
    // ASSERT_TRUE returns from the function it stands in, so a failed write marks the test as
    // failed but the test body still runs on.
    void write(const char* name, const QByteArray& text) { ASSERT_TRUE(ct::writeFile(vault(name), text)); }
    QByteArray read(const char* name) const { return ct::readFile(vault(name)); }
};

TEST_F(CompletionToolsTest, CompletingLogsUnderTodayOnce)
{
    // Two tasks share the title Pay rent and differ in their fields; the first also has a blank
    // line inside its notes, which the log entry drops. Its timer runs from 09:00 to the clock's
    // 09:30, which gives spent: 30m.
    write("todos.md", "# Todos\n- [ ] Pay rent | project: home | timer: 2026-03-10 09:00\n  \n  paid by card\n"
                      "- [ ] Pay rent\n- [ ] Water plants | repeat: weekly | deadline: 2026-03-10\n");
    write("done.md", "# Done\n\n## 2026-03-09\n- [x] Old | at: 10:00\n");
    EXPECT_EQ(text(toolCompleteTask({{"title", "pay rent"}})), "Completed: - [x] Pay rent | project: home | spent: 30m");
    // The second Pay rent is ticked, yet done.md below holds a single entry of that title for
    // today. The next lookup finds neither line open any more.
    EXPECT_EQ(text(toolCompleteTask({{"title", "Pay rent"}})), "Completed: - [x] Pay rent");
    EXPECT_EQ(text(toolCompleteTask({{"title", "Water"}})),
              "Completed: - [x] Water plants | repeat: weekly | deadline: 2026-03-17 | defer: 2026-03-17");
    EXPECT_EQ(text(toolCompleteTask({{"title", "Pay rent"}})), "No open task matching \"Pay rent\" found");
    EXPECT_EQ(read("done.md"), "# Done\n\n## 2026-03-10\n- [x] Pay rent | project: home | spent: 30m | at: 09:30\n"
                               "  paid by card\n- [x] Water plants | repeat: weekly | deadline: 2026-03-10 | at: 09:30\n\n"
                               "## 2026-03-09\n- [x] Old | at: 10:00\n");
    // Three events for four calls: the completion that found no open task leaves none.
    const auto events = McpEvents::consumeFresh(60, m_clock.now());
    ASSERT_EQ(events.size(), 3);
    EXPECT_EQ(events[0].action, "complete_task");
    EXPECT_EQ(events[0].title, "Pay rent");

    // Completing moved the deadline a week on, to 2026-03-17, and added a defer. Reopening shows
    // the 2026-03-10 deadline of the log entry again, with no defer.
    EXPECT_EQ(text(toolUncompleteTask({{"title", "Water plants"}})),
              "Reopened: - [ ] Water plants | repeat: weekly | deadline: 2026-03-10 (and out of today's done.md)");
    EXPECT_EQ(text(toolUncompleteTask({{"title", "Old"}})), "No completed task matching \"Old\" found");
    EXPECT_FALSE(read("done.md").contains("Water plants"));
}

// A server killed between reopening the line and taking its entry out of the log leaves a note
// of both; whoever next holds the vault lock takes the entry out.
TEST_F(CompletionToolsTest, AReopeningCutBeforeTheLogIsFinishedByTheNextHolder)
{
    write("todos.md", "# Todos\n- [x] Water plants | effort: 15m\n");
    write("done.md", "# Done\n\n## 2026-03-10\n- [x] Water plants | effort: 15m | at: 09:00\n");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ct::cutAfterDocumentWrites(1);
        toolUncompleteTask({{"title", "Water plants"}});
        std::_Exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 9) << "cut after the line was written";
    EXPECT_EQ(read("todos.md"), "# Todos\n- [ ] Water plants | effort: 15m\n");
    EXPECT_TRUE(read("done.md").contains("Water plants")) << "the cut left the entry";

    const QString vaultDir = vault(QString()).chopped(1);
    ASSERT_TRUE(CompletionJournal::pending(vaultDir));
    // Settling takes the entry out of done.md, leaves the reopened line and the log's heading
    // alone, and clears the note, so nothing is pending afterwards.
    EXPECT_EQ(CompletionJournal::settle(vaultDir), CompletionJournal::Outcome::finished);
    EXPECT_EQ(read("todos.md"), "# Todos\n- [ ] Water plants | effort: 15m\n");
    EXPECT_FALSE(read("done.md").contains("Water plants"));
    EXPECT_TRUE(read("done.md").startsWith("# Done\n"));
    EXPECT_FALSE(CompletionJournal::pending(vaultDir));
}

TEST_F(CompletionToolsTest, UnreadableDoneLogStopsBeforeAnyWrite)
{
    write("todos.md", "- [ ] A\n");
    // Neither byte can occur in UTF-8. The task must stay open, or it would be ticked with no
    // entry in the log.
    write("done.md", "\xff\xfe");
    EXPECT_EQ(text(toolCompleteTask({{"title", "A"}})), "Error: done.md exists but couldn't be read — nothing was written");
    EXPECT_EQ(read("todos.md"), "- [ ] A\n");
}

TEST_F(CompletionToolsTest, StartingReleasingAndFoldingAgentTime)
{
    // Other has a timer running since 09:00, which starting Build site stops at 09:30 and turns
    // into spent: 30m. Hand carries a started field with no date and no space after the bar, and
    // still counts as started.
    write("todos.md", "- [ ] Build site | effort: 2h\n  plan in drive\n- [ ] Other | timer: 2026-03-10 09:00\n- [ ] Hand |started:\n");
    EXPECT_EQ(text(toolStartTask({{"title", "build"}})),
              "Started: Build site | effort: 2h | timer: 2026-03-10 09:30 | started: 2026-03-10\nnotes:\n  - plan in drive\n");
    EXPECT_EQ(read("todos.md"), "- [ ] Build site | effort: 2h | timer: 2026-03-10 09:30 | started: 2026-03-10\n  plan in drive\n"
                                "- [ ] Other | spent: 30m\n- [ ] Hand |started:\n");
    EXPECT_EQ(text(toolStartTask({{"title", "build"}})).section('\n', 0, 0),
              "Already started on 2026-03-10 — refreshed: Build site | effort: 2h | timer: 2026-03-10 09:30 | started: 2026-03-10");
    EXPECT_TRUE(text(toolStartTask({{"title", "Hand"}})).startsWith("Already started — refreshed: Hand | timer: "));
    EXPECT_EQ(text(toolStartTask({{"title", "nothing"}})), "No open task matching \"nothing\" found — add_task first if it is new");

    m_clock.advanceSecs(45 * 60);
    // The clock now reads 10:15, 45 minutes after the start, hence ran: 45m. There is no spent
    // field, as starting Hand had taken over the timer within the same minute.
    EXPECT_EQ(text(toolUnstartTask({{"title", "Build site"}})),
              "Released: - [ ] Build site | effort: 2h | ran: 45m");
    EXPECT_EQ(text(toolUnstartTask({{"title", "Build site"}})),
              "Not started: - [ ] Build site | effort: 2h | ran: 45m — nothing to release");

    // The four entries are two starts of Build site, one of Hand and one release. The start that
    // matched nothing and the second release add none.
    const auto log = AgentLog::entries();
    ASSERT_EQ(log.size(), 4);
    EXPECT_EQ(log[0].kind, AgentLog::Entry::Kind::started);
    EXPECT_EQ(log[0].title, "Build site");
    EXPECT_EQ(log[3].kind, AgentLog::Entry::Kind::released);
    EXPECT_EQ(log[3].session, "sess-1");
    EXPECT_EQ(log[3].client, "claude-code");
}

TEST_F(CompletionToolsTest, CompletingAStartedTaskFoldsTheAgentsMinutes)
{
    write("todos.md", "- [ ] Fix bug\n");
    toolStartTask({{"title", "Fix bug"}});
    m_clock.advanceSecs(20 * 60);
    EXPECT_EQ(text(toolCompleteTask({{"title", "Fix bug"}})),
              "Completed: - [x] Fix bug | started: 2026-03-10 | spent: 20m | ran: 20m");
    EXPECT_EQ(read("done.md"), "## 2026-03-10\n- [x] Fix bug | started: 2026-03-10 | spent: 20m | ran: 20m | at: 09:50\n");
    EXPECT_EQ(AgentLog::entries().last().kind, AgentLog::Entry::Kind::released);
}

// A checkbox written inside a title is title text: only the line's own leading box is ticked,
// cleared or left out of the title that the logs and the lookup compare.
TEST_F(CompletionToolsTest, ABoxInsideTheTitleIsTitleText)
{
    write("todos.md", "  - [ ] fix - [ ] parser | effort: 1h\n- [x] undo - [x] step\n- [ ] - [x] boxed\n");
    EXPECT_TRUE(text(toolStartTask({{"title", "fix - [ ] parser"}})).startsWith("Started: fix - [ ] parser | effort: 1h"));
    EXPECT_EQ(AgentLog::entries().last().title, "fix - [ ] parser");
    m_clock.advanceSecs(20 * 60);
    EXPECT_EQ(text(toolCompleteTask({{"title", "fix - [ ] parser"}})),
              "Completed: - [x] fix - [ ] parser | effort: 1h | started: 2026-03-10 | spent: 20m | ran: 20m");
    const auto log = AgentLog::entries();
    ASSERT_EQ(log.size(), 2) << "the declaration is found again by its exact title";
    EXPECT_EQ(log[1].kind, AgentLog::Entry::Kind::released);
    EXPECT_EQ(log[1].title, "fix - [ ] parser");
    EXPECT_EQ(McpEvents::consumeFresh(60, m_clock.now()).value(0).title, "fix - [ ] parser");

    // This line was ticked in the seeded file and has no entry in done.md, so the reply lacks the
    // ending about today's log that the last reply of this test has.
    EXPECT_EQ(text(toolUncompleteTask({{"title", "undo - [x] step"}})), "Reopened: - [ ] undo - [x] step");
    // The title is given with the line's own box in front. One leading box is dropped from it and
    // the rest, "- [x] boxed", is the title that has to match.
    EXPECT_EQ(text(toolCompleteTask({{"title", "- [ ] - [x] boxed"}})), "Completed: - [x] - [x] boxed");
    EXPECT_EQ(read("done.md"), "## 2026-03-10\n"
                               "- [x] fix - [ ] parser | effort: 1h | started: 2026-03-10 | spent: 20m | ran: 20m | at: 09:50\n"
                               "- [x] - [x] boxed | at: 09:50\n");
    EXPECT_EQ(text(toolUncompleteTask({{"title", "- [x] - [x] boxed"}})), "Reopened: - [ ] - [x] boxed (and out of today's done.md)");
}

} // namespace
