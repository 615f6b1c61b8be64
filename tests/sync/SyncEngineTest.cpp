/*
 * Follows the engine through its normal life and its session changes: first push, idle cycles,
 * merges between two computers, sign-out, account change and dead tokens. Most tests bring a
 * device in step with one or two clean cycles, change a vault file or the session, run again, and
 * compare the vault, the service's documents, the saved states and the git log. Merging by task id
 * needs manifests, which a test must enable before its devices first sync. Request logs build up
 * until cleared, so tests that count requests after setup clear them first.
 */
#include "SyncEngineFixture.h"

#include "ledger/Ledger.h"
#include "sync/SyncBaseStore.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace corvantis;
using namespace corvantis::test;

namespace {

// Tests edit this text with replace(), which changes nothing when its pattern is missing.
// Rewording a task here therefore means checking each replacement below.
const QString kTodos = "# Todos\n\n- [ ] Write report | project: Work | effort: 30m\n- [ ] Call bank | effort: 10m\n"
                       "  ask about the fee\n- [ ] Water plants\n";
const QString kMemory = "# Memory\n\n## Projects\n- Work | priority: 1\n\n## Settings\ndaily_capacity: 5h\n";
const QString kDone = "# Done\n\n## 2026-03-09\n- [x] Sent invoice | at: 16:00\n";

// Covers the six documents that the state query in the first test lists, so the first cycle has
// real text to push for each one.
QHash<QString, QString> startingVault()
{
    return {{"todos.md", kTodos}, {"memory.md", kMemory}, {"done.md", kDone},
            {"ideas.md", "# Ideas\n\n## Garden\nraised beds\n"}, {"learned.md", "# Learned\n"},
            {"briefing.md", "Morning: calm.\n"}};
}

// Gives lines such as "GET /v1/sync" for failure messages, so an unexpected request shows up by
// name.
QStringList syncRequests(FakeService& service)
{
    QStringList seen;
    for (const FakeRequest& r : service.requests())
        seen << QString::fromLatin1(r.method) + ' ' + r.path;
    return seen;
}

} // namespace

TEST_F(SyncEngineTest, FirstCyclePushesEveryDocumentAndAnIdleCycleCarriesNoText)
{
    auto a = device(startingVault());
    ASSERT_TRUE(a->cycle());
    EXPECT_EQ(a->engine->status().kind, SyncEngine::Status::Kind::ok);
    for (const QString& name : DocSync::names())
        EXPECT_EQ(server(name), a->get(name)) << name.toStdString();
    // The first list carries no state; every document went out with base revision 0.
    const auto lists = service.requests("GET", "/v1/sync");
    ASSERT_EQ(lists.size(), 1);
    EXPECT_TRUE(lists.first().query.isEmpty());
    ASSERT_EQ(a->agreements.size(), 1);
    ASSERT_TRUE(a->agreements.first().revisions);
    // The service had no copy, so the push went out with base 0 and the document now stands at
    // revision 1.
    EXPECT_EQ(a->agreements.first().revisions->todos, 1);
    EXPECT_EQ(a->agreements.first().todo, SyncEngine::reminderLines(kTodos));

    // Drops the requests of the first cycle, so that the idle cycle's list request comes first in
    // the log.
    service.clearRequests();
    ASSERT_TRUE(a->cycle());
    const QList<FakeRequest> idle = service.requests();
    EXPECT_LE(idle.size(), 3) << syncRequests(service).join(", ").toStdString();
    for (const FakeRequest& r : idle)
        EXPECT_TRUE(r.body.isEmpty());
    ASSERT_FALSE(idle.isEmpty());
    // The idle list request names each document with its agreed revision as name:revision pairs.
    // With all six at 1, the service can answer that nothing changed without any text being sent.
    EXPECT_EQ(idle.first().query.queryItemValue("state"),
              "todos.md:1,memory.md:1,done.md:1,briefing.md:1,ideas.md:1,learned.md:1");
    EXPECT_EQ(a->engine->status().kind, SyncEngine::Status::Kind::ok);
}

