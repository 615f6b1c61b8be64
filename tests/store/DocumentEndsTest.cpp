/*
 * Runs the store's writes on files in a vault directory and compares the bytes left behind, to pin
 * how a document ends and which line break it uses. The tests share one pattern: seed the
 * documents, let the store read them, make a change and read the files back. Seeding has to come
 * first, since the changes look up tasks and ideas in what the store has read. Two tests also ask
 * the ledger whether its index matches the text on disk. The last one runs a table of writes
 * through BothBreaks::check, which gets the steps as callbacks.
 */
#include "OpsFixture.h"

#include "store/CollabBridge.h"
#include "support/BothBreaks.h"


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
    // One round: before replaces the contents of the named document, change runs on the store that
    // has read it, and after is what that document must hold. The other documents are seeded too,
    // since a change such as completing a task involves two of them, but they aren't compared
    // here.
    struct Case {
        const char* name;
        const char* document;
        QByteArray before;
        std::function<void()> change;
        QByteArray after;
    };
    const auto addTask = [this] { EXPECT_TRUE(m_store->addTask("b", {"n"})); };
    const auto complete = [this] { EXPECT_TRUE(m_store->completeTask(task("a"))); };
    // A new project gets the next priority: 1 in a document without projects, where the section is
    // written too, and 2 after Home.
    const auto project = [this] { m_store->saveProjectIfNew("Web"); };
    const auto capacity = [this] { EXPECT_TRUE(m_store->setCapacity(240)); };
    // The first two cases differ in the end of the file. Without a final break, one goes in front
    // of the new task and one after its note; with the break already there, just the task and its
    // note are added. An empty document gets no blank line at the top. A new section in memory.md
    // is set off by one blank line, which is part of the write and not a stray break.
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
        // The old store is let go before its directory is deleted, so it isn't left working on a
        // vault that is gone.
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
    // The given notes replace the old ones as a whole, and an empty list removes them. The end is
    // judged by where the edited task stands: as the last task it gains a final break even when
    // its note is taken away, but when another task follows, a file without a final break stays
    // without one.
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
        // A break written to the file but missing from the indexed text would show here as drift.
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
    // Completing puts a copy of the task with its note into a new section above the older day. The
    // started mark of the later markPreflight() goes to the end of that section, before the blank
    // line that parts the days.
    ASSERT_TRUE(store.completeTask(task("a")));
    store.keepTask(task("b"));
    store.markPreflight();
    ASSERT_TRUE(store.setCapacity(240));
    // The body comes with a bare line feed, so the break inside it has to be turned into CR LF as
    // well.
    ASSERT_TRUE(store.addIdea("New idea", "line one\nline two"));
    EXPECT_EQ(todos(), "# Todos\r\n- [x] a\r\n  note of a\r\n- [ ] b | kept: 2026-03-10\r\n");
    EXPECT_EQ(done(), "## 2026-03-10\r\n- [x] a | at: 09:30\r\n  note of a\r\n> started 09:30\r\n\r\n"
                      "## 2026-03-09\r\n- [x] old | at: 10:00\r\n");
    EXPECT_EQ(get("memory.md").toStdString(), "# Memory\r\n\r\n## Settings\r\ndaily_capacity: 4h\r\n");
    const QByteArray ideas = get("ideas.md");
    EXPECT_EQ(ideas.count("\n"), ideas.count("\r\n")) << ideas.toStdString();
    EXPECT_TRUE(ideas.contains("## New idea\r\nline one\r\nline two\r\n")) << ideas.toStdString();
    // Either idea may be the last in the file; what counts is that one CR LF follows its last body
    // line.
    EXPECT_TRUE(ideas.endsWith("its body\r\n") || ideas.endsWith("line two\r\n")) << ideas.toStdString();
    ASSERT_NE(store.ledger(), nullptr);
    EXPECT_EQ(store.ledger()->checkDrift(FileKey::todos, QString::fromUtf8(get("todos.md"))), std::nullopt);
    EXPECT_EQ(store.ledger()->checkDrift(FileKey::done, QString::fromUtf8(get("done.md"))), std::nullopt);
    EXPECT_EQ(store.ledger()->driftCount(), 0);
}

