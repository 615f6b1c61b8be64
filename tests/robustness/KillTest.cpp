#include "VaultRig.h"

#include "support/WriteCut.h"
#include "util/Clock.h"
#include "agentrecords/AgentClock.h"
#include "agentrecords/AgentLog.h"
#include "agentrecords/AgentOutbox.h"
#include "agentrecords/CallBox.h"
#include "agentrecords/McpEvents.h"
#include "util/SharedFile.h"
#include "vault/DoneLog.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <cstdio>

using namespace corvantis;
using namespace corvantis::test;

namespace {

const char writerVariable[] = "CORVANTIS_KILL_WRITER";

// The store's side of a round, run in a child the test kills: adds tasks and ticks every
// other one off (todos.md, done.md and the index, each write through the guarded path),
// as fast as it can until it is killed.
[[noreturn]] void runStoreWriter(const QString& round)
{
    RigStore rig(qEnvironmentVariable("HOME"));
    if (!rig.started())
        std::_Exit(3);
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    for (int i = 0; i < 100000; ++i) {
        rig.store().addTaskLine(QStringLiteral("store %1-%2").arg(round).arg(i));
        if (i % 2 == 1) {
            if (const auto task = rig.openTask(QStringLiteral("store %1-%2").arg(round).arg(i - 1)))
                rig.store().completeTask(*task);
        }
        QCoreApplication::processEvents();
    }
    std::_Exit(0);
}

QByteArray agentRequests(int round, int count)
{
    QByteArray requests;
    for (int j = 0; j < count; ++j) {
        requests += toolCall(2 * j, QStringLiteral("add_task"),
                             {{"title", QStringLiteral("agent %1-%2").arg(round).arg(j)}});
        if (j % 2 == 1)
            requests += toolCall(2 * j + 1, QStringLiteral("complete_task"),
                                 {{"title", QStringLiteral("agent %1-%2").arg(round).arg(j - 1)}});
    }
    return requests;
}

class KillTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A writer child works in the home of the run that started it.
        if (qEnvironmentVariableIsSet(writerVariable))
            runStoreWriter(qEnvironmentVariable(writerVariable));
        m_home.emplace(TestVault::Documents{{"todos.md", "# Todos\n\n- [ ] seed\n"},
                                            {"done.md", "# Done\n"},
                                            {"memory.md", "# Memory\n"}},
                       runEnvironment);
        ASSERT_TRUE(m_home->isValid());
    }
    QString home() const { return m_home->home(); }
    QString vault() const { return m_home->vaultDir(); }

    // The next program to open the vault after a kill, so each program finishes what either
    // left: the app's store after two rounds, then an agent server asked to list the tasks
    // after the next two.
    void openNext(int round)
    {
        if (round / 2 % 2 == 0) {
            RigStore rig(home());
            ASSERT_TRUE(rig.started());
            return;
        }
        auto agent = startAgent(toolCall(1, QStringLiteral("list_tasks"), {}));
        ASSERT_TRUE(agent->waitForFinished(30000));
        EXPECT_EQ(agent->exitCode(), 0) << agent->readAllStandardError().toStdString();
    }

    // Titles of the log's entries, each with how often it is logged.
    QMap<QString, int> loggedTitles() const
    {
        QMap<QString, int> logged;
        for (const DoneDay& d : DoneLogParser::parse(QString::fromUtf8(readFile(vault() + "/done.md"))))
            for (const DoneEntry& e : d.entries)
                ++logged[e.title];
        return logged;
    }

    // After a kill: each writer's tasks of each round stand once each, numbered from 0 without
    // a gap (the document is one the writer wrote in full, never part of one); the log holds
    // each completion at most once, and only of a task ticked off; the index is sound. Once
    // the next program has opened the vault, every task ticked off is in the log, once.
    void checkAfterKill(const QString& trace, int round)
    {
        SCOPED_TRACE(trace.toStdString());
        const QStringList todos = documentLines(vault() + "/todos.md");
        ASSERT_FALSE(todos.isEmpty());
        EXPECT_EQ(todos.first(), "# Todos");
        QMap<QString, QList<int>> numbers; // "store 3" -> the numbers seen
        for (const TodoItem& t : TodoParser::parseAll(todos)) {
            const qsizetype dash = t.title.lastIndexOf(u'-');
            if (t.title == "seed" || dash < 0)
                continue;
            numbers[t.title.left(dash)].append(t.title.mid(dash + 1).toInt());
        }
        for (auto it = numbers.begin(); it != numbers.end(); ++it) {
            QList<int> got = it.value();
            std::sort(got.begin(), got.end());
            for (int k = 0; k < got.size(); ++k)
                ASSERT_EQ(got[k], k) << it.key().toStdString() << " in\n" << todos.join('\n').toStdString();
        }
        m_written += numbers.size();

        QSet<QString> ticked;
        for (const TodoItem& t : TodoParser::parseAll(todos))
            if (t.isCompleted)
                ticked.insert(t.title);
        QSet<QString> logged;
        for (const DoneDay& d : DoneLogParser::parse(QString::fromUtf8(readFile(vault() + "/done.md"))))
            for (const DoneEntry& e : d.entries) {
                EXPECT_FALSE(logged.contains(e.title)) << e.title.toStdString();
                EXPECT_TRUE(ticked.contains(e.title)) << e.title.toStdString();
                logged.insert(e.title);
            }
        const int unlogged = int(ticked.size() - logged.size());

        const QString db = ledgerDatabase(home());
        if (!db.isEmpty()) {
            EXPECT_EQ(integrity(db), "ok");
        }

        openNext(round);
        const QStringList reopened = documentLines(vault() + "/todos.md");
        const QMap<QString, int> after = loggedTitles();
        for (const TodoItem& t : TodoParser::parseAll(reopened)) {
            if (!t.isCompleted)
                continue;
            EXPECT_EQ(after.value(t.title), 1) << "ticked off but logged " << after.value(t.title) << " times: "
                                               << t.title.toStdString();
        }
        m_finished += unlogged;
    }

    int m_written = 0;
    // Ticked tasks a kill left without their entry, which the next program to open the vault
    // logged.
    int m_finished = 0;

