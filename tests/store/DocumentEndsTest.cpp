#include "OpsFixture.h"

#include <functional>

using namespace corvantis;
using namespace corvantis::test;

namespace {

class DocumentEndsTest : public OpsFixture {};

// Every store operation that adds lines to a vault document puts them after the last line and
// leaves the file ending with one line break: a file that ended with one (as every editor writes
// it) gets no blank line before the new lines, a file that had none gets it before them. A file
// whose lines end in CR LF keeps CR LF.
TEST_F(DocumentEndsTest, EveryAddEndsTheFileWithOneBreak)
{
    struct Case {
        const char* name;
        const char* document;
        QByteArray before;
        std::function<void()> change;
        QByteArray after;
    };
    const auto addTask = [this] { EXPECT_TRUE(m_store->addTask("b", {"n"})); };
    const auto complete = [this] { EXPECT_TRUE(m_store->completeTask(task("a"))); };
    const auto project = [this] { m_store->saveProjectIfNew("Web"); };
    const auto capacity = [this] { EXPECT_TRUE(m_store->setCapacity(240)); };
    const QList<Case> cases{
        {"a task after a final break", "todos.md", "# Todos\n- [ ] a\n", addTask, "# Todos\n- [ ] a\n- [ ] b\n  n\n"},
        {"a task without a final break", "todos.md", "# Todos\n- [ ] a", addTask, "# Todos\n- [ ] a\n- [ ] b\n  n\n"},
        {"a task in CR LF", "todos.md", "# Todos\r\n- [ ] a\r\n", addTask, "# Todos\r\n- [ ] a\r\n- [ ] b\r\n  n\r\n"},
        {"a task into an empty file", "todos.md", "", addTask, "- [ ] b\n  n\n"},
        {"a completion after the day's last entry", "done.md", "## 2026-03-10\n- [x] z | at: 08:00", complete,
         "## 2026-03-10\n- [x] z | at: 08:00\n- [x] a | at: 09:30\n"},
        {"a completion in a CR LF log", "done.md", "## 2026-03-10\r\n- [x] z | at: 08:00\r\n", complete,
         "## 2026-03-10\r\n- [x] z | at: 08:00\r\n- [x] a | at: 09:30\r\n"},
        {"a completion into an empty log", "done.md", "", complete, "## 2026-03-10\n- [x] a | at: 09:30\n"},
        {"a project", "memory.md", "# Memory\n", project, "# Memory\n\n## Projects\n- Web | priority: 1\n"},
        {"a project in CR LF", "memory.md", "# Memory\r\n## Projects\r\n- Home | priority: 1\r\n", project,
         "# Memory\r\n## Projects\r\n- Home | priority: 1\r\n- Web | priority: 2\r\n"},
        {"a setting without a final break", "memory.md", "# Memory", capacity,
         "# Memory\n\n## Settings\ndaily_capacity: 4h\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_store.reset();
        QDir(vaultDir()).removeRecursively();
        put("todos.md", "- [ ] a\n");
        put("done.md", "");
        put("memory.md", "# Memory\n");
        put(c.document, c.before);
        readStore();
        c.change();
        EXPECT_EQ(get(c.document).toStdString(), c.after.toStdString());
        EXPECT_EQ(notice(), "");
    }
}

// A saved edit that gives the file's last task new notes ends the file with one line break, as
// every added line does; a task with lines after it leaves the end alone.
TEST_F(DocumentEndsTest, NotesOfTheLastTaskEndTheFileWithOneBreak)
{
    const struct {
        const char* name;
        QByteArray before;
        QStringList notes;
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
        m_store.reset();
        put("todos.md", c.before);
        ScheduleStore& store = readStore();
        TaskOperations::TaskEdit edit;
        edit.notes = c.notes;
        EXPECT_TRUE(store.saveTaskEdit(task("a"), edit));
        EXPECT_EQ(get("todos.md").toStdString(), c.after.toStdString());
        EXPECT_EQ(notice(), "");
        ASSERT_NE(store.ledger(), nullptr);
        EXPECT_EQ(store.ledger()->checkDrift(FileKey::todos, QString::fromUtf8(get("todos.md"))), std::nullopt);
    }
}

// Changes of lines in place leave a CR LF file CR LF, and the index agrees with what was written.
TEST_F(DocumentEndsTest, LineEditsKeepACrLfFileCrLf)
{
    put("todos.md", "# Todos\r\n- [ ] a\r\n  note of a\r\n- [ ] b\r\n");
    put("done.md", "## 2026-03-09\r\n- [x] old | at: 10:00\r\n");
    put("memory.md", "# Memory\r\n\r\n## Settings\r\ndaily_capacity: 2h\r\n");
    put("ideas.md", "# Ideas\r\n\r\n<!-- id: 0000aaaa created: 2026-03-01T10:00 -->\r\n## Old idea\r\nits body\r\n");
    ScheduleStore& store = readStore();
    ASSERT_TRUE(store.completeTask(task("a")));
    store.keepTask(task("b"));
    store.markPreflight();
    ASSERT_TRUE(store.setCapacity(240));
    ASSERT_TRUE(store.addIdea("New idea", "line one\nline two"));
    EXPECT_EQ(todos(), "# Todos\r\n- [x] a\r\n  note of a\r\n- [ ] b | kept: 2026-03-10\r\n");
    EXPECT_EQ(done(), "## 2026-03-10\r\n- [x] a | at: 09:30\r\n  note of a\r\n> started 09:30\r\n\r\n"
                      "## 2026-03-09\r\n- [x] old | at: 10:00\r\n");
    EXPECT_EQ(get("memory.md").toStdString(), "# Memory\r\n\r\n## Settings\r\ndaily_capacity: 4h\r\n");
    const QByteArray ideas = get("ideas.md");
    EXPECT_EQ(ideas.count("\n"), ideas.count("\r\n")) << ideas.toStdString();
    EXPECT_TRUE(ideas.contains("## New idea\r\nline one\r\nline two\r\n")) << ideas.toStdString();
    EXPECT_TRUE(ideas.endsWith("its body\r\n") || ideas.endsWith("line two\r\n")) << ideas.toStdString();
    ASSERT_NE(store.ledger(), nullptr);
    EXPECT_EQ(store.ledger()->checkDrift(FileKey::todos, QString::fromUtf8(get("todos.md"))), std::nullopt);
    EXPECT_EQ(store.ledger()->checkDrift(FileKey::done, QString::fromUtf8(get("done.md"))), std::nullopt);
    EXPECT_EQ(store.ledger()->driftCount(), 0);
}

} // namespace
