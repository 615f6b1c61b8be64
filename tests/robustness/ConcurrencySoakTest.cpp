#include "VaultRig.h"

#include "agentrecords/AgentOutbox.h"
#include "calls/CallDesk.h"
#include "util/Clock.h"
#include "util/SharedFile.h"
#include "vault/DoneLog.h"

#include <QDir>
#include <QJsonArray>
#include <QSet>
#include <gtest/gtest.h>

#include <cstdio>

using namespace corvantis;
using namespace corvantis::test;

namespace {

// The size of a run: operations over all writers. The suite runs a small one; a person runs
// the full one with CORVANTIS_SOAK_OPERATIONS=10000.
int operations()
{
    const int asked = qEnvironmentVariableIntValue("CORVANTIS_SOAK_OPERATIONS");
    return asked > 0 ? asked : 300;
}

// A person's script on the vault, each edit under the vault lock as every writer's
// read-modify-write is: it appends its lines with sed, and every other time rewrites the file
// in place, truncating and writing the same file as many editors save.
const char scriptText[] = R"(
vault="$1"; count="$2"
for i in $(seq 0 $((count - 1))); do
  if [ $((i % 2)) -eq 0 ]; then
    flock "$vault" sed -i -e "\$a\\- [ ] script $i" "$vault/todos.md" || exit 1
  else
    flock "$vault" sh -c 'text=$(cat "$1/todos.md") && printf "%s\n- [ ] script %s\n" "$text" "$2" > "$1/todos.md"' \
      edit "$vault" "$i" || exit 1
  fi
done
)";

// Request ids of the agents' calls, hand-offs and answers, above those of their vault edits.
constexpr int callRequest = 1000000;
constexpr int handOffRequest = 2000000;
constexpr int answerRequest = 3000000;
constexpr int handOffsPerAgent = 5;
// A call of another session, ringing when the run starts, which every agent withdraws.
const char otherCall[] = "c_other";

// A call of a week and more ago, as the calls folder keeps them until a prune takes them.
CallRecord oldCall(const QString& id, const QDateTime& now)
{
    CallRecord r;
    r.id = id;
    r.agent = "codex";
    r.session = "old-session";
    r.title = "Approve last week's deploy";
    r.created = now.addDays(-9);
    r.expires = r.created.addSecs(1800);
    return r;
}