private:
    std::optional<TestVault> m_home;
};

// The store's write path and an agent server's tools, each killed at a random moment of its
// work, round after round on one vault; each next writer starts on what the last one left.
TEST_F(KillTest, KilledWritersLeaveWholeDocumentsAndASoundIndex)
{
    const int rounds = qEnvironmentVariableIntValue("CORVANTIS_KILL_ROUNDS") > 0
        ? qEnvironmentVariableIntValue("CORVANTIS_KILL_ROUNDS") : 12;
    const quint32 seed = qEnvironmentVariableIsSet("CORVANTIS_KILL_SEED")
        ? quint32(qEnvironmentVariableIntValue("CORVANTIS_KILL_SEED")) : QRandomGenerator::system()->generate();
    RecordProperty("seed", int(seed));
    QRandomGenerator random(seed);

    for (int round = 0; round < rounds; ++round) {
        const int delayMs = random.bounded(5, 120);
        QProcess writer;
        if (round % 2 == 0) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(writerVariable, QString::number(round));
            writer.setProcessEnvironment(env);
            writer.start(QCoreApplication::applicationFilePath(),
                         {"--gtest_filter=KillTest.KilledWritersLeaveWholeDocumentsAndASoundIndex"});
            ASSERT_TRUE(writer.waitForStarted());
            // The test framework talks first; the writer's own word comes last.
            bool ready = false;
            spinUntil([&] {
                writer.waitForReadyRead(5);
                while (writer.canReadLine())
                    ready = ready || writer.readLine() == "ready\n";
                return ready || writer.state() == QProcess::NotRunning;
            }, 30000);
            ASSERT_TRUE(ready) << writer.readAllStandardError().toStdString();
        } else {
            auto agent = startAgent(agentRequests(round, 400));
            ASSERT_EQ(agent->state(), QProcess::Running);
            QThread::msleep(ulong(delayMs));
            agent->kill();
            agent->waitForFinished();
            checkAfterKill(QStringLiteral("seed %1, agent round %2 killed after %3 ms").arg(seed).arg(round).arg(delayMs), round);
            if (HasFatalFailure())
                return;
            continue;
        }
        QThread::msleep(ulong(delayMs));
        writer.kill();
        writer.waitForFinished();
        checkAfterKill(QStringLiteral("seed %1, store round %2 killed after %3 ms").arg(seed).arg(round).arg(delayMs), round);
        if (HasFatalFailure())
            return;
    }
    // The writers got some way every time, and a store opened after all of it finds the index
    // in step with the documents.
    EXPECT_GT(m_written, 0);
    RigStore rig(home());
    ASSERT_TRUE(rig.started());
    ASSERT_NE(rig.store().ledger(), nullptr);
    EXPECT_EQ(rig.store().ledger()->checkDrift(FileKey::todos, QString::fromUtf8(readFile(vault() + "/todos.md"))), std::nullopt);
    EXPECT_EQ(rig.store().ledger()->checkDrift(FileKey::done, QString::fromUtf8(readFile(vault() + "/done.md"))), std::nullopt);
    EXPECT_EQ(integrity(ledgerDatabase(home())), "ok");
    std::printf("kill rounds: %d (seed %u), completions cut between the tick and the log and finished by the next "
                "program to open the vault: %d\n",
                rounds, seed, m_finished);
}

