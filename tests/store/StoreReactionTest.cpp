/*
 * Runs a store with its file watcher against a vault on disk and checks how it reacts to a change,
 * depending on whether the store or someone else wrote it. The fixture lays out the vault, a test
 * starts the store and connects counters, then changes files with sed, an agent call or the
 * store's own methods. The notice that a change was handled carries a flag for the store's own
 * writes, and the tests wait for it before judging counts, commits and the events file. Event ages
 * are measured on the fixture's clock, while the waits run in real time.
 */
#include "StoreFixture.h"

#include "agentrecords/McpEvents.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace corvantis;
using namespace corvantis::test;

namespace {

class StoreReactionTest : public StoreFixture {
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        put("todos.md", "- [ ] mine\n");
        put("memory.md", "# Memory\n");
        put("done.md", "");
    }
    // Git lists the newest commit first, so expected lists are written newest first too.
    // SkipEmptyParts drops the empty piece after the last line break. Tests compare the whole
    // list, which works because the seeded files get no commit of their own.
    QStringList subjects() { return git(vaultDir(), {"log", "--format=%s"}).split('\n', Qt::SkipEmptyParts); }
    // Ages are turned into absolute milliseconds on the test clock: an age of 30 is written as now
    // minus 30000. Taking the time from m_clock keeps the ages exact however slowly the test runs.
    void writeEvents(const QList<std::pair<QString, double>>& events)
    {
        QJsonArray list;
        const double now = double(m_clock.now().toMSecsSinceEpoch());
        for (const auto& [title, ageSeconds] : events)
            list.append(QJsonObject{{"action", "complete_task"}, {"title", title}, {"at", now - ageSeconds * 1000}});
        writeFile(home() + "/events.json", QJsonDocument(list).toJson());
    }
};

// One sed call appends five lines, and the store must answer with a single pass, a single sync
// kick and a single commit. Of the two events only the one 5 seconds old is passed on. The one 30
// seconds old is dropped, and the events file goes away with both.
TEST_F(StoreReactionTest, AnOutsideEditIsReadOnceCountedAndCommitted)
{
    ScheduleStoreOptions o = options();
    o.activityMs = 300;
    ScheduleStore& store = makeStore(o);
    store.start();
    // The edit has to wait for the watcher, because the test is about a change noticed while the
    // store is running.
    ASSERT_TRUE(waitFor([&] { return store.fileWatcher() != nullptr; }));
    int passes = 0;
    QList<bool> handled;
    // queueChanged goes out on a pass even when nothing in the plan changed, so counting it counts
    // passes.
    QObject::connect(&store, &ScheduleStore::queueChanged, [&] { ++passes; });
    QObject::connect(&store, &ScheduleStore::vaultChangeHandled, [&](bool self) { handled.append(self); });
    int kicks = 0;
    store.syncKick = [&] { ++kicks; };
    // The events are in place before the edit, so they are there to be found when the store
    // handles the change.
    writeEvents({{"fresh one", 5}, {"stale one", 30}});

    QProcess sed;
    // The arguments go to sed without a shell, so the $ needs no quoting. One append command with
    // \n inside adds all five lines in one write, and sed -i puts a new file in the old one's
    // place instead of writing into it.
    sed.start("sed", {"-i", "$a - [ ] first | by: claude\\n- [ ] second | by: codex\\n- [?] maybe | by: claude\\n- [ ] mine | by: claude\\n- [ ] typed by hand",
                      vault("todos.md")});
    ASSERT_TRUE(sed.waitForFinished());
    ASSERT_TRUE(waitFor([&] { return !handled.isEmpty(); }));
    // This outlasts the 300 ms of activity set above, and it leaves time for a second pass or kick
    // to turn up and spoil the counts of one.
    spin(400);
    EXPECT_EQ(handled, QList<bool>{false});
    EXPECT_EQ(passes, 1);
    EXPECT_EQ(kicks, 1);
    ASSERT_TRUE(store.agentWitness());
    EXPECT_EQ(*store.agentWitness(), (AgentWitnessSummary{2, 1, m_clock.now()}));
    // One seeded task and four appended open lines make five. The [?] line is a proposal and is
    // not admitted, while the second "mine" is admitted although its title is already there.
    EXPECT_EQ(store.admittedTodos().size(), 5);
    EXPECT_EQ(neighbours.completed, QList<QStringList>{{"fresh one"}});
    EXPECT_FALSE(QFile::exists(home() + "/events.json"));
    // The indicator goes out after its time.
    EXPECT_FALSE(store.vaultActivity());
    // The fresh events say an agent's server wrote; these name no agent.
    ASSERT_TRUE(waitFor([&] { return subjects() == QStringList{"agent (mcp): complete_task"}; }));
}

// Two writes through the store come back from the watcher as its own: no activity is shown, no
// agent is credited, and even an event one second old stays in its file for a later outside
// change.
TEST_F(StoreReactionTest, TheStoresOwnWritesOnlyReadAndKick)
{
    ScheduleStore& store = startedStore();
    QList<bool> handled;
    QObject::connect(&store, &ScheduleStore::vaultChangeHandled, [&](bool self) { handled.append(self); });
    int activity = 0;
    QObject::connect(&store, &ScheduleStore::vaultActivityChanged, [&] { ++activity; });
    writeEvents({{"not for now", 1}});
    // An item with nothing but a title is enough here for completeTask to find its line.
    TodoItem mine;
    mine.title = "mine";
    ASSERT_TRUE(store.addTaskLine("from the app"));
    ASSERT_TRUE(store.completeTask(mine));
    ASSERT_TRUE(waitFor([&] { return !handled.isEmpty(); }));
    // A change wrongly taken for an outside one could arrive after the first notice, so the test
    // listens on before it looks at the list.
    spin(500);
    EXPECT_FALSE(handled.contains(false));
    EXPECT_EQ(activity, 0);
    EXPECT_EQ(store.agentWitness(), std::nullopt);
    EXPECT_TRUE(QFile::exists(home() + "/events.json"));
    // One commit takes the task list and the log together.
    ASSERT_TRUE(waitFor([&] { return subjects() == QStringList{"app: update todos, update done"}; }));
    // The empty format leaves out the commit header, so only the file names remain.
    const QString files = git(vaultDir(), {"show", "--name-only", "--format="});
    EXPECT_TRUE(files.contains("todos.md") && files.contains("done.md")) << files.toStdString();
}