TEST_F(SyncEngineTest, TwoComputersConvergeWithoutLosingACompletion)
{
    auto a = device(startingVault());
    ASSERT_TRUE(a->cycle());
    // The second computer still holds the starter files: they count as no document, so it
    // takes the service's copies.
    auto b = device();
    ASSERT_TRUE(b->cycle());
    for (const QString& name : DocSync::names())
        EXPECT_EQ(b->get(name), a->get(name)) << name.toStdString();

    // A completes the report, deletes the plants and adds a task; B renames the report,
    // edits the plants, adds another task; both log a done entry for the same day.
    QString ta = a->get("todos.md");
    // The first replacement ticks the report; the second removes the plants and puts the milk in
    // their place, which the merge has to handle as a deletion plus an addition.
    ta.replace("- [ ] Write report", "- [x] Write report").replace("- [ ] Water plants\n", "- [ ] Buy milk\n");
    a->put("todos.md", ta);
    a->put("done.md", kDone + "\n## 2026-03-10\n- [x] Write report | at: 09:10\n");
    QString tb = b->get("todos.md");
    // The bar in the pattern ties the rename to the task line with fields after its title.
    tb.replace("Write report |", "Write the quarterly report |").replace("Water plants", "Water plants | effort: 5m");
    tb += "- [ ] Book dentist\n";
    b->put("todos.md", tb);
    b->put("done.md", kDone + "\n## 2026-03-10\n- [x] Morning run | at: 07:00\n");

    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(a->cycle());
        ASSERT_TRUE(b->cycle());
    }
    // B cycled last in the loop and may have pushed, so A gets one more turn before the three
    // copies are compared.
    ASSERT_TRUE(a->cycle());
    for (const QString& name : DocSync::names()) {
        EXPECT_EQ(a->get(name), server(name)) << name.toStdString();
        EXPECT_EQ(b->get(name), server(name)) << name.toStdString();
    }
    // Without block ids the renamed report can't be told from a new task put in its place: both
    // versions stay, the completion and the rename, and nothing is lost.
    const QString merged = server("todos.md");
    // Counting rather than searching catches a merge that repeats a line on each round.
    EXPECT_EQ(merged.count("- [x] Write report"), 1) << merged.toStdString();
    EXPECT_EQ(merged.count("- [ ] Write the quarterly report"), 1) << merged.toStdString();
    EXPECT_TRUE(merged.contains("Buy milk"));
    EXPECT_TRUE(merged.contains("Book dentist"));
    const QString done = server("done.md");
    EXPECT_TRUE(done.contains("Morning run"));
    EXPECT_TRUE(done.contains("- [x] Write report | at: 09:10"));
    // Both computers wrote their own heading for this day; the merge must bring the entries under
    // one.
    EXPECT_EQ(done.count("## 2026-03-10"), 1);
    EXPECT_EQ(a->engine->status().kind, SyncEngine::Status::Kind::ok);
    EXPECT_EQ(b->engine->status().kind, SyncEngine::Status::Kind::ok);
}