// --- The agents' shared files --------------------------------------------------------------

const char sharedWriterVariable[] = "CORVANTIS_KILL_SHARED_WRITER";

// The app's and the hooks' side of the agents' shared files, run in a child the test kills:
// queues hand-offs, leaves events, logs declarations and clock marks, each a read-modify-write
// under its file's lock, and says on standard output what each write reported written.
[[noreturn]] void runSharedWriter(const QString& round)
{
    const QString session = QStringLiteral("kill-") + round;
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    for (int i = 0; i < 100000; ++i) {
        const QString title = QStringLiteral("child %1-%2").arg(round).arg(i);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QByteArray said;
        AgentOutbox::Request r{QUuid::createUuid(), "u-ben", "Ben", title, {}, {}, {}, {}, double(now.toMSecsSinceEpoch())};
        if (AgentOutbox::queue(r) == SharedFile::Update::done)
            said += "outbox " + title.toUtf8() + '\n';
        if (McpEvents::record("add_task", title, now) == SharedFile::Update::done)
            said += "event " + title.toUtf8() + '\n';
        AgentLog::Entry e{AgentLog::Entry::Kind::started, session, "claude-code", std::nullopt, title,
                          double(now.toMSecsSinceEpoch())};
        if (AgentLog::record(e, now) == SharedFile::Update::done)
            said += "log " + title.toUtf8() + '\n';
        if (AgentClock::record(AgentClock::Mark::beat, session, now) == AgentClock::Recorded::written)
            said += "clock " + title.toUtf8() + '\n';
        std::fputs(said.constData(), stdout);
        std::fflush(stdout);
    }
    std::_Exit(0);
}

