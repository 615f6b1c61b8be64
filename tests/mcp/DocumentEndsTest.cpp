/*
 * Calls the tools that write vault documents and compares the files byte for byte with what they
 * should hold afterwards, line breaks above all. Each case seeds the vault, makes one call through
 * a stored function and reads the documents back. The first three tests spell out their own
 * inputs, including files that lack a final break, while the last runs one table of line feed
 * documents through a helper that checks both kinds of break. The expected dates and times rest on
 * the fixture's clock, which reads 2026-03-10 09:30.
 */
#include "McpFixture.h"

#include "mcp/Tools.h"
#include "support/BothBreaks.h"
#include "support/TestEnvironment.h"

#include <QRegularExpression>

#include <functional>

using namespace corvantis::mcp;
namespace ct = corvantis::test;

namespace {

class DocumentEndsTest : public corvantis::mcp::test::McpFixture {
protected:
    void SetUp() override
    {
        McpFixture::SetUp();
        // This name is what the tools sign with: it shows up in the expected text as "by: claude"
        // on added tasks and as "remove: claude" on a task to be removed.
        values().agentName = QStringLiteral("claude");
    }
};

// Every tool that adds lines to a vault document puts them after the last line and leaves the
// file ending with one line break: a file that ended with one gets no blank line before the new
// lines, a file that had none gets it before them. A file whose lines end in CR LF keeps CR LF.
TEST_F(DocumentEndsTest, EveryToolThatAddsLinesEndsTheFileWithOneBreak)
{
    struct Case {
        const char* name;
        const char* document;
        // Null and empty differ here. A null value, written {}, means the document does not exist
        // before the call, while "" seeds a file of no bytes.
        QByteArray before;
        // The call is stored rather than made while the table is built, since it has to run after
        // the case's documents are in place.
        std::function<QJsonObject()> call;
        QByteArray after;
    };
    const auto addTask = [] { return toolAddTask({{"title", "b"}}); };
    const auto propose = [] { return toolAddTask({{"title", "b"}, {"proposed", true}, {"notes", QJsonArray{"n"}}}); };
    const auto capacity = [] { return toolSetCapacity({{"capacity", "4h"}}); };
    // A new project goes directly under the Projects heading, ahead of those already there, so it
    // ends the file only when the section is empty. With Home present, Web is written above it.
    const auto project = [] { return toolSetProject({{"name", "Web"}, {"priority", 2}}); };
    const auto complete = [] { return toolCompleteTask({{"title", "a"}}); };
    const auto idea = [] { return toolAddIdea({{"title", "New"}, {"body", "one\ntwo"}}); };
    const auto learning = [] { return toolAddLearning({{"title", "t"}}); };
    const QList<Case> cases{
        {"add_task after a final break", "todos.md", "# Todos\n- [ ] a\n", addTask, "# Todos\n- [ ] a\n- [ ] b | by: claude\n"},
        {"add_task without a final break", "todos.md", "# Todos\n- [ ] a", addTask, "# Todos\n- [ ] a\n- [ ] b | by: claude\n"},
        {"add_task in CR LF", "todos.md", "# Todos\r\n- [ ] a\r\n", addTask,
         "# Todos\r\n- [ ] a\r\n- [ ] b | by: claude\r\n"},
        {"add_task on a new file", "todos.md", {}, addTask, "# Todos\n\n- [ ] b | by: claude\n"},
        {"proposal with a note", "todos.md", "- [ ] a\n", propose, "- [ ] a\n- [?] b | by: claude\n  n\n"},
        {"set_capacity adds the section", "memory.md", "# Memory\n", capacity,
         "# Memory\n\n## Settings\ndaily_capacity: 4h\n"},
        {"set_capacity in CR LF", "memory.md", "# Memory\r\n", capacity,
         "# Memory\r\n\r\n## Settings\r\ndaily_capacity: 4h\r\n"},
        {"set_capacity under a last heading", "memory.md", "# M\n## Settings", capacity,
         "# M\n## Settings\ndaily_capacity: 4h\n"},
        {"set_project under a last heading", "memory.md", "## Projects", project, "## Projects\n- Web | priority: 2\n"},
        {"set_project in CR LF", "memory.md", "## Projects\r\n- Home | priority: 1\r\n", project,
         "## Projects\r\n- Web | priority: 2\r\n- Home | priority: 1\r\n"},
        {"complete_task logs after the last entry", "done.md", "## 2026-03-10\n- [x] z | at: 08:00", complete,
         "## 2026-03-10\n- [x] z | at: 08:00\n- [x] a | at: 09:30\n"},
        {"complete_task in a CR LF log", "done.md", "## 2026-03-10\r\n- [x] z | at: 08:00\r\n", complete,
         "## 2026-03-10\r\n- [x] z | at: 08:00\r\n- [x] a | at: 09:30\r\n"},
        {"complete_task on an empty log", "done.md", "", complete, "## 2026-03-10\n- [x] a | at: 09:30\n"},
        {"add_idea in CR LF", "ideas.md", "# Ideas\r\n\r\nintro\r\n", idea,
         "# Ideas\r\n\r\nintro\r\n\r\n<!-- id: ID created: 2026-03-10T09:30 -->\r\n## New\r\none\r\ntwo\r\n"},
        {"add_idea without a final break", "ideas.md", "# Ideas\n\nintro", idea,
         "# Ideas\n\nintro\n\n<!-- id: ID created: 2026-03-10T09:30 -->\n## New\none\ntwo\n"},
        {"add_learning after the preamble", "learned.md", "# Learned\n\nnotes\n", learning,
         "# Learned\n\nnotes\n\n## 2026-03-10\n- t\n"},
        {"add_learning in CR LF", "learned.md", "# Learned\r\n\r\nnotes\r\n", learning,
         "# Learned\r\n\r\nnotes\r\n\r\n## 2026-03-10\r\n- t\r\n"},
    };
    // An idea's id differs from run to run, so its eight hex digits are replaced by the fixed word
    // ID before comparing.
    const QRegularExpression id(QStringLiteral("id: [0-9a-f]{8} "));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole folder goes, not just the document under test, so that nothing an earlier case
        // wrote, such as an entry in done.md, can change this one.
        QDir(home() + "/scheduler").removeRecursively();
        ASSERT_TRUE(QDir().mkpath(home() + "/scheduler"));
        ASSERT_TRUE(ct::writeFile(vault("todos.md"), "- [ ] a\n"));
        if (!c.before.isNull())
            ASSERT_TRUE(ct::writeFile(vault(c.document), c.before));
        else
            QFile::remove(vault(c.document));
        const QString reply = text(c.call());
        EXPECT_FALSE(reply.startsWith("Error")) << reply.toStdString();
        const QString written = QString::fromUtf8(ct::readFile(vault(c.document))).replace(id, QStringLiteral("id: ID "));
        // Both sides become std::string so that a failure prints readable text.
        EXPECT_EQ(written.toStdString(), c.after.toStdString());
    }
}