// A completes "Call bank" while B renames it, and B syncs first. A's merge knows the two for one
// task by its id: the completion stays, the rename is set aside, and A says so. B then takes
// A's text over its own last edit, and commits its own text first, so the rename can be found.
TEST_F(SyncEngineTest, AnEditTheOtherComputerSetAsideIsToldThereAndSnapshottedHere)
{
    // Turns on the shared ids. Without them the ticked and the renamed line would count as two
    // tasks and both would stay, as in the previous test.
    sync.setManifestsEnabled(true);
    auto a = device(startingVault());
    ASSERT_TRUE(a->cycle());
    auto b = device();
    ASSERT_TRUE(b->cycle());
    // The second round lets both computers settle on the same documents and ids before they edit
    // the same task.
    ASSERT_TRUE(a->cycle());
    ASSERT_TRUE(b->cycle());
    // B's own commits wait far longer than this test: only a commit made before its text is
    // replaced can hold the rename.
    b->store->git().setDelayMs(600000);

    QString ta = a->get("todos.md");
    ta.replace("- [ ] Call bank | effort: 10m", "- [x] Call bank | effort: 10m | done: 2026-03-10T09:20");
    a->put("todos.md", ta);
    QString tb = b->get("todos.md");
    tb.replace("Call bank |", "Call the bank |");
    b->put("todos.md", tb);

    // B goes first, so its rename is on the service when A syncs. That makes A the side that
    // merges and has to report what it set aside.
    ASSERT_TRUE(b->cycle());
    ASSERT_EQ(server("todos.md"), tb);
    ASSERT_TRUE(a->cycle());
    EXPECT_EQ(server("todos.md"), ta) << "the completion stands";
    ASSERT_TRUE(a->store->vaultNotice());
    const QString notice = *a->store->vaultNotice();
    EXPECT_TRUE(notice.startsWith("1 line(s) from the other side in todos.md were set aside")) << notice.toStdString();
    EXPECT_TRUE(notice.contains("Call the bank")) << notice.toStdString();

    ASSERT_TRUE(b->cycle());
    // B has no newer edit than the rename it already pushed, so A's text replaces it whole.
    EXPECT_EQ(b->get("todos.md"), ta);
    // Patches are included because the subject only shows that a commit was made. The added line,
    // marked with a leading plus, proves that the commit holds the rename.
    const QString history = b->gitLog(true);
    EXPECT_TRUE(history.contains("before sync override: todos.md")) << history.toStdString();
    EXPECT_TRUE(history.contains("+- [ ] Call the bank | effort: 10m")) << history.toStdString();
    EXPECT_EQ(a->engine->status().kind, SyncEngine::Status::Kind::ok);
    EXPECT_EQ(b->engine->status().kind, SyncEngine::Status::Kind::ok);
}

TEST_F(SyncEngineTest, TasksAddedOnBothComputersSettleTheirIdsWithoutRepairs)
{
    sync.setManifestsEnabled(true);
    auto a = device(startingVault());
    ASSERT_TRUE(a->cycle());
    auto b = device();
    ASSERT_TRUE(b->cycle());
    ASSERT_TRUE(a->cycle());
    for (int round = 0; round < 3; ++round) {
        a->put("todos.md", a->get("todos.md") + QString("- [ ] Errand %1 from A\n").arg(round));
        b->put("todos.md", b->get("todos.md") + QString("- [ ] Errand %1 from B\n").arg(round));
        // Both %1 marks take the round number, so round 2 gives "Chore 2 on A | at: 12:00" and the
        // times differ from round to round.
        a->put("done.md", a->get("done.md") + QString("- [x] Chore %1 on A | at: 1%1:00\n").arg(round));
        ASSERT_TRUE(a->cycle());
        ASSERT_TRUE(b->cycle());
    }
    // Two rounds without edits let the last additions travel both ways before the copies are
    // compared.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(a->cycle());
        ASSERT_TRUE(b->cycle());
    }
    for (const QString& name : {QStringLiteral("todos.md"), QStringLiteral("done.md")}) {
        ASSERT_EQ(a->get(name), server(name)) << name.toStdString();
        ASSERT_EQ(b->get(name), server(name)) << name.toStdString();
        // Both computers know every block by the same id.
        const qint64 rev = sync.document("u1", name)->rev;
        const auto ida = a->bridge->identityFile(name, server(name), rev);
        const auto idb = b->bridge->identityFile(name, server(name), rev);
        ASSERT_TRUE(ida && idb) << name.toStdString();
        EXPECT_EQ(ida->ids, idb->ids) << name.toStdString();
    }
    const QString todos = server("todos.md");
    for (int round = 0; round < 3; ++round)
        EXPECT_TRUE(todos.contains(QString("Errand %1 from A").arg(round)) && todos.contains(QString("Errand %1 from B").arg(round)))
            << todos.toStdString();

    // Taking the other computer's new tasks named them; nothing disagreed, nothing was repaired,
    // and idle cycles send nothing at all.
    service.clearRequests();
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(a->cycle());
        ASSERT_TRUE(b->cycle());
    }
    EXPECT_EQ(a->store->ledger()->count(MetaKey::identitySplit), 0);
    EXPECT_EQ(b->store->ledger()->count(MetaKey::identitySplit), 0);
    // The path "/" matches by prefix, so neither a document nor a manifest push may appear.
    EXPECT_TRUE(service.requests("PUT", "/").isEmpty()) << syncRequests(service).join(", ").toStdString();
    EXPECT_EQ(a->engine->status().kind, SyncEngine::Status::Kind::ok);
    EXPECT_EQ(b->engine->status().kind, SyncEngine::Status::Kind::ok);
}