// A JSON array file is whole: missing, or an array every element of which is an object.
void expectWholeArray(const QString& path)
{
    const SharedFile::ReadResult r = SharedFile::read(path);
    if (r.missing())
        return;
    ASSERT_TRUE(r.ok()) << path.toStdString();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(r.bytes, &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << path.toStdString() << ": " << r.bytes.constData();
    ASSERT_TRUE(doc.isArray()) << path.toStdString();
    for (const QJsonValue& v : doc.array())
        EXPECT_TRUE(v.isObject()) << path.toStdString();
}

// A writer of the app's side and an agent server work the agents' shared files together (the
// outbox, the app's events, the agent log, the clock, the calls folder); one of them is killed
// at a random moment. Every file is whole afterwards, the old or the new content, and every
// entry a writer reported written, in a reply or on its output, is still there.
TEST(KillSharedFiles, KilledWritersLeaveEachSharedFileWholeAndLoseNoReportedEntry)
{
    if (qEnvironmentVariableIsSet(sharedWriterVariable))
        runSharedWriter(qEnvironmentVariable(sharedWriterVariable));
    const TestVault home({{"todos.md", "# Todos\n\n"}}, runEnvironment);
    ASSERT_TRUE(home.isValid());
    const QString callsFolder = home.home() + "/calls";
    const ScopedEnv calls("CORVANTIS_CALLS", callsFolder.toUtf8());
    ASSERT_TRUE(writeFile(AgentOutbox::PeerCache::path(), R"([{"id":"u-ben","name":"Ben"}])"));

    const int rounds = qEnvironmentVariableIntValue("CORVANTIS_KILL_ROUNDS") > 0
        ? qEnvironmentVariableIntValue("CORVANTIS_KILL_ROUNDS") : 12;
    const quint32 seed = qEnvironmentVariableIsSet("CORVANTIS_KILL_SEED")
        ? quint32(qEnvironmentVariableIntValue("CORVANTIS_KILL_SEED")) : QRandomGenerator::system()->generate();
    RecordProperty("seed", int(seed));
    QRandomGenerator random(seed);

    QMap<QByteArray, QSet<QString>> reported; // "outbox", "event", "log", "clock", "call" -> titles or ids
    for (int round = 0; round < rounds; ++round) {
        const int delayMs = random.bounded(20, 200);
        SCOPED_TRACE(QStringLiteral("seed %1, round %2, killed after %3 ms").arg(seed).arg(round).arg(delayMs).toStdString());

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(sharedWriterVariable, QString::number(round));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=KillSharedFiles.KilledWritersLeaveEachSharedFileWholeAndLoseNoReportedEntry"});
        ASSERT_TRUE(child.waitForStarted());
        QByteArray requests;
        for (int j = 0; j < 200; ++j) {
            requests += toolCall(2 * j, "assign_task", {{"peer", "Ben"}, {"title", QStringLiteral("agent %1-%2").arg(round).arg(j)}});
            requests += toolCall(2 * j + 1, "add_task", {{"title", QStringLiteral("agent %1-%2").arg(round).arg(j)}});
            if (j == 3)
                requests += toolCall(100000, "call_user", {{"title", QStringLiteral("Round %1").arg(round)}});
        }
        auto agent = startAgent(requests);
        ASSERT_EQ(agent->state(), QProcess::Running);
        // Both at work before the clock starts: the child has said so, the agent has answered.
        QByteArray childSaid, agentSaid;
        ASSERT_TRUE(spinUntil([&] {
            childSaid += child.readAllStandardOutput();
            agentSaid += agent->readAllStandardOutput();
            return (childSaid.contains("ready\n") && agentSaid.contains('\n')) || child.state() == QProcess::NotRunning
                || agent->state() == QProcess::NotRunning;
        }, 30000));
        ASSERT_EQ(child.state(), QProcess::Running) << child.readAllStandardError().toStdString();
        QThread::msleep(ulong(delayMs));
        // Either may be the one cut short; the other finishes its cycle and stops.
        if (round % 2 == 0) {
            child.kill();
            agent->kill();
        } else {
            agent->kill();
            child.kill();
        }
        child.waitForFinished();
        agent->waitForFinished();

        childSaid += child.readAllStandardOutput();
        agentSaid += agent->readAllStandardOutput();
        for (const QByteArray& line : childSaid.split('\n')) {
            const qsizetype space = line.indexOf(' ');
            if (space > 0)
                reported[line.left(space)].insert(QString::fromUtf8(line.mid(space + 1)));
        }
        for (const QByteArray& line : agentSaid.split('\n')) {
            const QJsonObject reply = QJsonDocument::fromJson(line).object();
            const QString said = reply.value("result").toObject().value("content").toArray().first().toObject().value("text").toString();
            const int id = reply.value("id").toInt();
            if (id == 100000 && said.startsWith("Call ") && said.contains(" is ringing"))
                reported["call"].insert(said.split(' ').value(1));
            else if (id % 2 == 0 && said.startsWith("Queued for Ben"))
                reported["outbox"].insert(QStringLiteral("agent %1-%2").arg(round).arg(id / 2));
        }

        // Whole files, and everything reported written is in them.
        expectWholeArray(AgentOutbox::path());
        expectWholeArray(McpEvents::path());
        expectWholeArray(AgentLog::path());
        expectWholeArray(AgentClock::directory() + "/kill-" + QString::number(round) + ".json");
        QSet<QString> queued;
        for (const AgentOutbox::Request& r : AgentOutbox::pending()) {
            EXPECT_FALSE(queued.contains(r.title)) << "doubled in the outbox: " << r.title.toStdString();
            queued.insert(r.title);
        }
        for (const QString& title : reported.value("outbox"))
            EXPECT_TRUE(queued.contains(title)) << "lost from the outbox: " << title.toStdString();
        QSet<QString> logged;
        for (const AgentLog::Entry& e : AgentLog::entries())
            logged.insert(e.title);
        for (const QString& title : reported.value("log"))
            EXPECT_TRUE(logged.contains(title)) << "lost from the agent log: " << title.toStdString();
        const QByteArray events = SharedFile::read(McpEvents::path()).bytes;
        for (const QString& title : reported.value("event"))
            EXPECT_TRUE(events.contains(title.toUtf8())) << "lost from the events: " << title.toStdString();
        // A mark written just before the kill may not have been reported yet: never fewer.
        qsizetype marksReported = 0;
        for (const QString& title : reported.value("clock"))
            marksReported += title.startsWith(QStringLiteral("child %1-").arg(round)) ? 1 : 0;
        EXPECT_GE(AgentClock::events("kill-" + QString::number(round)).size(), marksReported);
        const QList<CallEntry> placed = CallBox(callsFolder).all();
        const QStringList files = QDir(callsFolder).entryList({"*.json"}, QDir::Files);
        EXPECT_EQ(placed.size(), files.size()) << "every call record reads whole";
        QSet<QString> ids;
        for (const CallEntry& c : placed)
            ids.insert(c.record.id);
        for (const QString& id : reported.value("call"))
            EXPECT_TRUE(ids.contains(id)) << "lost call " << id.toStdString();
        if (HasFailure())
            return;
    }
    EXPECT_FALSE(reported.value("outbox").isEmpty());
    std::printf("shared files kill rounds: %d (seed %u); entries reported written and found after the kills: %lld\n", rounds,
                seed, static_cast<long long>(reported.value("outbox").size() + reported.value("event").size()
                                             + reported.value("log").size() + reported.value("clock").size()
                                             + reported.value("call").size()));
}

} // namespace