// The vault's history names who wrote each change: the app's settings and its log, an agent
// through its server (the server's events say so), and an edit made outside both.
TEST_F(StoreReactionTest, EachCommitNamesWhoWrote)
{
    ScheduleStoreOptions o = options();
    o.eventsFile = home() + "/.corvantis-mcp-events.json"; // where the agents' server leaves its events
    ScheduleStore& store = makeStore(o);
    store.git().setDelayMs(1500); // long enough for one step's writes to share their commit
    store.start();
    ASSERT_TRUE(waitFor([&] { return store.fileWatcher() != nullptr; }));
    int outside = 0;
    // Only notices with self false are counted, so the number stays put while the store writes.
    QObject::connect(&store, &ScheduleStore::vaultChangeHandled, [&](bool self) { outside += self ? 0 : 1; });
    // The subject is both the trace label and the commit subject the step must produce.
    struct Step {
        const char* subject;
        std::function<void()> write;
    };
    const QList<Step> steps{
        {"app: update memory", [&] { EXPECT_TRUE(store.setCapacity(300)); }},
        {"app: update done", [&] { store.markPreflight(); }},
        {"agent (mcp): add_task", [&] { agent("add_task", QJsonObject{{"title", "from an agent"}}); }},
        {"agent (mcp): set_capacity, set_project",
         [&] {
             agent("set_capacity", QJsonObject{{"capacity", "5h"}});
             agent("set_project", QJsonObject{{"name", "Web"}, {"priority", 1}});
         }},
        {"external edit (by hand, another program or sync)", [&] { sed("todos.md", "$a - [ ] typed by hand"); }},
    };
    QStringList expected;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.subject);
        // The count is compared with its value before the step, not with a fixed number, because a
        // step with two agent calls may be handled as one change or as two.
        const int seen = outside;
        step.write();
        expected.prepend(step.subject);
        // Waiting for the commit also keeps the steps apart. If the next write began earlier, it
        // could fall into the same commit and mix two writers in one subject.
        ASSERT_TRUE(waitFor([&] { return subjects() == expected; }, 8000)) << subjects().join(" / ").toStdString();
        // The app's own writes are no outside change; the agent's and the editor's are.
        const bool fromOutside = QString(step.subject).contains("mcp") || QString(step.subject).startsWith("external");
        EXPECT_EQ(outside > seen, fromOutside);
    }
    EXPECT_FALSE(QFile::exists(o.eventsFile));
}

TEST_F(StoreReactionTest, AScratchVaultLeavesTheAgentEventsAlone)
{
    ScheduleStoreOptions o = options();
    // The folder is the usual one, only named through the override, so the scratch mode is the
    // only difference from a normal store.
    o.vaultOverride = vaultDir();
    ScheduleStore& store = makeStore(o);
    store.start();
    ASSERT_TRUE(waitFor([&] { return store.fileWatcher() != nullptr; }));
    bool handled = false;
    QObject::connect(&store, &ScheduleStore::vaultChangeHandled, [&] { handled = true; });
    // At one second old this event would count as fresh for a normal store, so its staying behind
    // is due to the mode and not to its age.
    writeEvents({{"done by an agent", 1}});
    put("todos.md", "- [ ] mine\n- [ ] more\n");
    ASSERT_TRUE(waitFor([&] { return handled; }));
    EXPECT_TRUE(neighbours.completed.isEmpty());
    EXPECT_TRUE(QFile::exists(home() + "/events.json"));
}

} // namespace

namespace {

// Agents' completions arriving with an outside change sound the scan cue once, whatever their
// number, before the notifications; a change that brings none, and the store's own writes,
// stay silent. The app shell only connects the cue to its sound.
TEST_F(StoreReactionTest, AgentsCompletionsSoundTheScanCueOncePerChange)
{
    ScheduleStore& store = startedStore();
    int cues = 0;
    // The check sits inside the handler because the order can only be seen at the moment of the
    // cue: the completions list must still be empty then.
    QObject::connect(&neighbours, &StoreNeighbours::scanCue, [&] {
        ++cues;
        EXPECT_EQ(neighbours.completed.size(), 0) << "the cue comes before the notifications";
    });
    int handled = 0;
    QObject::connect(&store, &ScheduleStore::vaultChangeHandled, [&] { ++handled; });

    writeEvents({{"ship it", 2}, {"file taxes", 4}});
    sed("todos.md", "$a - [x] ship it | by: claude");
    ASSERT_TRUE(waitFor([&] { return handled == 1; }));
    EXPECT_EQ(cues, 1);
    // Both titles come in one inner list, which means one notification for the whole change.
    EXPECT_EQ(neighbours.completed, (QList<QStringList>{{"ship it", "file taxes"}}));

    // The first change used up the events, so this outside edit brings no completions and must
    // leave the cue count at one.
    sed("todos.md", "$a - [ ] typed by hand");
    ASSERT_TRUE(waitFor([&] { return handled == 2; }));
    ASSERT_TRUE(store.addTaskLine("from the app"));
    // A cue that came late would still be caught in this time.
    spin(600);
    EXPECT_EQ(cues, 1);
}

} // namespace