TEST_F(SyncEngineTest, TakingTheBriefingWholeCommitsTheLocalTextFirst)
{
    // Stored before the device's first cycle, so the two sides meet with different text and no
    // agreed base between them. The briefing is not merged line by line: the service's copy wins,
    // and the git commit is where the local text survives.
    sync.setDocument("u1", "briefing.md", "From the phone.\n");
    auto a = device({{"briefing.md", "Written here.\n"}});
    ASSERT_TRUE(a->cycle());
    EXPECT_EQ(a->get("briefing.md"), "From the phone.\n");
    EXPECT_TRUE(a->gitLog().contains("before sync override: briefing.md")) << a->gitLog().toStdString();
}

TEST_F(SyncEngineTest, ADeadSessionOnTheListForgetsTheAgreementsAndTouchesNothing)
{
    auto a = device(startingVault());
    ASSERT_TRUE(a->cycle());
    ASSERT_FALSE(a->engine->states().isEmpty());
    // An edit that has not been synced yet, which must outlive the loss of the session.
    a->put("todos.md", kTodos + "- [ ] Local only\n");
    service.revokeToken("tok1");
    ASSERT_TRUE(a->cycle());
    EXPECT_EQ(a->engine->status().kind, SyncEngine::Status::Kind::idle);
    EXPECT_FALSE(a->sessions.session());
    // The states are checked in memory and on disk, since either one left behind would let a later
    // cycle act on an agreement that has ended.
    EXPECT_TRUE(a->engine->states().isEmpty());
    EXPECT_TRUE(SyncEngine::loadStates(a->stateFile()).isEmpty());
    EXPECT_EQ(a->get("todos.md"), kTodos + "- [ ] Local only\n");
    // The one agreement is from the first cycle; the cycle that met the dead session handed over
    // none.
    EXPECT_TRUE(a->agreements.size() == 1);
}

TEST_F(SyncEngineTest, ADeadSessionAtThePublicationIsNeverReportedAsSuccessNorSavedBack)
{
    sync.setManifestsEnabled(true);
    auto a = device(startingVault());
    ASSERT_TRUE(a->cycle());
    ASSERT_TRUE(a->cycle()); // in step now, so the manifest can be published
    // A new task gives todos.md a new revision, so the manifest changes and goes out.
    a->put("todos.md", kTodos + "- [ ] New task\n");
    service.setFault("PUT", "/v1/manifests/<scope>", FakeFault::failWith(401));
    const int handed = a->agreements.size();
    ASSERT_TRUE(a->cycle());
    EXPECT_EQ(a->engine->status().kind, SyncEngine::Status::Kind::idle);
    // The fault hits the manifest and not the document push before it. Even so, the cycle must not
    // hand over an agreement once the session has ended.
    EXPECT_EQ(a->agreements.size(), handed);
    EXPECT_TRUE(a->engine->states().isEmpty());
    EXPECT_TRUE(SyncEngine::loadStates(a->stateFile()).isEmpty());
}