// --- A change of several documents cut between its writes -------------------------------------
//
// Reopening a task, closing the day, rejecting a proposal and confirming a removal each write
// todos.md and then done.md; the child below
// dies right after a chosen write of a vault document (cutAfterDocumentWrites), so the cut
// falls exactly between two writes of one change. The next program to open the vault must then
// leave the documents as the change uncut leaves them.

namespace {

const char changeVariable[] = "CORVANTIS_KILL_CHANGE";
const char writesVariable[] = "CORVANTIS_KILL_AFTER_WRITES";

QDateTime pinnedNow()
{
    return QDateTime(QDate(2026, 3, 10), QTime(16, 0));
}

const QByteArray openTodos = "# Todos\n\n- [ ] ship it | effort: 30m\n- [ ] other | effort: 1h\n";
const QByteArray tickedTodos = "# Todos\n\n- [x] ship it | effort: 30m\n- [ ] other | effort: 1h\n";
const QByteArray loggedDone = "# Done\n\n## 2026-03-10\n- [x] ship it | effort: 30m | at: 09:30\n";
// An agent's proposal and an agent's request to remove a task, each with a note that leaves
// with its line.
const QByteArray askedTodos = "# Todos\n\n- [?] try the beta | by: codex\n  from the changelog\n"
                              "- [ ] ship it | effort: 30m | remove: codex\n  the branch is merged\n"
                              "- [ ] other | effort: 1h\n";

// The child's side: the store makes one change on the vault of HOME, at the pinned clock, and
// is killed after the chosen write.
[[noreturn]] void runChange(const QString& change)
{
    static FixedClock clock(pinnedNow());
    Clock::setCurrent(&clock);
    RigStore rig(qEnvironmentVariable("HOME"));
    if (!rig.started())
        std::_Exit(3);
    const auto task = [&](bool done) {
        for (const TodoItem& t : TodoParser::parseAll(rig.store().rawTodoLines()))
            if (t.title == "ship it" && t.isCompleted == done)
                return t;
        std::_Exit(4);
    };
    cutAfterDocumentWrites(qEnvironmentVariableIntValue(writesVariable));
    if (change == "complete") {
        rig.store().completeTask(task(false));
    } else if (change == "uncomplete") {
        rig.store().uncompleteTask(task(true));
    } else if (change == "reject the proposal" || change == "confirm the removal") {
        const bool reject = change == "reject the proposal";
        // Copied, as the card holds its rows: the store's lists change with the write.
        const QList<TodoItem> asked = reject ? rig.store().proposals() : rig.store().removalRequests();
        if (asked.size() != 1)
            std::_Exit(4);
        if (reject)
            rig.store().rejectProposal(asked.first());
        else
            rig.store().confirmRemoval(asked.first());
    } else if (change == "reopen from the log") {
        const QString done = QString::fromUtf8(readFile(qEnvironmentVariable("HOME") + "/scheduler/done.md"));
        for (const DoneDay& d : DoneLogParser::parse(done))
            for (const DoneEntry& e : d.entries)
                if (e.title == "ship it")
                    rig.store().uncomplete(e, d.date);
    } else {
        const QHash<QString, ScheduleStore::EndOfDayChoice> choices{
            {"close: tomorrow", ScheduleStore::EndOfDayChoice::tomorrow},
            {"close: backlog", ScheduleStore::EndOfDayChoice::backlog},
            {"close: scrap", ScheduleStore::EndOfDayChoice::scrap}};
        if (!choices.contains(change))
            std::_Exit(5);
        rig.store().closeDayAsShown({{task(false), choices.value(change)}});
    }
    std::_Exit(0);
}

class ChangeKillTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsSet(changeVariable))
            runChange(qEnvironmentVariable(changeVariable));
    }

    struct Documents {
        QByteArray todos;
        QByteArray done;
    };

    // A fresh home's vault seeded with these documents.
    static TestVault::Documents seeded(const QByteArray& todos, const QByteArray& done)
    {
        return {{"todos.md", todos}, {"done.md", done}, {"memory.md", "# Memory\n"}};
    }

    // Runs the change in a child on the current home; its exit code (9: killed as asked).
    int runChild(const QString& change, int afterWrites)
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(changeVariable, change);
        env.insert(writesVariable, QString::number(afterWrites));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=" + QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name())
                     + '.' + QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name())});
        EXPECT_TRUE(child.waitForFinished(60000));
        return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    }

    static Documents documents(const QString& home)
    {
        return {readFile(home + "/scheduler/todos.md"), readFile(home + "/scheduler/done.md")};
    }

    enum class Next { app, agent, agentElsewhere };
    // The next program to open the vault: the app's store, or an agent server asked to list the
    // tasks (in the same environment, or with a state folder of its own).
    static void openNext(const QString& home, Next next)
    {
        if (next == Next::app) {
            RigStore rig(home);
            ASSERT_TRUE(rig.started());
            return;
        }
        auto agent = startAgent(toolCall(1, QStringLiteral("list_tasks"), {}),
                                next == Next::agentElsewhere ? home + "/elsewhere-state" : QString());
        ASSERT_TRUE(agent->waitForFinished(30000));
        EXPECT_EQ(agent->exitCode(), 0) << agent->readAllStandardError().toStdString();
    }

    // The change uncut, then cut after `afterWrites` document writes and the vault opened by
    // `next`: the documents end as the uncut change left them, and the cut was a real one.
    void checkCut(const QByteArray& todos, const QByteArray& done, const QString& change, int afterWrites, Next next,
                  const QByteArray& logged = {})
    {
        SCOPED_TRACE(QStringLiteral("%1, cut after write %2, opened by %3")
                         .arg(change)
                         .arg(afterWrites)
                         .arg(next == Next::app ? "the app" : next == Next::agent ? "an agent" : "an agent elsewhere")
                         .toStdString());
        Documents expected;
        {
            // The environment points at each home while it stands, the uncut one first.
            const TestVault whole(seeded(todos, done), runEnvironment);
            ASSERT_EQ(runChild(change, 0), 0);
            expected = documents(whole.home());
        }
        ASSERT_NE(expected.todos + expected.done, todos + done) << "the change changes something";
        ASSERT_TRUE(expected.done.contains(logged)) << "the uncut change logs " << logged.toStdString();

        const TestVault home(seeded(todos, done), runEnvironment);
        const QString cut = home.home();
        ASSERT_EQ(runChild(change, afterWrites), 9) << "the change took fewer writes than the cut";
        const Documents left = documents(cut);
        EXPECT_NE(left.todos + left.done, expected.todos + expected.done) << "the cut falls before the last write";
        openNext(cut, next);
        const Documents after = documents(cut);
        EXPECT_EQ(after.todos.toStdString(), expected.todos.toStdString());
        EXPECT_EQ(after.done.toStdString(), expected.done.toStdString());
        EXPECT_FALSE(QFileInfo::exists(cut + "/scheduler/.corvantis/journal.json")) << "the note is settled";
    }
};

