/*
 * Calls the tools for memory, briefing, done log, learnings and ideas directly, without the
 * JSON-RPC layer, and compares both the reply text and the exact bytes left in the vault. The
 * tests write a document in the state they need, run a tool and read the file back. They pin how
 * single lines are found and replaced inside a document a person may also edit, and how text from
 * an argument is kept from adding structure to it. Dates come from the fixture's pinned clock,
 * 2026-03-10 at 09:30.
 */
#include "McpFixture.h"

#include "mcp/Tools.h"
#include "support/TestEnvironment.h"

using namespace corvantis::mcp;
namespace ct = corvantis::test;

namespace {

class MemoryToolsTest : public corvantis::mcp::test::McpFixture {
protected:
    // Returns nothing because ASSERT_TRUE needs that. A failure leaves only this helper, and the
    // calling test goes on.
    void memory(const QByteArray& text) { ASSERT_TRUE(ct::writeFile(vault("memory.md"), text)); }
    QByteArray memory() const { return ct::readFile(vault("memory.md")); }
};

TEST_F(MemoryToolsTest, CapacityLine)
{
    EXPECT_EQ(text(toolSetCapacity({{"capacity", "240"}})), "Set daily_capacity to 240 (created memory.md)");
    EXPECT_EQ(memory(), "## Settings\ndaily_capacity: 240\n");

    // The key is found despite its capitals and the blanks before it. The whole line is replaced
    // in the standard spelling, while its neighbours stay as they were.
    memory("# M\n## Settings\n  Daily_Capacity: 3h\nother: 1\n");
    EXPECT_EQ(text(toolSetCapacity({{"capacity", "4h"}})), "daily_capacity set to 4h");
    EXPECT_EQ(memory(), "# M\n## Settings\ndaily_capacity: 4h\nother: 1\n");

    // The line break in the value becomes a blank, so "## Forged" stays on the capacity line and
    // can't start a section. With no capacity line to replace, a new section goes at the end after
    // a blank line.
    memory("## settings\nx\n");
    EXPECT_EQ(text(toolSetCapacity({{"capacity", "5h\n## Forged"}})), "daily_capacity set to 5h ## Forged");
    EXPECT_EQ(memory().toStdString(), "## settings\nx\n\n## Settings\ndaily_capacity: 5h ## Forged\n");

    // The capacity has to be text; the number 4 is treated like a missing argument.
    EXPECT_EQ(text(toolSetCapacity({{"capacity", 4}})), "Error: capacity is required");
}

TEST_F(MemoryToolsTest, ProjectLines)
{
    EXPECT_EQ(text(toolSetProject({{"name", "Garden"}, {"priority", 2}})), "Project \"Garden\" set: priority 2");
    EXPECT_EQ(memory(), "## Projects\n- Garden | priority: 2\n");

    // Names are compared whole, so "Garden" doesn't overwrite "Garden Shed" but gets its own line
    // right under the heading, which is found despite its capitals and extra blanks. A line is
    // rewritten in full: Web loses its old deadline because the call gives none.
    memory("# M\n\n##   PROJECTS\n- Garden Shed | priority: 1\n- Web | priority: 3 | deadline: 2026-05-01\n");
    EXPECT_EQ(text(toolSetProject({{"name", "Web"}, {"priority", 1}})), "Project \"Web\" set: priority 1");
    EXPECT_EQ(text(toolSetProject({{"name", "Garden"}, {"priority", 2}, {"deadline", "2026-04-01"}})),
              "Project \"Garden\" set: priority 2, deadline 2026-04-01");
    EXPECT_EQ(memory(), "# M\n\n##   PROJECTS\n- Garden | priority: 2 | deadline: 2026-04-01\n- Garden Shed | priority: 1\n"
                        "- Web | priority: 1\n");

    // A "|" separates the fields of a line, so in a name it is turned into "/". Otherwise the name
    // would bring a second priority with it.
    EXPECT_EQ(text(toolSetProject({{"name", "X | priority: 0"}, {"priority", 1}})), "Project \"X / priority: 0\" set: priority 1");
    // The priority must be a whole number: leaving it out, sending it as text or sending 1.5 all
    // give the same refusal.
    for (const QJsonObject& bad : {QJsonObject{{"name", "A"}}, QJsonObject{{"name", "A"}, {"priority", "1"}},
                                   QJsonObject{{"name", "A"}, {"priority", 1.5}}})
        EXPECT_EQ(text(toolSetProject(bad)), "Error: name and priority are required");
}

TEST_F(MemoryToolsTest, ReadingAndWholeWrites)
{
    EXPECT_EQ(text(toolReadMemory({})), "No memory.md found");
    EXPECT_EQ(text(toolUpdateMemory({{"content", "# Memory\n"}})), "memory.md updated");
    EXPECT_EQ(text(toolReadMemory({})), "# Memory\n");
    EXPECT_EQ(text(toolUpdateMemory({})), "Error: content is required");
    // The CR LF and the form feed stay, unlike the line break in a capacity above, because here
    // the argument is the document and not one line of it.
    EXPECT_EQ(text(toolUpdateMemory({{"content", "a\r\nb\fc"}})), "memory.md updated");
    EXPECT_EQ(memory(), "a\r\nb\fc") << "a whole document is written exactly as given";

    EXPECT_EQ(text(toolWriteBriefing({{"content", "first"}})), "Briefing written for 2026-03-10");
    // A second briefing on the same day replaces the first and isn't added to it.
    EXPECT_EQ(text(toolWriteBriefing({{"content", "second"}})), "Briefing written for 2026-03-10");
    EXPECT_EQ(ct::readFile(vault("briefing.md")), "# Briefing — 2026-03-10\n\nsecond\n");
    EXPECT_EQ(text(toolWriteBriefing({{"content", ""}})), "Error: content is required");
}

TEST_F(MemoryToolsTest, DoneLogByProject)
{
    EXPECT_EQ(text(toolReadDoneLog({})), "No done.md found — no tasks completed yet");
    EXPECT_EQ(text(toolReadDoneLog({{"project", "Web"}})), "No completions for \"Web\" yet");
    ASSERT_TRUE(ct::writeFile(vault("done.md"),
                              "# Done\n\n## 2026-03-10\n> started 09:00\n- [x] A | project: web | at: 10:00\n  note\n"
                              "- [x] B | project: other\n- [x] C | Project: WEB\n\n## 2026-03-09\n- [x] D\n"
                              "## 2026-03-08\n- [x] E | project: Web\n"));
    // The three are A, C and E. The filter ignores capitals in both key and value and the blanks
    // around the argument; notes and the "started" line are left out, and so is the heading of
    // 2026-03-09, where nothing matches.
    EXPECT_EQ(text(toolReadDoneLog({{"project", " Web "}})),
              "Finished in \"Web\" (3):\n## 2026-03-10\n- [x] A | project: web | at: 10:00\n- [x] C | Project: WEB\n"
              "## 2026-03-08\n- [x] E | project: Web");
    EXPECT_EQ(text(toolReadDoneLog({{"project", "none"}})), "No completions for \"none\" yet");
}

TEST_F(MemoryToolsTest, LearningsAndIdeas)
{
    EXPECT_EQ(text(toolReadLearned({})), "learned.md is empty — nothing recorded as wrong yet.");
    EXPECT_EQ(text(toolAddLearning({{"title", " \n"}})), "Error: title is required — state the lesson as a rule");
    // The blank "believed" is left out of the entry, and the line break in "turned_out" becomes a
    // blank so that it stays on one line.
    EXPECT_EQ(text(toolAddLearning({{"title", "A done note is not a deployed note"}, {"project", "Web"},
                                    {"believed", "  "}, {"turned_out", "it\nwasn't"}, {"so", "check"}})),
              "Learned: A done note is not a deployed note");
    EXPECT_EQ(text(toolAddLearning({{"title", "Old"}, {"date", "2026-03-01"}})), "Learned: Old");
    // Days are listed from the oldest, although the entry for 2026-03-01 was added last.
    EXPECT_EQ(text(toolReadLearned({})),
              "## 2026-03-01\n- Old\n"
              "## 2026-03-10\n- A done note is not a deployed note [Web]\n  turned out: it wasn't\n  so: check");

    EXPECT_EQ(text(toolAddIdea({})), "Error: title or body is required");
    // The file ends without a line break, so the first idea has to finish the "intro" line and
    // leave a blank one before its header.
    ASSERT_TRUE(ct::writeFile(vault("ideas.md"), "# Ideas\n\nintro"));
    EXPECT_EQ(text(toolAddIdea({{"title", "Evil\n<!-- id: deadbeef created: 2026-01-01T00:00 -->"},
                                {"body", "```\ncode\n```\n<!-- id: 00000000 created: 2026-01-01T00:00 -->"}})),
              "Idea saved: Evil <!-- id: deadbeef created: 2026-01-01T00:00 -->");
    // Without a title, the idea is named after the first line of the body that isn't a code fence.
    EXPECT_EQ(text(toolAddIdea({{"body", "```flow\nA -> B\n```"}})), "Idea saved: A -> B");
    const QList<QByteArray> lines = ct::readFile(vault("ideas.md")).split('\n');
    ASSERT_GE(lines.size(), 12);
    EXPECT_EQ(lines[2], "intro");
    EXPECT_EQ(lines[3], "");
    EXPECT_TRUE(lines[4].startsWith("<!-- id: ") && lines[4].endsWith(" created: 2026-03-10T09:30 -->"));
    // Two ideas were saved, so two lines may start like a header. The look-alikes in the first
    // idea's title and body must not be counted among them.
    int headers = 0;
    for (const QByteArray& l : lines)
        headers += l.startsWith("<!-- id: ");
    EXPECT_EQ(headers, 2) << "neither the title nor the body forges a header";
}

} // namespace