TEST_F(SyncEngineTest, SigningOutAndBackInKeepsTheMergeBases)
{
    auto a = device(startingVault());
    ASSERT_TRUE(a->cycle());
    // Edited and deleted here, never synced; then the person signs out and in again.
    QString t = a->get("todos.md");
    // The deletion is the telling part. Without the old base, Water plants would look like a line
    // the service has and this computer lacks, and a merge could bring it back.
    t.replace("Call bank | effort: 10m", "Call bank | effort: 20m").replace("- [ ] Water plants\n", "");
    a->put("todos.md", t);
    // Works on the state file, as sign-out does. The kick without a session then makes the engine
    // drop its copy in memory.
    SyncEngine::clearAgreement("u1", a->stateFile());
    a->sessions.setSession(std::nullopt);
    a->engine->kick();
    // Waits until the engine has taken in the sign-out; setting the new session sooner could hide
    // it.
    ASSERT_TRUE(spinUntil([&] { return a->engine->states().isEmpty(); }));
    a->sessions.setSession(ServiceSession{"u1", "tok1b"});
    service.addUser("u1", "tok1b");
    ASSERT_TRUE(a->cycle());
    // Equal text on both sides shows that the new effort and the deletion were understood as local
    // edits, which takes the base from before the sign-out.
    EXPECT_EQ(a->get("todos.md"), t);
    EXPECT_EQ(server("todos.md"), t);
    EXPECT_FALSE(a->gitLog().contains("before sync override"));
}

TEST_F(SyncEngineTest, AnotherAccountSigningInDropsTheKeptBases)
{
    auto a = device(startingVault());
    ASSERT_TRUE(a->cycle());
    const SyncBaseStore bases{QFileInfo(a->stateFile()).absolutePath()};
    // The scope has the form user|vault folder|document, so the bases of two accounts on one
    // computer stay apart.
    const QString key = "u1|" + a->home.path() + "/scheduler|todos.md";
    // Confirms that the base exists first; otherwise the final check would pass without anything
    // having been dropped.
    ASSERT_TRUE(bases.readKept(key));
    SyncEngine::clearAgreement("u1", a->stateFile());
    a->sessions.setSession(ServiceSession{"u2", "tok2"});
    // Clearing the agreement alone keeps the bases, as the previous test relies on. It is the
    // cycle under the other account that drops them.
    ASSERT_TRUE(a->cycle());
    EXPECT_FALSE(bases.readKept(key));
}

TEST_F(SyncEngineTest, ASignOutWhileTheCycleWaitsNeverBringsBackTheAgreements)
{
    sync.setManifestsEnabled(true);
    auto a = device(startingVault());
    ASSERT_TRUE(a->cycle());
    ASSERT_TRUE(a->cycle());
    a->put("todos.md", kTodos + "- [ ] New task\n");
    service.setFault("PUT", "/v1/manifests/<scope>", FakeFault::delayed(400));
    // Earlier cycles may have published a manifest, and their requests would end the wait below at
    // once.
    service.clearRequests();
    const int before = a->ended;
    a->engine->kick();
    // The second condition ends the wait if the cycle finishes without publishing, instead of
    // running into the timeout.
    ASSERT_TRUE(spinUntil([&] { return !service.requests("PUT", "/v1/manifests").isEmpty() || a->ended > before; }));
    // What the account service does at sign-out.
    SyncEngine::clearAgreement("u1", a->stateFile());
    a->sessions.setSession(std::nullopt);
    ASSERT_TRUE(spinUntil([&] { return a->ended > before; }));
    // The cycle was started under the old session and finishes after the sign-out; it must not
    // write its states back to the file.
    EXPECT_TRUE(SyncEngine::loadStates(a->stateFile()).isEmpty());
}