// Reopening a ticked task (the card) and reopening from the Log, each cut between the line
// and the log, are finished by whichever program opens the vault next.
TEST_F(ChangeKillTest, ReopeningCutBetweenTheLineAndTheLogIsFinished)
{
    for (const char* change : {"uncomplete", "reopen from the log"})
        for (const Next next : {Next::app, Next::agent}) {
            checkCut(tickedTodos, loggedDone, change, 1, next);
            if (HasFatalFailure())
                return;
        }
}

// Rejecting an agent's proposal and confirming an agent's request to remove a task, each cut
// between the task leaving todos.md and the marker in today's log that says why (into a log
// without today's section, and into today's section), are finished by the next program.
TEST_F(ChangeKillTest, AnsweringAnAgentCutBetweenTheTaskListAndTheLogIsFinished)
{
    const QByteArray startedDone = "# Done\n\n## 2026-03-10\n> started 09:00\n\n## 2026-03-09\n> started 08:30\n";
    const std::pair<const char*, QByteArray> changes[] = {
        {"reject the proposal", "\n> rejected: try the beta\n"},
        {"confirm the removal", "\n> removed: ship it (asked by codex)\n"}};
    for (const auto& [change, marker] : changes)
        for (const QByteArray& done : {QByteArray("# Done\n"), startedDone})
            for (const Next next : {Next::app, Next::agent}) {
                checkCut(askedTodos, done, change, 1, next, marker);
                if (HasFatalFailure())
                    return;
            }
}

// Each choice of the close-out, cut after the batch and (for a task scrapped, whose line is
// logged before the close) between its log lines, is finished by the next program.
TEST_F(ChangeKillTest, ClosingTheDayCutBetweenItsWritesIsFinished)
{
    struct Cut {
        const char* change;
        int afterWrites;
    };
    const Cut cuts[] = {{"close: tomorrow", 1}, {"close: backlog", 1}, {"close: scrap", 1}, {"close: scrap", 2}};
    for (const Cut& c : cuts)
        for (const Next next : {Next::app, Next::agent}) {
            checkCut(openTodos, "# Done\n", c.change, c.afterWrites, next);
            if (HasFatalFailure())
                return;
        }
}

// A completion cut between the tick and the log is finished by an agent server started with a
// state folder of its own: the note is found from the vault, not from the environment.
TEST_F(ChangeKillTest, ACutCompletionIsFinishedByAnAgentInAnotherEnvironment)
{
    checkCut(openTodos, "# Done\n", "complete", 1, Next::agentElsewhere);
}

} // namespace