TEST(ConcurrencySoak, StoreAgentsAndAScriptLoseNoLineAndLogEachCompletionOnce)
{
    const TestVault home({{"todos.md", "# Todos\n\n"}, {"done.md", "# Done\n"}, {"memory.md", "# Memory\n"}},
                         runEnvironment);
    ASSERT_TRUE(home.isValid());
    const QString vault = home.vaultDir();

    // Beside the vault, every agent places a call, withdraws another session's call and queues
    // hand-offs while the app's calls desk claims calls, the app prunes the calls folder of
    // last week's calls (more of them all the time) and takes hand-offs out of the outbox. The
    // agents are one session calling for one thing, so every call after the first must join
    // it, whatever the answers and prunes between their decisions; the other call is answered
    // once.
    const QString callsFolder = home.home() + "/calls";
    const ScopedEnv calls("CORVANTIS_CALLS", callsFolder.toUtf8());
    const ScopedEnv session("CLAUDE_CODE_SESSION_ID", "soak-session");
    const CallBox box(callsFolder);
    {
        CallRecord other;
        other.id = otherCall;
        other.agent = "codex";
        other.session = "other-session";
        other.title = "Approve the other deploy";
        other.created = Clock::current().now();
        other.expires = other.created.addSecs(3600);
        ASSERT_TRUE(box.write(other));
        ASSERT_TRUE(box.write(oldCall("old-seed", other.created)));
    }
    ASSERT_TRUE(writeFile(AgentOutbox::PeerCache::path(), R"([{"id":"u-ben","name":"Ben"}])"));
    const QString outboxFile = AgentOutbox::path();

    constexpr int agents = 20;
    const int total = operations();
    const int perAgent = std::max(2, total * 8 / 10 / agents);
    const int storeOps = std::max(2, total / 10);
    const int scriptOps = std::max(1, total / 10);
    QElapsedTimer clock;
    clock.start();

    RigStore rig(home.home());
    ASSERT_TRUE(rig.started());

    // Each agent adds its tasks and completes every other one right after adding the next.
    std::vector<std::unique_ptr<QProcess>> servers;
    for (int s = 0; s < agents; ++s) {
        QByteArray requests;
        for (int j = 0; j < perAgent; ++j) {
            requests += toolCall(2 * j, "add_task", {{"title", QStringLiteral("agent %1-%2").arg(s).arg(j)}});
            if (j % 2 == 1)
                requests += toolCall(2 * j + 1, "complete_task", {{"title", QStringLiteral("agent %1-%2").arg(s).arg(j - 1)}});
            if (j < handOffsPerAgent)
                requests += toolCall(handOffRequest + j, "assign_task",
                                     {{"peer", "Ben"}, {"title", QStringLiteral("handoff %1-%2").arg(s).arg(j)}});
            if (j == perAgent / 2) {
                requests += toolCall(callRequest, "call_user", {{"title", "Approve the soak"}});
                requests += toolCall(answerRequest, "resolve_call", {{"id", otherCall}, {"outcome", "cancelled"}});
            }
        }
        servers.push_back(startAgent(requests));
    }
    QProcess script;
    script.start("bash", {"-c", scriptText, "script", vault, QString::number(scriptOps)});
    ASSERT_TRUE(script.waitForStarted());

    // The store refuses a write, with a notice, when the file keeps changing under it; the
    // person tries again, as the notice asks.
    int refusals = 0;
    auto retrying = [&](const std::function<bool()>& write) {
        for (int attempt = 0; attempt < 50; ++attempt) {
            if (write())
                return true;
            ++refusals;
            spinUntil([] { return false; }, 20);
        }
        ADD_FAILURE() << rig.store().vaultNotice().value_or("").toStdString();
        return false;
    };
    // The app's side of the calls folder and the outbox, each a read-modify-write under the
    // file's lock: the desk claims new calls, the hand-off list takes out every request it saw.
    CallDeskParts deskParts;
    deskParts.directory = callsFolder;
    CallDesk desk(deskParts);
    QMap<QString, int> handOffsTaken;
    QSet<QUuid> untaken; // seen, and the outbox busy when it was to be taken out
    auto takeHandOffs = [&] {
        for (const AgentOutbox::Request& r : AgentOutbox::pending(outboxFile))
            if (!untaken.contains(r.id)) {
                ++handOffsTaken[r.title];
                untaken.insert(r.id);
            }
        for (auto it = untaken.begin(); it != untaken.end();)
            it = AgentOutbox::resolve(*it, outboxFile, SharedFile::Lock::passWaitMs) == SharedFile::Update::done
                ? untaken.erase(it) : std::next(it);
    };
    // Each round leaves one more of last week's calls and prunes the folder, as the desk's hourly
    // prune does, each under the folder's lock.
    int oldCalls = 1, prunesDone = 0, prunesBusy = 0;
    auto pruneCalls = [&] {
        {
            const SharedFile::Lock lock(box.lockPath(), SharedFile::Lock::passWaitMs);
            if (lock.held() && box.write(oldCall(QStringLiteral("old-%1").arg(oldCalls), Clock::current().now())))
                ++oldCalls;
        }
        const SharedFile::Update pruned = box.prune(Clock::current().now(), CallDesk::pruneAge,
                                                    SharedFile::Lock::passWaitMs);
        EXPECT_NE(pruned, SharedFile::Update::failed);
        ++(pruned == SharedFile::Update::done ? prunesDone : prunesBusy);
    };
    int storeCompleted = 0;
    for (int i = 0; i < storeOps; ++i) {
        retrying([&] { return rig.store().addTaskLine(QStringLiteral("app %1").arg(i)); });
        if (i % 2 == 1) {
            const bool completed = retrying([&] {
                rig.store().recompute();
                const auto task = rig.openTask(QStringLiteral("app %1").arg(i - 1));
                return task && rig.store().completeTask(*task);
            });
            storeCompleted += completed ? 1 : 0;
        }
        desk.step();
        takeHandOffs();
        pruneCalls();
        QCoreApplication::processEvents();
    }
    // A call refused because another writer kept the vault past the server's wait wrote
    // nothing, by design: its line is not expected (nor, for a refused completion, the tick).
    QSet<QString> refusedAdds, refusedCompletions;
    QSet<QString> queuedHandOffs, callsPlaced, callsJoined;
    int handOffsRefused = 0, callsRefused = 0, joins = 0;
    int withdrawn = 0, foundAnswered = 0, answersRefused = 0;
    for (int s = 0; s < agents; ++s) {
        QProcess& p = *servers[size_t(s)];
        EXPECT_TRUE(spinUntil([&] {
            desk.step();
            takeHandOffs();
            pruneCalls();
            return p.state() == QProcess::NotRunning;
        }, 240000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
            const QJsonObject reply = QJsonDocument::fromJson(line).object();
            const QJsonObject result = reply.value("result").toObject();
            const QString said = result.value("content").toArray().first().toObject().value("text").toString();
            const int id = reply.value("id").toInt();
            if (id == answerRequest) {
                if (said.startsWith(QStringLiteral("Call %1: cancelled").arg(otherCall)))
                    ++withdrawn;
                else if (said.startsWith("It was already answered. "))
                    ++foundAnswered;
                else
                    ++answersRefused;
                EXPECT_TRUE(said.startsWith(QStringLiteral("Call %1: cancelled").arg(otherCall))
                            || said.startsWith("It was already answered. ")
                            || (result.value("isError").toBool() && said.contains("busy")))
                    << said.toStdString();
                continue;
            }
            if (id >= handOffRequest) {
                const QString title = QStringLiteral("handoff %1-%2").arg(s).arg(id - handOffRequest);
                if (said.startsWith("Queued for Ben"))
                    queuedHandOffs.insert(title);
                else
                    ++handOffsRefused;
                EXPECT_TRUE(said.startsWith("Queued for Ben") || said.contains("busy")) << said.toStdString();
                continue;
            }
            if (id == callRequest) {
                const QStringList words = said.split(' ');
                if (said.startsWith("Call ") && said.contains(" is already ringing")) {
                    callsJoined.insert(words.value(1));
                    ++joins;
                }
                else if (said.startsWith("Call ") && said.contains(" is ringing"))
                    callsPlaced.insert(words.value(1));
                else
                    ++callsRefused;
                EXPECT_TRUE(said.startsWith("Call ") || said.contains("busy")) << said.toStdString();
                continue;
            }
            if (!result.value("isError").toBool() || !said.contains("busy"))
                continue;
            if (id % 2 == 0)
                refusedAdds.insert(QStringLiteral("agent %1-%2").arg(s).arg(id / 2));
            else
                refusedCompletions.insert(QStringLiteral("agent %1-%2").arg(s).arg(id / 2 - 1));
        }
    }
    EXPECT_TRUE(spinUntil([&] { return script.state() == QProcess::NotRunning; }, 120000));
    desk.step();
    takeHandOffs();
    EXPECT_TRUE(spinUntil([&] {
        takeHandOffs();
        return untaken.isEmpty();
    }, 30000));
    EXPECT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
    // The store takes in the last outside change as the app would.
    spinUntil([] { return false; }, 1000);
    rig.store().recompute();

    const QStringList todos = documentLines(vault + "/todos.md");
    QMap<QString, int> open, ticked;
    for (const TodoItem& t : TodoParser::parseAll(todos))
        ++(t.isCompleted ? ticked : open)[t.title];
    QMap<QString, int> logged;
    for (const DoneDay& d : DoneLogParser::parse(QString::fromUtf8(readFile(vault + "/done.md"))))
        for (const DoneEntry& e : d.entries)
            ++logged[e.title];

    int lost = 0, doubled = 0, unlogged = 0;
    auto expectLine = [&](const QString& title, bool completed) {
        const int seen = open.value(title) + ticked.value(title);
        if (refusedAdds.contains(title)) {
            EXPECT_EQ(seen, 0) << title.toStdString();
            EXPECT_EQ(logged.value(title), 0) << title.toStdString();
            return;
        }
        completed = completed && !refusedCompletions.contains(title);
        lost += seen == 0 ? 1 : 0;
        doubled += seen > 1 ? 1 : 0;
        if (completed) {
            EXPECT_EQ(ticked.value(title), 1) << title.toStdString();
            EXPECT_EQ(logged.value(title), 1) << title.toStdString();
            unlogged += logged.value(title) == 1 ? 0 : 1;
        } else {
            EXPECT_EQ(logged.value(title), 0) << title.toStdString();
        }
    };
    for (int s = 0; s < agents; ++s)
        for (int j = 0; j < perAgent; ++j)
            expectLine(QStringLiteral("agent %1-%2").arg(s).arg(j), j % 2 == 0 && j + 1 < perAgent);
    for (int i = 0; i < storeOps; ++i)
        expectLine(QStringLiteral("app %1").arg(i), i % 2 == 0 && i + 1 < storeOps);
    for (int k = 0; k < scriptOps; ++k)
        expectLine(QStringLiteral("script %1").arg(k), false);
    EXPECT_EQ(lost, 0) << todos.join('\n').toStdString();
    EXPECT_EQ(doubled, 0);
    EXPECT_EQ(unlogged, 0);
    EXPECT_EQ(storeCompleted, storeOps / 2);

    // Every hand-off an agent was told is queued reached the app once; none other came.
    int handOffsLost = 0, handOffsDoubled = 0;
    for (const QString& title : queuedHandOffs) {
        handOffsLost += handOffsTaken.value(title) == 0 ? 1 : 0;
        handOffsDoubled += handOffsTaken.value(title) > 1 ? 1 : 0;
    }
    EXPECT_EQ(handOffsLost, 0);
    EXPECT_EQ(handOffsDoubled, 0);
    EXPECT_EQ(handOffsTaken.size(), queuedHandOffs.size());
    EXPECT_EQ(queuedHandOffs.size() + handOffsRefused, agents * std::min(handOffsPerAgent, perAgent));
    EXPECT_TRUE(AgentOutbox::pending(outboxFile).isEmpty());
    // One call was placed, every other agent joined it, and the desk's claim stands on it.
    QList<CallEntry> placed;
    for (const CallEntry& c : box.all())
        if (c.record.title == "Approve the soak")
            placed.append(c);
    EXPECT_EQ(callsPlaced.size(), 1);
    EXPECT_EQ(placed.size(), 1);
    for (const QString& id : callsJoined)
        EXPECT_TRUE(callsPlaced.contains(id)) << id.toStdString();
    EXPECT_EQ(int(callsPlaced.size()) + joins + callsRefused, agents);
    // The other session's call was withdrawn once, by the one agent told so; every other agent
    // found it answered or was told the folder was busy; the desk rings it no more.
    const std::optional<CallAnswer> other = box.answer(otherCall);
    EXPECT_EQ(withdrawn, other ? 1 : 0);
    EXPECT_EQ(withdrawn + foundAnswered + answersRefused, agents);
    if (other) {
        EXPECT_EQ(other->outcome, CallOutcome::cancelled);
        EXPECT_EQ(other->on, CallSurface::agent);
    }
    if (!placed.isEmpty()) {
        EXPECT_TRUE(placed.first().record.claimed);
        EXPECT_EQ(desk.ringing().size(), other ? 1 : 2);
    }
    // Last week's calls are pruned once the folder is free, and nothing else: no call of this
    // run, no answer's temporary left behind.
    EXPECT_EQ(box.prune(Clock::current().now(), CallDesk::pruneAge), SharedFile::Update::done);
    QStringList left = QDir(callsFolder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    left.removeAll(".lock");
    left.removeAll(".lock.waiting");
    QStringList kept{placed.isEmpty() ? QString() : placed.first().record.id + ".json", QString(otherCall) + ".json"};
    if (other)
        kept.append(QString(otherCall) + ".outcome");
    kept.removeAll(QString());
    kept.sort();
    EXPECT_EQ(left, kept);
    EXPECT_GT(prunesDone, 0);

    ASSERT_NE(rig.store().ledger(), nullptr);
    EXPECT_EQ(rig.store().ledger()->checkDrift(FileKey::todos, QString::fromUtf8(readFile(vault + "/todos.md"))), std::nullopt);
    EXPECT_EQ(rig.store().ledger()->checkDrift(FileKey::done, QString::fromUtf8(readFile(vault + "/done.md"))), std::nullopt);
    EXPECT_EQ(rig.store().ledger()->driftCount(), 0);
    EXPECT_EQ(integrity(ledgerDatabase(home.home())), "ok");
    std::printf("soak: %d operations (%d agents x %d, store %d, script %d) in %lld ms; the store was refused %d times, "
                "agents' calls refused as the vault was busy: %lld; hand-offs %lld (refused %d), calls placed %lld, "
                "joined %d (refused %d); answers to another call: %d stored, %d found answered, %d refused; "
                "prunes of %d old calls %d (refused %d)\n",
                agents * (perAgent + perAgent / 2) + storeOps + storeOps / 2 + scriptOps, agents,
                perAgent + perAgent / 2, storeOps + storeOps / 2, scriptOps,
                static_cast<long long>(clock.elapsed()), refusals,
                static_cast<long long>(refusedAdds.size() + refusedCompletions.size()),
                static_cast<long long>(queuedHandOffs.size()), handOffsRefused,
                static_cast<long long>(callsPlaced.size()), joins, callsRefused, withdrawn, foundAnswered,
                answersRefused, oldCalls, prunesDone, prunesBusy);
}

} // namespace