TEST_F(SyncEngineTest, TheTokenNeverFollowsARedirect)
{
    bool reached = false;
    // Answers with a well-formed empty list, so a followed redirect would look like a normal reply
    // and not fail for some other reason.
    service.route("GET", "/elsewhere", [&](const FakeRequest&, const FakeService::Args&) {
        reached = true;
        return FakeReply::json(QJsonObject{{"docs", QJsonArray()}});
    }, false);
    const QByteArray target = service.baseUrl().toString().toUtf8() + "/elsewhere";
    service.setFault("GET", "/v1/sync", FakeFault::redirectTo(target));
    auto a = device(startingVault());
    ASSERT_TRUE(a->cycle());
    // Gives a late request to the target time to arrive before reached is checked.
    spinUntil([] { return false; }, 200);
    EXPECT_FALSE(reached);
    EXPECT_EQ(a->engine->status().kind, SyncEngine::Status::Kind::retrying);
    // Without a usable list the cycle must not go on to push, so the service still has no
    // document.
    EXPECT_FALSE(sync.document("u1", "todos.md"));
}

TEST_F(SyncEngineTest, NoTokenGoesToAPlainHttpAddressElsewhere)
{
    auto a = device(startingVault());
    SyncEngineOptions o;
    o.stateFile = a->stateFile();
    o.base = [] { return QUrl("http://sync.example.org"); };
    o.schedulesTimer = false;
    // A second engine on the device's session, bridge and state file, differing in its base
    // address. The device's own engine is not kicked here.
    SyncEngine engine(o);
    engine.configure(&a->sessions, a->bridge);
    bool ended = false;
    QObject::connect(&engine, &SyncEngine::cycleEnded, [&] { ended = true; });
    engine.kick();
    ASSERT_TRUE(spinUntil([&] { return ended; }));
    // The cycle must end and count as retrying rather than ok.
    EXPECT_EQ(engine.status().kind, SyncEngine::Status::Kind::retrying);
}

TEST_F(SyncEngineTest, AVaultChosenForOneRunIsNeverSynced)
{
    // Built by hand because SyncDevice leaves the override null, and the override is what this
    // test is about.
    QTemporaryDir home;
    QSettings settings(home.path() + "/settings.ini", QSettings::IniFormat);
    ScheduleStoreOptions o;
    o.home = home.path();
    o.vaultOverride = home.path() + "/scratch";
    o.defaults = &settings;
    o.eventsFile = home.path() + "/events.json";
    ScheduleStore store(o);
    store.start();
    ASSERT_TRUE(spinUntil([&] { return store.fileWatcher() != nullptr; }));
    FixedSessionSource sessions;
    sessions.setSession(ServiceSession{"u1", "tok1"});
    SyncEngineOptions e;
    e.stateFile = home.path() + "/sync-state.json";
    e.base = [this] { return service.baseUrl(); };
    e.schedulesTimer = false;
    // Declared after the store and the sessions, so it is destroyed before them.
    SyncEngine engine(e);
    engine.configure(&sessions, std::make_shared<StoreSyncBridge>(store));
    engine.kick();
    // No cycle end is awaited, since the kick is expected to do nothing; a fixed wait gives a
    // wrong request time to show up.
    spinUntil([] { return false; }, 300);
    EXPECT_TRUE(service.requests().isEmpty());
    EXPECT_EQ(engine.status().kind, SyncEngine::Status::Kind::idle);
    store.git().drain();
}

TEST_F(SyncEngineTest, ADeadSessionOnAPushStopsThePass)
{
    auto a = device(startingVault());
    service.setFault("PUT", "/v1/sync/<name>", FakeFault::failWith(410));
    ASSERT_TRUE(a->cycle());
    // Six documents are waiting to be pushed, but the first 410 ends the pass, so one PUT is
    // logged instead of six.
    EXPECT_EQ(service.requests("PUT", "/v1/sync/").size(), 1);
    EXPECT_EQ(a->engine->status().kind, SyncEngine::Status::Kind::idle);
    // A 410 on a push has the same effect as a revoked token on the list: the session is dropped
    // and no state or agreement remains.
    EXPECT_FALSE(a->sessions.session());
    EXPECT_TRUE(a->engine->states().isEmpty());
    EXPECT_TRUE(a->agreements.isEmpty());
}

