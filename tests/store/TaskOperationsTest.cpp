#include "OpsFixture.h"

#include "store/AttachmentService.h"
#include "records/TaskSteps.h"

#include <QDir>
#include <QFile>

using namespace corvantis;
using namespace corvantis::test;

namespace {

class TaskOperationsTest : public OpsFixture {};

TEST_F(TaskOperationsTest, AddTaskAppendsTheLineWithItsNotesAndBlanksAreRefused)
{
    put("todos.md", "# Todos\n- [ ] first");
    ScheduleStore& store = readStore();
    EXPECT_FALSE(store.addTask(" \t "));
    EXPECT_EQ(todos(), "# Todos\n- [ ] first");
    EXPECT_EQ(pendingCommit(), "");

    EXPECT_TRUE(store.addTask("  call the bank | effort: 15m ", {"ask about fees", "- [ ] not a task"}));
    EXPECT_EQ(todos(), "# Todos\n- [ ] first\n- [ ] call the bank | effort: 15m\n  ask about fees\n  * [ ] not a task\n");
    EXPECT_EQ(pendingCommit(), "app: update todos");
    EXPECT_EQ(store.admittedTodos().size(), 2);
}

TEST_F(TaskOperationsTest, OneLineEditsWriteExactlyTheirToken)
{
    put("todos.md",
        "- [ ] stale one | effort: 30m | kept: 2026-01-01\n"
        "- [?] agent idea | by: claude\n"
        "- [ ] drop me? | remove: claude\n"
        "- [ ] ping | remind: 2026-03-10 08:00 | effort: 5m");
    ScheduleStore& store = readStore();

    store.keepTask(task("stale one"));
    store.acceptProposal(task("agent idea"));
    store.declineRemoval(task("drop me?"));
    EXPECT_TRUE(store.setReminder(task("ping"), QDateTime(QDate(2026, 3, 10), QTime(14, 5))));
    EXPECT_EQ(todos(), "- [ ] stale one | effort: 30m | kept: 2026-03-10\n"
                       "- [ ] agent idea | by: claude\n"
                       "- [ ] drop me?\n"
                       "- [ ] ping | remind: 2026-03-10 14:05 | effort: 5m");
    EXPECT_EQ(store.vaultNotice(), std::nullopt);
    EXPECT_EQ(pendingCommit(), "app: update todos");

    EXPECT_TRUE(store.snoozeReminded("ping", QDateTime(QDate(2026, 3, 10), QTime(14, 5)),
                                     QDateTime(QDate(2026, 3, 10), QTime(15, 0))));
    EXPECT_FALSE(store.snoozeReminded("nobody has this", std::nullopt, QDateTime(QDate(2026, 3, 11), QTime(9, 0))));
    EXPECT_TRUE(store.setReminder(task("ping"), std::nullopt));
    EXPECT_TRUE(QString::fromStdString(todos()).endsWith("- [ ] ping | effort: 5m"));
}

TEST_F(TaskOperationsTest, StaleAnswersAreRefusedOrIgnoredWithoutWriting)
{
    put("todos.md", "- [?] proposal | by: claude\n- [ ] asked | remove: claude\n- [ ] same\n- [ ] same | effort: 1h");
    ScheduleStore& store = readStore();
    const TodoItem proposal = task("proposal");
    const TodoItem asked = task("asked");
    // Someone accepted the proposal elsewhere, and the agent withdrew its request.
    put("todos.md", "- [ ] proposal | by: claude\n- [ ] asked\n- [ ] same\n- [ ] same | effort: 1h");
    const std::string before = todos();

    store.acceptProposal(proposal);
    EXPECT_EQ(notice(), notFound);
    store.rejectProposal(proposal);
    EXPECT_EQ(notice(), notFound);
    store.setVaultNotice(std::nullopt);
    store.declineRemoval(asked);
    EXPECT_EQ(store.vaultNotice(), std::nullopt);
    store.confirmRemoval(asked);
    EXPECT_EQ(notice(), notFound);
    EXPECT_EQ(todos(), before);
    EXPECT_FALSE(QFile::exists(vault("done.md")));

    // Of two tasks with one title, the one at the remembered line is the one changed.
    store.setVaultNotice(std::nullopt);
    TodoItem second;
    for (const TodoItem& t : TodoParser::parse(store.rawTodoLines()))
        if (t.lineIndex == 3)
            second = t;
    store.keepTask(second);
    EXPECT_EQ(todos(), "- [ ] proposal | by: claude\n- [ ] asked\n- [ ] same\n- [ ] same | effort: 1h | kept: 2026-03-10");
    TodoItem gone;
    gone.title = "gone meanwhile";
    store.removeTask(gone);
    EXPECT_EQ(notice(), notFound);
}

TEST_F(TaskOperationsTest, RejectingAndConfirmingLeaveTheirMarkersInTodaysLog)
{
    put("todos.md", "- [?] agent plan | by: claude\n  a note\n- [ ] old chore | remove: claude\n- [ ] keep");
    put("done.md", "# Done\n");
    ScheduleStore& store = readStore();
    store.rejectProposal(task("agent plan"));
    TodoItem chore = task("old chore");
    store.confirmRemoval(chore);
    EXPECT_EQ(todos(), "- [ ] keep");
    EXPECT_EQ(done(), "# Done\n\n## 2026-03-10\n> rejected: agent plan\n> removed: old chore (asked by claude)\n");
}

TEST_F(TaskOperationsTest, TaskEditRewritesTokensAndNotesAndCleansUpDroppedAttachments)
{
    QDir().mkpath(vault("attachments"));
    put("attachments/aaaa0001-a.pdf", "a");
    put("attachments/aaaa0002-b.pdf", "b");
    put("attachments/aaaa0003-c.pdf", "c");
    put("todos.md",
        "- [ ] draft | effort: 1h | remind: 2026-03-11 09:00 | started: 2026-03-01 | attach: attachments/aaaa0001-a.pdf; "
        "attachments/aaaa0002-b.pdf; attachments/aaaa0003-c.pdf\n  old note\n"
        "- [ ] other | attach: attachments/aaaa0002-b.pdf");
    put("memory.md", "# Memory\n\n## Projects\n- Work | priority: 1\n");
    ScheduleStore& store = readStore();

    // remind untouched (none given), a and b dropped; b is still mentioned by "other".
    store.applyTaskEdit(task("draft"), " Draft | v2 ", "Launch", " 2h ", "2026-03-20", "", 2, "", {"new note", "* [ ] step"},
                        {Attachment{"attachments/aaaa0003-c.pdf"}}, QStringLiteral("sam"), std::nullopt);
    EXPECT_EQ(todos(), "- [ ] Draft / v2 | remind: 2026-03-11 09:00 | started: 2026-03-01 | project: Launch | effort: 2h"
                       " | deadline: 2026-03-20 | priority: 2 | attach: attachments/aaaa0003-c.pdf\n"
                       "  new note\n  * [ ] step\n"
                       "- [ ] other | attach: attachments/aaaa0002-b.pdf");
    EXPECT_FALSE(QFile::exists(vault("attachments/aaaa0001-a.pdf")));
    EXPECT_TRUE(QFile::exists(vault("attachments/aaaa0002-b.pdf")));
    EXPECT_EQ(get("memory.md"), "# Memory\n\n## Projects\n- Work | priority: 1\n- Launch | priority: 2\n");

    // An empty reminder removes the token; a blank title changes nothing.
    store.applyTaskEdit(task("Draft / v2"), "Draft / v2", "Launch", "2h", "", "", std::nullopt, "", {}, {}, std::nullopt,
                        QString());
    EXPECT_EQ(todos(), "- [ ] Draft / v2 | started: 2026-03-01 | project: Launch | effort: 2h\n"
                       "- [ ] other | attach: attachments/aaaa0002-b.pdf");
    EXPECT_FALSE(QFile::exists(vault("attachments/aaaa0003-c.pdf")));
    const std::string before = todos();
    store.applyTaskEdit(task("other"), "  ", "", "", "", "", std::nullopt, "", {}, {}, std::nullopt, std::nullopt);
    EXPECT_EQ(todos(), before);

    store.removeTask(task("other"));
    EXPECT_EQ(todos(), "- [ ] Draft / v2 | started: 2026-03-01 | project: Launch | effort: 2h");
    EXPECT_FALSE(QFile::exists(vault("attachments/aaaa0002-b.pdf")));
}

TEST_F(TaskOperationsTest, StepsTickAndAMissingStepIsRefused)
{
    put("todos.md", "- [ ] pack\n  * [ ] passport\n  * [ ] charger");
    ScheduleStore& store = readStore();
    const TodoItem pack = task("pack");
    const QList<TaskStep> steps = TaskSteps::steps(pack.notes);
    ASSERT_EQ(steps.size(), 2);
    EXPECT_TRUE(store.setStep(pack, steps[1], true));
    EXPECT_EQ(todos(), "- [ ] pack\n  * [ ] passport\n  * [x] charger");
    EXPECT_FALSE(store.setStep(task("pack"), TaskStep{0, "towel", false}, true));
    EXPECT_EQ(notice(), "couldn't find that step in the task's notes — they may have been edited, nothing was written");
    EXPECT_EQ(todos(), "- [ ] pack\n  * [ ] passport\n  * [x] charger");
}

TEST_F(TaskOperationsTest, TimersRunOneAtATimeAndCompletionLogsTheMinutes)
{
    put("todos.md", "- [ ] write | effort: 1h | timer: 2026-03-10 09:00\n- [ ] read | effort: 30m");
    ScheduleStore& store = readStore();
    store.startTimer(task("read"));
    EXPECT_EQ(todos(), "- [ ] write | effort: 1h | spent: 30m\n- [ ] read | effort: 30m | timer: 2026-03-10 09:30");

    m_clock.set(QDateTime(QDate(2026, 3, 10), QTime(9, 50)));
    store.pauseTimer(task("read"));
    EXPECT_EQ(todos(), "- [ ] write | effort: 1h | spent: 30m\n- [ ] read | effort: 30m | spent: 20m");
    store.pauseTimer(task("read")); // nothing runs: nothing to write
    EXPECT_EQ(store.vaultNotice(), std::nullopt);

    store.startTimer(task("write"));
    m_clock.set(QDateTime(QDate(2026, 3, 10), QTime(10, 5)));
    EXPECT_TRUE(store.completeTask(task("write")));
    EXPECT_EQ(todos(), "- [x] write | effort: 1h | spent: 45m\n- [ ] read | effort: 30m | spent: 20m");
    EXPECT_EQ(done(), "## 2026-03-10\n- [x] write | effort: 1h | spent: 45m | at: 10:05\n");

    store.uncompleteTask(task("write"));
    EXPECT_EQ(todos(), "- [ ] write | effort: 1h | spent: 45m\n- [ ] read | effort: 30m | spent: 20m");
    EXPECT_EQ(done(), "## 2026-03-10\n");
}

TEST_F(TaskOperationsTest, OpenTaskPrefersTheReminderTimeThenTheTopmost)
{
    put("todos.md", "- [x] call | remind: 2026-03-10 11:00\n- [ ] call | remind: 2026-03-10 10:00\n"
                    "- [ ] call | remind: 2026-03-10 11:00 | effort: 5m");
    ScheduleStore& store = readStore();
    EXPECT_EQ(store.openTask("call", QDateTime(QDate(2026, 3, 10), QTime(11, 0)))->lineIndex, 2);
    EXPECT_EQ(store.openTask("call", QDateTime(QDate(2026, 3, 10), QTime(12, 0)))->lineIndex, 1);
    EXPECT_EQ(store.openTask("call", std::nullopt)->lineIndex, 1);
    EXPECT_EQ(store.openTask("Call", std::nullopt), std::nullopt);
}

} // namespace

