#include "OpsFixture.h"

#include "store/CollabBridge.h"
#include "util/Text.h"

using namespace corvantis;
using namespace corvantis::test;

namespace {

const QUuid kReceived("{7D444840-9DC0-11D1-B245-5FFDCE74FAD2}");
const QString kReceivedText = "7D444840-9DC0-11D1-B245-5FFDCE74FAD2";

class CollabTasksTest : public OpsFixture {
protected:
    static SharedTask received(const QString& title)
    {
        SharedTask t;
        t.id = kReceived;
        t.title = title;
        t.from = "Ana";
        return t;
    }
};

TEST_F(CollabTasksTest, AnAcceptedHandOffIsAppendedAsItsLastBlockWithItsNote)
{
    // The file has no final break, and a note and a blank line stand between its tasks. The append
    // supplies the missing break first, leaves the old lines as they are and ends the file with
    // one break.
    put("todos.md", "- [ ] mine\n  a note\n\n- [ ] second");
    ScheduleStore& store = readStore();
    SharedTask t = received("Fix | parser\nnow");
    t.project = "Atlas";
    t.effortMinutes = 90;
    t.priority = 2;
    t.note = "Start with the summary";
    ASSERT_TRUE(store.appendSharedTask(t));
    EXPECT_EQ(todos(), "- [ ] mine\n  a note\n\n- [ ] second\n- [ ] Fix / parser now | project: Atlas | effort: 1h 30m"
                       " | priority: 2 | from: Ana | collab: " + kReceivedText.toStdString()
                       + "\n  CONTEXT: Start with the summary\n");
    // The write is recorded as one Append. Two tasks were in the file, with ordinals 0 and 1, so
    // the new one has ordinal 2.
    const std::vector<Intent>& intents = store.writePath().lastWrittenIntents();
    ASSERT_EQ(intents.size(), 1u);
    ASSERT_TRUE(std::holds_alternative<intent::Append>(intents.front()));
    EXPECT_EQ(std::get<intent::Append>(intents.front()).ordinal, 2);
    EXPECT_TRUE(store.hasCollabTask(kReceived));
    EXPECT_EQ(store.vaultNotice(), std::nullopt);
    EXPECT_EQ(pendingCommit(), "app: update todos");
}

// Accepting twice, or a line for the hand-off that is already there (ticked, or brought by
// sync while the answer was out), never adds a second task.
TEST_F(CollabTasksTest, AHandOffAlreadyOnTheListIsNotAppendedAgain)
{
    put("todos.md", "- [ ] mine");
    ScheduleStore& store = readStore();
    ASSERT_TRUE(store.appendSharedTask(received("Review")));
    // The second call answers true as well: the result says that the task is on the list, not that
    // a line was written.
    ASSERT_TRUE(store.appendSharedTask(received("Review")));
    EXPECT_EQ(todos(), "- [ ] mine\n- [ ] Review | from: Ana | collab: " + kReceivedText.toStdString() + "\n");

    for (const char* box : {"- [x] ", "- [X] "}) {
        // The title differs and the sender token is gone, so the id alone makes the match.
        const QByteArray ticked = box + QByteArray("Review, as it was edited | collab: ") + kReceivedText.toUtf8();
        put("todos.md", ticked);
        EXPECT_TRUE(store.appendSharedTask(received("Review"))) << box;
        EXPECT_EQ(todos(), ticked.toStdString()) << box;
    }
}

TEST_F(CollabTasksTest, ALineThatArrivesWhileTheAppendWaitsIsTheHandOffsLine)
{
    put("todos.md", "- [ ] mine");
    ScheduleStore& store = readStore();
    const QString synced = "- [ ] Review | from: Ana | collab: " + kReceivedText;
    {
        // The writer adds the hand-off's own line while the append waits. The append must then go
        // by the text it finds, not by the text it read before, and it counts the synced line as
        // its success; the file keeps the writer's ending, without a final break.
        SlowLockedWriter sync(vaultDir(), [&](QString text) { return text + "\n" + synced; });
        EXPECT_TRUE(store.appendSharedTask(received("Review")));
    }
    EXPECT_EQ(todos(), "- [ ] mine\n" + synced.toStdString());
    EXPECT_EQ(store.vaultNotice(), std::nullopt);

    // Any other change underneath: the hand-off is appended to the fresh text.
    put("todos.md", "- [ ] mine");
    store.recompute();
    {
        SlowLockedWriter agent(vaultDir(), [](QString text) { return text + "\n- [ ] agent's | by: claude"; });
        EXPECT_TRUE(store.appendSharedTask(received("Review")));
    }
    EXPECT_EQ(todos(), "- [ ] mine\n- [ ] agent's | by: claude\n- [ ] Review | from: Ana | collab: "
                           + kReceivedText.toStdString() + "\n");
}

TEST_F(CollabTasksTest, AFileThatCannotTakeTheLineIsReported)
{
    put("todos.md", "- [ ] mine\n");
    ScheduleStore& store = readStore();
    // The byte 0xFF never occurs in valid UTF-8. The store read a good file first, so the failure
    // comes at the time of the write, and the bytes on disk must stay as they are.
    put("todos.md", "- [ ] mine\n\xff\n");
    EXPECT_FALSE(store.appendSharedTask(received("Review")));
    EXPECT_EQ(notice(), "todos.md isn't readable right now — nothing was written, retry shortly");
    EXPECT_FALSE(store.hasCollabTask(kReceived));
    EXPECT_EQ(get("todos.md"), "- [ ] mine\n\xff\n");
}

// The tick changes the line's own checkbox only: a "- [ ] " inside a co-worker's title stays.
TEST_F(CollabTasksTest, CompletingTicksTheLeadingBoxOfTheFirstOpenLineAndLogsIt)
{
    // Three lines carry one id: the ticked one is passed over, the first open one is ticked, and
    // the open one after it stays open. The timer ran from 09:00 to 09:45, so its token goes and
    // spent: 45m is added at the end; the log line leaves out the sender and the id.
    put("todos.md", "- [x] Review - [ ] draft | collab: " + kReceivedText.toUtf8()
                        + "\n- [ ] Review - [ ] draft | from: Ana | timer: 2026-03-10 09:00 | collab: "
                        + kReceivedText.toUtf8() + "\n- [ ] Review - [ ] draft | collab: " + kReceivedText.toUtf8());
    ScheduleStore& store = readStore();
    m_clock.set(QDateTime(QDate(2026, 3, 10), QTime(9, 45)));
    ASSERT_TRUE(store.completeCollabTask(kReceived));
    EXPECT_EQ(todos(), "- [x] Review - [ ] draft | collab: " + kReceivedText.toStdString()
                           + "\n- [x] Review - [ ] draft | from: Ana | collab: " + kReceivedText.toStdString()
                           + " | spent: 45m\n- [ ] Review - [ ] draft | collab: " + kReceivedText.toStdString());
    EXPECT_EQ(done(), "## 2026-03-10\n- [x] Review - [ ] draft | spent: 45m | at: 09:45\n");

    EXPECT_FALSE(store.completeCollabTask(QUuid::createUuid()));
    EXPECT_EQ(store.vaultNotice(), std::nullopt);
}

TEST_F(CollabTasksTest, CompletingWaitsForAReadableDoneLog)
{
    put("todos.md", "- [ ] Review | collab: " + kReceivedText.toUtf8());
    // A completion touches both files. With a log that can't be read the tick is held back too, or
    // the task would be closed without an entry.
    put("done.md", QByteArray("## 2026-03-09\n\xff\n"));
    ScheduleStore& store = readStore();
    EXPECT_FALSE(store.completeCollabTask(kReceived));
    EXPECT_EQ(notice(), "done.md isn't readable right now — the task stays open, retry shortly");
    EXPECT_EQ(todos(), "- [ ] Review | collab: " + kReceivedText.toStdString());
}

// A todos.md written with CR LF: each CR LF is one break, so neither the append nor the tick
// puts a blank line between a task and its notes, and the file stays CR LF.
TEST_F(CollabTasksTest, CrLfFilesKeepNotesUnderTheirTasks)
{
    put("todos.md", "- [ ] mine\r\n  my note\r\n");
    ScheduleStore& store = readStore();
    SharedTask t = received("Review");
    t.note = "line one\r\nline two";
    ASSERT_TRUE(store.appendSharedTask(t));
    ASSERT_TRUE(store.completeCollabTask(kReceived));
    const QString text = QString::fromUtf8(get("todos.md"));
    // As many CR LF pairs as line feeds means that no bare line feed got in.
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), text.count(u'\n')) << text.toStdString();
    const QList<TodoItem> all = TodoParser::parseAll(Text::splitLines(text));
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].notes, QStringList{"my note"});
    EXPECT_EQ(all[1].notes, (QStringList{"CONTEXT: line one", "line two"}));
    EXPECT_TRUE(all[1].isCompleted);
}