// Every write of the store, on the vault as people keep it: each document ends in its line
// break, once with line feeds and once with CR LF throughout. A document that ended in a break
// ends in exactly one after the write, no blank line appears that the write does not add itself,
// the documents the write does not change keep every byte, and a CR LF document stays CR LF.
TEST_F(DocumentEndsTest, EveryWriteKeepsTheEndsOfLfAndCrLfDocuments)
{
    using BothBreaks::Documents;
    // The tasks cover the states the writes need: a is open with a note, b is done and logged, c
    // is proposed, d is marked for removal, and e is open and last, so that changing or removing
    // it touches the end of the file. ideas.md has the newer idea first, and learned.md is a
    // document that none of the cases expects to be written.
    const Documents vault{
        {"todos.md", "# Todos\n\n- [ ] a | effort: 30m\n  note of a\n- [x] b | effort: 15m\n- [?] c | by: claude\n"
                     "  why c\n- [ ] d | effort: 15m | remove: claude\n- [ ] e | effort: 15m\n  note of e\n"},
        {"done.md", "## 2026-03-10\n- [x] b | effort: 15m | at: 09:00\n\n## 2026-03-09\n- [x] old | at: 10:00\n"},
        {"memory.md", "# Memory\n\n## Projects\n- Home | priority: 1\n\n## Settings\ndaily_capacity: 4h\n"},
        {"ideas.md", "# Ideas\n\n<!-- id: 0000bbbb created: 2026-03-05T10:00 -->\n## Newer idea\nits body\n\n"
                     "<!-- id: 0000aaaa created: 2026-03-01T10:00 -->\n## Old idea\nold body\n"},
        {"learned.md", "# Learned\n\n## 2026-03-01\n- a rule\n"},
    };
    // Stretches of those documents, from which the texts the writes leave are made.
    const QByteArray todosHead = "# Todos\n\n- [ ] a | effort: 30m\n  note of a\n- [x] b | effort: 15m\n";
    const QByteArray proposal = "- [?] c | by: claude\n  why c\n";
    const QByteArray removal = "- [ ] d | effort: 15m | remove: claude\n";
    const QByteArray lastTask = "- [ ] e | effort: 15m\n  note of e\n";
    const QByteArray doneToday = "## 2026-03-10\n- [x] b | effort: 15m | at: 09:00\n";
    // The blank line that parts two days belongs to the older section here. A line added to
    // today's section therefore goes between doneToday and donePast, and taking out today's one
    // entry leaves the heading followed by that blank.
    const QByteArray donePast = "\n## 2026-03-09\n- [x] old | at: 10:00\n";
    // The idea pieces end without the blank line that stands between ideas; the expected texts put
    // it in where another idea follows, so the last idea in a file has none after it.
    const QByteArray newerIdea = "<!-- id: 0000bbbb created: 2026-03-05T10:00 -->\n## Newer idea\nits body\n";
    const QByteArray oldIdea = "<!-- id: 0000aaaa created: 2026-03-01T10:00 -->\n## Old idea\nold body\n";
    const QByteArray memoryAsKept = "# Memory\n\n## Projects\n- Home | priority: 1\n\n## Settings\ndaily_capacity: 4h\n";

    struct Case {
        const char* name;
        Documents seeded; // in place of the vault's
        std::function<void()> change;
        Documents after; // the documents the change writes
    };
    // Turns titles into ids when the change runs, because the store and the tasks it has read are
    // new in each round. An open task without a decision is carried over: it is deferred to
    // 2026-03-11 with carried: 1 and counted as diverted.
    const auto closeOut = [this](const QHash<QString, ScheduleStore::EndOfDayChoice>& choices) {
        QHash<QUuid, ScheduleStore::EndOfDayChoice> decisions;
        for (auto it = choices.begin(); it != choices.end(); ++it)
            decisions.insert(todayId(it.key()), it.value());
        EXPECT_TRUE(m_store->closeDay(decisions));
    };
    // ADD_FAILURE marks the test as failed without leaving the function, so an empty idea is
    // returned to let the round go on.
    const auto idea = [this](const QString& id) {
        for (const Idea& i : m_store->ideas())
            if (i.id == id)
                return i;
        ADD_FAILURE() << "no idea " << id.toStdString();
        return Idea{};
    };
    const auto logged = [this](const QString& title) {
        for (const DoneEntry& e : m_store->doneLog().first().entries)
            if (e.title == title)
                return e;
        ADD_FAILURE() << "not logged: " << title.toStdString();
        return DoneEntry{};
    };
    SharedTask handOff;
    handOff.id = QUuid("{7D444840-9DC0-11D1-B245-5FFDCE74FAD2}");
    handOff.title = "h";
    handOff.from = "Ana";
    handOff.note = "from the call";
    // Two open tasks for the close-outs. One sent to Backlog ends up last in the file with defer:
    // 2026-03-12 and isn't counted in the closing line; a scrapped one leaves the file, gets its
    // own line in the log and counts as scrapped.
    const QByteArray backlogTodos = "# Todos\n\n- [ ] call | effort: 15m\n  its note\n" + lastTask;
    const QByteArray reopened = "# Todos\n\n- [ ] a | effort: 30m\n  note of a\n- [ ] b | effort: 15m\n";
    const QList<Case> cases{
        {"add", {}, [this] { EXPECT_TRUE(m_store->addTask("f", {"n"})); },
         {{"todos.md", todosHead + proposal + removal + lastTask + "- [ ] f\n  n\n"}}},
        {"edit the last task's notes", {}, [this] {
             TaskOperations::TaskEdit edit;
             edit.notes = QStringList{"x", "y"};
             EXPECT_TRUE(m_store->saveTaskEdit(task("e"), edit));
         },
         {{"todos.md", todosHead + proposal + removal + "- [ ] e | effort: 15m\n  x\n  y\n"}}},
        {"tick the last task", {}, [this] { EXPECT_TRUE(m_store->completeTask(task("e"))); },
         {{"todos.md", todosHead + proposal + removal + "- [x] e | effort: 15m\n  note of e\n"},
          {"done.md", doneToday + "- [x] e | effort: 15m | at: 09:30\n  note of e\n" + donePast}}},
        {"tick, the day's section new", {{"done.md", "## 2026-03-09\n- [x] old | at: 10:00\n"}},
         [this] { EXPECT_TRUE(m_store->completeTask(task("e"))); },
         {{"todos.md", todosHead + proposal + removal + "- [x] e | effort: 15m\n  note of e\n"},
          {"done.md", "## 2026-03-10\n- [x] e | effort: 15m | at: 09:30\n  note of e\n" + donePast}}},
        {"reopen", {}, [this] { m_store->uncompleteTask(task("b")); },
         {{"todos.md", reopened + proposal + removal + lastTask}, {"done.md", "## 2026-03-10\n" + donePast}}},
        {"reopen from the log", {}, [&] { m_store->uncomplete(logged("b"), "2026-03-10"); },
         {{"todos.md", reopened + proposal + removal + lastTask}, {"done.md", "## 2026-03-10\n" + donePast}}},
        {"remove the last task", {}, [this] { EXPECT_TRUE(m_store->tasks().removeTask(task("e"))); },
         {{"todos.md", todosHead + proposal + removal}}},
        {"keep", {}, [this] { m_store->keepTask(task("e")); },
         {{"todos.md", todosHead + proposal + removal + "- [ ] e | effort: 15m | kept: 2026-03-10\n  note of e\n"}}},
        {"a reminder", {},
         [this] { EXPECT_TRUE(m_store->setReminder(task("e"), QDateTime(QDate(2026, 3, 10), QTime(11, 0)))); },
         {{"todos.md", todosHead + proposal + removal + "- [ ] e | effort: 15m | remind: 2026-03-10 11:00\n  note of e\n"}}},
        {"move on the board to the bottom", {}, [this] {
             // The index of e in today's list is the target. Moving a there puts it below e, and
             // its note travels with it; the proposal and the task marked for removal keep their
             // places between b and e.
             const int last = *m_store->index(todayId("e"), ScheduleStore::Section::today);
             EXPECT_TRUE(m_store->board().moveTask(todayId("a"), last, ScheduleStore::Section::today));
         },
         {{"todos.md",
           "# Todos\n\n- [x] b | effort: 15m\n" + proposal + removal + lastTask + "- [ ] a | effort: 30m\n  note of a\n"}}},
        {"move on the board to Backlog", {}, [this] {
             // Sending a task to Backlog defers it to two days after the clock's date, 2026-03-12
             // here, and e stays where it is in the file.
             EXPECT_TRUE(m_store->board().moveTaskToSection(todayId("e"), ScheduleStore::Section::backlog));
         },
         {{"todos.md", todosHead + proposal + removal + "- [ ] e | effort: 15m | defer: 2026-03-12\n  note of e\n"}}},
        {"re-plan", {{"todos.md", "# Todos\n\n- [ ] a | effort: 30m\n  note of a\n- [ ] e | effort: 3h\n  note of e\n"}},
         [this] {
             // At 21:00 an hour is left until the working day ends at 22:00. The 30 minutes of a
             // still fit, the 3 hours of e don't, so e is deferred to the next day and gets
             // carried: 1.
             m_clock.set(QDateTime(QDate(2026, 3, 10), QTime(21, 0)));
             EXPECT_TRUE(m_store->goAround());
         },
         {{"todos.md", "# Todos\n\n- [ ] a | effort: 30m\n  note of a\n- [ ] e | effort: 3h | defer: 2026-03-11 | carried: 1\n"
                       "  note of e\n"}}},
        {"close-out, a task to Backlog", {{"todos.md", backlogTodos}},
         [&] { closeOut({{"call", ScheduleStore::EndOfDayChoice::backlog}}); },
         {{"todos.md", "# Todos\n\n- [ ] e | effort: 15m | defer: 2026-03-11 | carried: 1\n  note of e\n"
                       "- [ ] call | effort: 15m | defer: 2026-03-12\n  its note\n"},
          {"done.md", doneToday + "> closed 09:30 | shipped: 0 | diverted: 1 | scrapped: 0\n" + donePast}}},
        {"close-out, the last task to Backlog", {{"todos.md", backlogTodos}},
         [&] { closeOut({{"e", ScheduleStore::EndOfDayChoice::backlog}}); },
         {{"todos.md", "# Todos\n\n- [ ] call | effort: 15m | defer: 2026-03-11 | carried: 1\n  its note\n"
                       "- [ ] e | effort: 15m | defer: 2026-03-12\n  note of e\n"},
          {"done.md", doneToday + "> closed 09:30 | shipped: 0 | diverted: 1 | scrapped: 0\n" + donePast}}},
        {"close-out, the last task scrapped", {{"todos.md", backlogTodos}},
         [&] { closeOut({{"e", ScheduleStore::EndOfDayChoice::scrap}}); },
         {{"todos.md", "# Todos\n\n- [ ] call | effort: 15m | defer: 2026-03-11 | carried: 1\n  its note\n"},
          {"done.md", doneToday + "> scrapped: e\n> closed 09:30 | shipped: 0 | diverted: 1 | scrapped: 1\n" + donePast}}},
        {"a proposal accepted", {}, [this] { m_store->acceptProposal(task("c")); },
         {{"todos.md", todosHead + "- [ ] c | by: claude\n  why c\n" + removal + lastTask}}},
        {"a proposal rejected", {}, [this] { m_store->rejectProposal(task("c")); },
         {{"todos.md", todosHead + removal + lastTask}, {"done.md", doneToday + "> rejected: c\n" + donePast}}},
        {"a removal confirmed", {}, [this] { m_store->confirmRemoval(task("d")); },
         {{"todos.md", todosHead + proposal + lastTask},
          {"done.md", doneToday + "> removed: d (asked by claude)\n" + donePast}}},
        {"a removal declined", {}, [this] { m_store->declineRemoval(task("d")); },
         {{"todos.md", todosHead + proposal + "- [ ] d | effort: 15m\n" + lastTask}}},
        {"a hand-off accepted", {}, [&] { EXPECT_TRUE(m_store->appendSharedTask(handOff)); },
         {{"todos.md", todosHead + proposal + removal + lastTask
                           + "- [ ] h | from: Ana | collab: 7D444840-9DC0-11D1-B245-5FFDCE74FAD2\n  CONTEXT: from the call\n"}}},
        {"an idea added", {}, [this] { EXPECT_TRUE(m_store->addIdea("New idea", "one\ntwo")); },
         {{"ideas.md", "# Ideas\n\n<!-- id: ID created: 2026-03-10T09:30 -->\n## New idea\none\ntwo\n\n" + newerIdea + "\n"
                           + oldIdea}}},
        {"an idea added to a file of none", {{"ideas.md", "# Ideas\n"}},
         [this] { EXPECT_TRUE(m_store->addIdea("New idea", "one")); },
         {{"ideas.md", "# Ideas\n\n<!-- id: ID created: 2026-03-10T09:30 -->\n## New idea\none\n"}}},
        {"the last idea edited", {}, [this] { EXPECT_TRUE(m_store->updateIdea("0000aaaa", "Old idea", "new body")); },
         {{"ideas.md", "# Ideas\n\n" + newerIdea + "\n<!-- id: 0000aaaa created: 2026-03-01T10:00 -->\n## Old idea\nnew body\n"}}},
        {"the last idea pinned", {}, [this] { EXPECT_TRUE(m_store->toggleIdeaPin("0000aaaa")); },
         {{"ideas.md", "# Ideas\n\n<!-- id: 0000aaaa created: 2026-03-01T10:00 pinned: true -->\n## Old idea\nold body\n\n"
                           + newerIdea}}},
        {"the last idea deleted", {}, [this] { EXPECT_TRUE(m_store->deleteIdea("0000aaaa")); },
         {{"ideas.md", "# Ideas\n\n" + newerIdea}}},
        {"the first idea deleted", {}, [this] { EXPECT_TRUE(m_store->deleteIdea("0000bbbb")); },
         {{"ideas.md", "# Ideas\n\n" + oldIdea}}},
        {"an idea made a task", {}, [&] { EXPECT_TRUE(m_store->promoteIdeaToTask(idea("0000aaaa"), std::nullopt, true)); },
         {{"todos.md", todosHead + proposal + removal + lastTask + "- [ ] Old idea\n  old body\n"},
          {"ideas.md", "# Ideas\n\n" + newerIdea}}},
        {"a task made an idea", {}, [this] { EXPECT_TRUE(m_store->demoteToIdea(task("e"))); },
         {{"todos.md", todosHead + proposal + removal},
          {"ideas.md", "# Ideas\n\n<!-- id: ID created: 2026-03-10T09:30 -->\n## e\nnote of e\n\n"
                       "Moved out of todos.md on 2026-03-10 after 0 rollovers.\n\n" + newerIdea + "\n" + oldIdea}}},
        {"a project added", {}, [this] { EXPECT_TRUE(m_store->setProject("Web", 2, std::nullopt)); },
         {{"memory.md", "# Memory\n\n## Projects\n- Home | priority: 1\n- Web | priority: 2\n\n## Settings\ndaily_capacity: 4h\n"}}},
        {"a project removed", {}, [this] { EXPECT_TRUE(m_store->removeProject("Home")); },
         {{"memory.md", "# Memory\n\n## Projects\n\n## Settings\ndaily_capacity: 4h\n"}}},
        {"the capacity", {}, [this] { EXPECT_TRUE(m_store->setCapacity(300)); },
         {{"memory.md", "# Memory\n\n## Projects\n- Home | priority: 1\n\n## Settings\ndaily_capacity: 5h\n"}}},
        {"the energy blocks", {}, [this] { EXPECT_TRUE(m_store->setEnergy(EnergyBlocks{6, 12, 17, 22})); },
         {{"memory.md", memoryAsKept + "deep_work: 6-12\nlight: 12-17\nadmin: 17-22\n"}}},
        {"the reminder digest", {}, [this] { EXPECT_TRUE(m_store->setReminderDigest(false)); },
         {{"memory.md", memoryAsKept + "reminder_digest: off\n"}}},
        {"the day's start", {}, [this] { m_store->markPreflight(); },
         {{"done.md", doneToday + "> started 09:30\n" + donePast}}},
    };
    for (const Case& c : cases)
        BothBreaks::check(
            c.name, vault, c.seeded, c.after,
            [this] {
                // Undoes the round before: the store, the files and the clock, which the re-plan
                // case moves to 21:00. Expected marks such as at: 09:30 rest on the time set here.
                m_store.reset();
                QDir(vaultDir()).removeRecursively();
                m_clock.set(QDateTime(QDate(2026, 3, 10), QTime(9, 30)));
            },
            [this](const QString& name, const QByteArray& text) { put(name, text); },
            [&] {
                readStore();
                c.change();
                EXPECT_EQ(notice(), "");
            },
            [this](const QString& name) { return get(name); });
}

} // namespace