namespace {

// A write the file refused leaves nothing behind in the store's lines: the task that was never
// written is not shown, and the next write does not carry it in.
TEST_F(TaskOperationsTest, ARefusedAddLeavesTheLinesAsTheFileHasThem)
{
    put("todos.md", "- [ ] first\n");
    ScheduleStore& store = readStore();
    // Another program leaves todos.md half-written (not text) before the add.
    put("todos.md", "- [ ] first\n\xff\n");
    EXPECT_FALSE(store.addTaskLine("never written"));
    EXPECT_EQ(notice(), "todos.md isn't readable right now — nothing was written, retry shortly");
    EXPECT_EQ(store.rawTodoLines(), (QStringList{"- [ ] first", ""}));
    EXPECT_EQ(get("todos.md"), "- [ ] first\n\xff\n");

    put("todos.md", "- [ ] first\n");
    EXPECT_TRUE(store.addTaskLine("second"));
    EXPECT_EQ(todos(), "- [ ] first\n- [ ] second\n");
}

// The index is told the line the completion wrote: the timer paused into spent:, the repeat
// armed for its next day.
TEST_F(TaskOperationsTest, TheCompletionIsRecordedWithTheLineWritten)
{
    put("todos.md", "- [ ] standup | repeat: daily | timer: 2026-03-10 09:00\n");
    ScheduleStore& store = readStore();
    ASSERT_TRUE(store.completeTask(task("standup")));
    const QString written = QString::fromUtf8(get("todos.md")).split('\n').first();
    EXPECT_TRUE(written.startsWith("- [x] standup | repeat: daily | spent: 30m")) << written.toStdString();
    const std::vector<Intent>& intents = store.writePath().lastWrittenIntents();
    ASSERT_EQ(intents.size(), 1u);
    ASSERT_TRUE(std::holds_alternative<intent::Complete>(intents.front()));
    EXPECT_EQ(std::get<intent::Complete>(intents.front()).raw.toStdString(), written.toStdString());
}

} // namespace