// Ticked in the app, by an agent or in an editor: the read pass reports the hand-off once, and
// the ids whose lines are ticked are there for a report missed while the app was closed.
TEST_F(CollabTasksTest, TickedHandOffsAreReportedAndKnown)
{
    // Three ids in three roles: a ticked task, an open task, and a note that mentions an id
    // without making it a known hand-off.
    put("todos.md", "- [x] earlier | collab: " + kReceivedText.toUtf8() + "\n- [ ] later | collab: 0B1C2D3E-4F50-4172-8394-A5B6C7D8E9F0\n"
                    "  CONTEXT: see | collab: 11111111-2222-4333-8444-555555555555");
    ScheduleStore& store = readStore();
    EXPECT_EQ(store.doneCollabTasks(), QSet<QUuid>{kReceived});
    EXPECT_TRUE(store.hasCollabTask(QUuid("{0B1C2D3E-4F50-4172-8394-A5B6C7D8E9F0}")));
    EXPECT_FALSE(store.hasCollabTask(QUuid("{11111111-2222-4333-8444-555555555555}")));

    QList<QUuid> reported;
    store.onCollabTaskDone = [&](const QUuid& id) { reported.append(id); };
    // Changes the file outside the store. The first recompute() sees the line go from open to
    // ticked and reports the id; the second finds no new change and stays silent.
    sed("todos.md", "s/- \\[ \\] later/- [x] later/");
    store.recompute();
    store.recompute();
    EXPECT_EQ(reported, QList<QUuid>{QUuid("{0B1C2D3E-4F50-4172-8394-A5B6C7D8E9F0}")});

    // Ticked with a capital X in an editor: reported the same way.
    reported.clear();
    put("todos.md", "- [ ] third | collab: 22222222-3333-4444-8555-666666666666\n");
    // The open line has to be read once before the tick, as a hand-off is reported on the change
    // from open to ticked.
    store.recompute();
    sed("todos.md", "s/- \\[ \\] third/- [X] third/");
    store.recompute();
    EXPECT_EQ(reported, QList<QUuid>{QUuid("{22222222-3333-4444-8555-666666666666}")});
}

} // namespace