// New notes of the file's last task end the file with one line break, as every added line does,
// whether or not it ended with one before; a task with lines after it leaves the end alone.
TEST_F(DocumentEndsTest, NotesOfTheLastTaskEndTheFileWithOneBreak)
{
    // An empty notes array removes the notes a task has, and a filled one replaces them: "old" is
    // gone in each case that had it. In "not the last task" the file's last line is b's, without a
    // break, and it must stay so.
    const struct {
        const char* name;
        QByteArray before;
        QJsonArray notes;
        QByteArray after;
    } cases[] = {
        {"notes added, no final break", "# Todos\n- [ ] a", {"x", "y"}, "# Todos\n- [ ] a\n  x\n  y\n"},
        {"notes replaced, no final break", "- [ ] a\n  old", {"x"}, "- [ ] a\n  x\n"},
        {"notes removed, no final break", "- [ ] a\n  old", {}, "- [ ] a\n"},
        {"after a final break", "- [ ] a\n  old\n", {"x"}, "- [ ] a\n  x\n"},
        {"in CR LF", "- [ ] a\r\n  old", {"x", "y"}, "- [ ] a\r\n  x\r\n  y\r\n"},
        {"not the last task", "- [ ] a\n- [ ] b", {"x"}, "- [ ] a\n  x\n- [ ] b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ct::writeFile(vault("todos.md"), c.before));
        const QString reply = text(toolUpdateTaskNotes({{"title", "a"}, {"notes", c.notes}}));
        EXPECT_TRUE(reply.startsWith("Updated notes")) << reply.toStdString();
        EXPECT_EQ(ct::readFile(vault("todos.md")).toStdString(), c.after.toStdString());
    }
}

// The tools that rewrite a task's line in place keep a CR LF file CR LF through and through.
TEST_F(DocumentEndsTest, LineEditsKeepACrLfFileCrLf)
{
    const QList<std::function<QJsonObject()>> calls{
        [] { return toolUpdateTaskNotes({{"title", "a"}, {"notes", QJsonArray{"x", "y"}}}); },
        [] { return toolRemoveTask({{"title", "a"}}); },
        [] { return toolStartTask({{"title", "a"}}); },
        [] { return toolCompleteTask({{"title", "a"}}); },
    };
    for (qsizetype i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(i);
        // Seeded anew for each call, since the call before has changed the line of "a".
        ASSERT_TRUE(ct::writeFile(vault("todos.md"), "# Todos\r\n- [ ] a\r\n  note\r\n- [ ] b\r\n"));
        const QString reply = text(calls[i]());
        EXPECT_FALSE(reply.startsWith("Error")) << reply.toStdString();
        const QByteArray written = ct::readFile(vault("todos.md"));
        // Every CR LF contains one line feed, so the two counts are equal just when no line feed
        // stands alone. With the notes x and y the file has five breaks; if the two notes were
        // joined by a bare line feed, the counts would be 5 and 4.
        EXPECT_EQ(written.count("\n"), written.count("\r\n")) << written.toStdString();
        // The task after the edited one must come through unchanged, its final break included.
        EXPECT_TRUE(written.endsWith("- [ ] b\r\n")) << written.toStdString();
    }
}

// Every tool that writes a vault document, on the vault as people keep it: each document ends
// in its line break, once with line feeds and once with CR LF throughout. A document that ended
// in a break ends in exactly one after the call, no blank line appears that the tool does not add
// itself, the documents the call does not change keep every byte, and CR LF stays CR LF.
TEST_F(DocumentEndsTest, EveryToolKeepsTheEndsOfLfAndCrLfDocuments)
{
    using ct::BothBreaks::Documents;
    // This local name hides the fixture's vault() method for the rest of the test, which is why
    // the functions below go through vaultDir(), put() and get().
    const Documents vault{
        {"todos.md", "# Todos\n\n- [ ] a | effort: 30m\n  note of a\n- [x] b | effort: 15m\n"
                     "- [ ] e | effort: 15m\n  note of e\n"},
        {"done.md", "## 2026-03-10\n- [x] b | effort: 15m | at: 09:00\n\n## 2026-03-09\n- [x] old | at: 10:00\n"},
        {"memory.md", "# Memory\n\n## Projects\n- Home | priority: 1\n\n## Settings\ndaily_capacity: 4h\n"},
        {"ideas.md", "# Ideas\n\n<!-- id: 0000aaaa created: 2026-03-01T10:00 -->\n## Old idea\nold body\n"},
        {"learned.md", "# Learned\n\n## 2026-03-01\n- a rule\n"},
    };
    const QByteArray todosHead = "# Todos\n\n- [ ] a | effort: 30m\n  note of a\n- [x] b | effort: 15m\n";
    const QByteArray lastTask = "- [ ] e | effort: 15m\n  note of e\n";
    const QByteArray doneToday = "## 2026-03-10\n- [x] b | effort: 15m | at: 09:00\n";
    const QByteArray donePast = "\n## 2026-03-09\n- [x] old | at: 10:00\n";

    struct Case {
        const char* name;
        Documents seeded; // in place of the vault's
        std::function<QJsonObject()> call;
        Documents after; // the documents the call writes
    };
    const QList<Case> cases{
        {"add_task", {}, [] { return toolAddTask({{"title", "f"}}); },
         {{"todos.md", todosHead + lastTask + "- [ ] f | by: claude\n"}}},
        {"add_task proposing with notes", {},
         [] { return toolAddTask({{"title", "f"}, {"proposed", true}, {"notes", QJsonArray{"n"}}}); },
         {{"todos.md", todosHead + lastTask + "- [?] f | by: claude\n  n\n"}}},
        {"update_task_notes on the last task", {},
         [] { return toolUpdateTaskNotes({{"title", "e"}, {"notes", QJsonArray{"x", "y"}}}); },
         {{"todos.md", todosHead + "- [ ] e | effort: 15m\n  x\n  y\n"}}},
        {"remove_task", {}, [] { return toolRemoveTask({{"title", "e"}}); },
         {{"todos.md", todosHead + "- [ ] e | effort: 15m | remove: claude\n  note of e\n"}}},
        {"complete_task", {}, [] { return toolCompleteTask({{"title", "e"}}); },
         {{"todos.md", todosHead + "- [x] e | effort: 15m\n  note of e\n"},
          {"done.md", doneToday + "- [x] e | effort: 15m | at: 09:30\n  note of e\n" + donePast}}},
        {"complete_task, the day's section new", {{"done.md", "## 2026-03-09\n- [x] old | at: 10:00\n"}},
         [] { return toolCompleteTask({{"title", "e"}}); },
         {{"todos.md", todosHead + "- [x] e | effort: 15m\n  note of e\n"},
          {"done.md", "## 2026-03-10\n- [x] e | effort: 15m | at: 09:30\n  note of e\n" + donePast}}},
        {"uncomplete_task", {}, [] { return toolUncompleteTask({{"title", "b"}}); },
         {{"todos.md", "# Todos\n\n- [ ] a | effort: 30m\n  note of a\n- [ ] b | effort: 15m\n" + lastTask},
          {"done.md", "## 2026-03-10\n" + donePast}}},
        {"start_task", {}, [] { return toolStartTask({{"title", "e"}}); },
         {{"todos.md", todosHead + "- [ ] e | effort: 15m | timer: 2026-03-10 09:30 | started: 2026-03-10\n  note of e\n"}}},
        {"unstart_task",
         {{"todos.md", todosHead + "- [ ] e | effort: 15m | timer: 2026-03-10 09:00 | started: 2026-03-10\n  note of e\n"}},
         [] { return toolUnstartTask({{"title", "e"}}); },
         {{"todos.md", todosHead + "- [ ] e | effort: 15m | spent: 30m\n  note of e\n"}}},
        {"set_reminder", {}, [] { return toolSetReminder({{"title", "e"}, {"at", "2026-03-10 11:00"}}); },
         {{"todos.md", todosHead + "- [ ] e | effort: 15m | remind: 2026-03-10 11:00\n  note of e\n"}}},
        {"set_block", {}, [] { return toolSetBlock({{"title", "e"}, {"block", "deep"}}); },
         {{"todos.md", todosHead + "- [ ] e | effort: 15m | block: deep\n  note of e\n"}}},
        {"set_capacity", {}, [] { return toolSetCapacity({{"capacity", "5h"}}); },
         {{"memory.md", "# Memory\n\n## Projects\n- Home | priority: 1\n\n## Settings\ndaily_capacity: 5h\n"}}},
        {"set_capacity, the section new", {{"memory.md", "# Memory\n\n## Projects\n- Home | priority: 1\n"}},
         [] { return toolSetCapacity({{"capacity", "5h"}}); },
         {{"memory.md", "# Memory\n\n## Projects\n- Home | priority: 1\n\n## Settings\ndaily_capacity: 5h\n"}}},
        {"set_project", {}, [] { return toolSetProject({{"name", "Web"}, {"priority", 2}}); },
         {{"memory.md",
           "# Memory\n\n## Projects\n- Web | priority: 2\n- Home | priority: 1\n\n## Settings\ndaily_capacity: 4h\n"}}},
        {"set_project, the last line", {{"memory.md", "# Memory\n\n## Projects\n- Home | priority: 1\n"}},
         [] { return toolSetProject({{"name", "Home"}, {"priority", 3}}); },
         {{"memory.md", "# Memory\n\n## Projects\n- Home | priority: 3\n"}}},
        {"add_learning", {}, [] { return toolAddLearning({{"title", "t"}}); },
         {{"learned.md", "# Learned\n\n## 2026-03-10\n- t\n\n## 2026-03-01\n- a rule\n"}}},
        {"add_idea", {}, [] { return toolAddIdea({{"title", "New"}, {"body", "one\ntwo"}}); },
         {{"ideas.md", "# Ideas\n\n<!-- id: 0000aaaa created: 2026-03-01T10:00 -->\n## Old idea\nold body\n\n"
                       "<!-- id: ID created: 2026-03-10T09:30 -->\n## New\none\ntwo\n"}}},
        {"add_idea to a file of none", {{"ideas.md", "# Ideas\n"}},
         [] { return toolAddIdea({{"title", "New"}, {"body", "one"}}); },
         {{"ideas.md", "# Ideas\n\n<!-- id: ID created: 2026-03-10T09:30 -->\n## New\none\n"}}},
    };
    for (const Case& c : cases)
        ct::BothBreaks::check(
            c.name, vault, c.seeded, c.after,
            [this] {
                // Empties the vault so that documents from an earlier round do not remain. The
                // assertion leaves just this function, not the test around it.
                QDir(vaultDir()).removeRecursively();
                ASSERT_TRUE(QDir().mkpath(vaultDir()));
            },
            [this](const QString& name, const QByteArray& text) { put(name, text); },
            [&] {
                const QString reply = text(c.call());
                EXPECT_FALSE(reply.startsWith("Error")) << reply.toStdString();
            },
            [this](const QString& name) { return get(name); });
}

} // namespace