namespace {

// An agent's line lands above a ticked-off "Email Bob" and today's open one while the card
// shows the open one; handing it off removes the open task, never the record of the done one.
TEST_F(TaskOperationsTest, AnOpenTaskIsNeverTakenForADoneOneOfItsTitle)
{
    put("todos.md", "- [x] Email Bob | effort: 15m\n- [ ] Email Bob | effort: 30m\n- [ ] other\n");
    ScheduleStore& store = readStore();
    const TodoItem shown = openOne("Email Bob");
    sed("todos.md", "1i - [ ] agent's | by: claude");
    store.removeTask(shown);
    EXPECT_EQ(todos(), "- [ ] agent's | by: claude\n- [x] Email Bob | effort: 15m\n- [ ] other\n");
    EXPECT_EQ(store.vaultNotice(), std::nullopt);
}

// Two tasks read the same; once a line lands above them nothing tells which one the card
// showed, so the store refuses rather than guess.
TEST_F(TaskOperationsTest, TwinsThatMovedAreRefusedNotGuessed)
{
    put("todos.md", "- [ ] Call mum\n  about Sunday\n- [ ] Call mum\n  about the car\n");
    ScheduleStore& store = readStore();
    const QList<TodoItem> twins = openAll("Call mum");
    ASSERT_EQ(twins.size(), 2);
    sed("todos.md", "1i - [ ] agent's | by: claude");
    const std::string after = todos();
    store.removeTask(twins[1]);
    EXPECT_EQ(notice(), cannotTell);
    store.setVaultNotice(std::nullopt);
    store.completeTask(twins[0]);
    EXPECT_EQ(notice(), cannotTell);
    EXPECT_EQ(todos(), after);
    EXPECT_FALSE(QFile::exists(vault("done.md")));

    // Read again, each twin is its own task.
    store.recompute();
    store.removeTask(openAll("Call mum")[1]);
    EXPECT_EQ(todos(), "- [ ] agent's | by: claude\n- [ ] Call mum\n  about Sunday\n");
}

// An agent re-files the task the card shows (a token changes, so its identity does); the tick
// still lands on it, the one task of that title, with the agent's token kept.
TEST_F(TaskOperationsTest, ATaskAnAgentChangedIsStillTheOneTicked)
{
    put("todos.md", "- [ ] write report | effort: 1h\n- [ ] read | effort: 30m\n");
    ScheduleStore& store = readStore();
    const TodoItem shown = openOne("write report");
    const QString reply = agent("set_block", QJsonObject{{"title", "write report"}, {"block", "deep"}});
    ASSERT_TRUE(get("todos.md").contains("block: deep")) << reply.toStdString();
    const QString byAgent = QString::fromUtf8(get("todos.md"));
    ASSERT_TRUE(store.completeTask(shown));
    QString expected = byAgent;
    expected.replace("- [ ] write report", "- [x] write report");
    EXPECT_EQ(todos(), expected.toStdString());
    EXPECT_EQ(done(), "## 2026-03-10\n- [x] write report | effort: 1h | at: 09:30\n");
}

} // namespace

namespace {

// The editor opened on a task; an agent adds a note through its server; the person changes the
// effort only and saves. The save writes the effort onto the line as it is now and keeps the
// agent's note.
TEST_F(TaskOperationsTest, SaveWritesOnlyWhatThePersonChanged)
{
    put("todos.md", "- [ ] draft launch post | effort: 1h | project: Web\n  first outline\n- [ ] other\n");
    ScheduleStore& store = readStore();
    const TodoItem opened = openOne("draft launch post");
    const QString reply = agent("update_task_notes", QJsonObject{{"title", "draft launch post"},
                                                                 {"notes", QJsonArray{"first outline", "agent: links added"}}});
    ASSERT_TRUE(get("todos.md").contains("agent: links added")) << reply.toStdString();

    // The editor hands over every field as it showed them, the effort changed.
    store.applyTaskEdit(opened, "draft launch post", "Web", "2h", "", "", std::nullopt, "", {"first outline"}, {},
                        std::nullopt, std::nullopt);
    EXPECT_EQ(todos(), "- [ ] draft launch post | project: Web | effort: 2h\n  first outline\n  agent: links added\n"
                       "- [ ] other\n");
    EXPECT_EQ(store.vaultNotice(), std::nullopt);

    // The same through the editor's own form: only the deadline.
    TaskOperations::TaskEdit edit;
    edit.deadline = "2026-03-20";
    EXPECT_TRUE(store.tasks().saveTaskEdit(openOne("draft launch post"), edit));
    EXPECT_EQ(todos(), "- [ ] draft launch post | project: Web | effort: 2h | deadline: 2026-03-20\n  first outline\n"
                       "  agent: links added\n- [ ] other\n");
    // A title made of a line break alone is refused, not written as a line that is no task.
    TaskOperations::TaskEdit blank;
    blank.title = "\u2028";
    EXPECT_FALSE(store.tasks().saveTaskEdit(openOne("draft launch post"), blank));
    EXPECT_TRUE(get("todos.md").contains("- [ ] draft launch post |"));
}

// A repeating task an agent completed while the editor was open: saving would bring back the
// old defer: day and undo the completion's arming, so the save is refused.
TEST_F(TaskOperationsTest, SavingATaskCompletedMeanwhileIsRefused)
{
    put("todos.md", "- [ ] standup | repeat: daily | effort: 15m\n");
    put("memory.md", "# Memory\n");
    ScheduleStore& store = readStore();
    const TodoItem opened = openOne("standup");
    const QString reply = agent("complete_task", QJsonObject{{"title", "standup"}});
    ASSERT_TRUE(get("todos.md").startsWith("- [x] standup")) << reply.toStdString();
    const std::string byAgent = todos();
    const std::string logByAgent = done();

    // A refused save changes nothing, not even memory.md for the project it named.
    store.applyTaskEdit(opened, "standup", "Team", "30m", "", "", std::nullopt, "daily", {}, {}, std::nullopt,
                        std::nullopt);
    EXPECT_EQ(notice(), "that task was completed while you were editing it — nothing was saved");
    EXPECT_EQ(todos(), byAgent);
    EXPECT_EQ(done(), logByAgent);
    EXPECT_EQ(get("memory.md").toStdString(), "# Memory\n");
    TaskOperations::TaskEdit project;
    project.project = "Team";
    EXPECT_FALSE(store.tasks().saveTaskEdit(opened, project));
    EXPECT_EQ(get("memory.md").toStdString(), "# Memory\n");
}

// The person and someone else changed the same field to different things: the person decides,
// so nothing is saved and the editor keeps its draft; the same change made twice is no conflict.
TEST_F(TaskOperationsTest, AFieldChangedOnBothSidesIsRefused)
{
    put("todos.md", "- [ ] pay rent | effort: 15m\n  bank details\n");
    ScheduleStore& store = readStore();
    const TodoItem opened = openOne("pay rent");
    sed("todos.md", "s/effort: 15m/effort: 30m/");
    const std::string outside = todos();
    TaskOperations::TaskEdit effort;
    effort.effort = "1h";
    EXPECT_FALSE(store.tasks().saveTaskEdit(opened, effort));
    EXPECT_EQ(notice(), "that task changed while you were editing it — nothing was saved, your edit is still open");
    EXPECT_EQ(todos(), outside);

    sed("todos.md", "s/bank details/bank details (new IBAN)/");
    TaskOperations::TaskEdit notes;
    notes.notes = QStringList{"bank details", "due on the 1st"};
    EXPECT_FALSE(store.tasks().saveTaskEdit(opened, notes));
    EXPECT_EQ(todos(), "- [ ] pay rent | effort: 30m\n  bank details (new IBAN)\n");

    store.setVaultNotice(std::nullopt);
    TaskOperations::TaskEdit same;
    same.effort = "30m";
    EXPECT_TRUE(store.tasks().saveTaskEdit(opened, same));
    EXPECT_EQ(store.vaultNotice(), std::nullopt);
    EXPECT_EQ(todos(), "- [ ] pay rent | effort: 30m\n  bank details (new IBAN)\n");
}

} // namespace
