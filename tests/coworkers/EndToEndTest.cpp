#include "CollabFixture.h"

#include "store/ScheduleStore.h"
#include "util/Clock.h"

#include <QProcess>
#include <QSettings>

using namespace corvantis;
using namespace corvantis::test;

namespace {

// One person's desk: a vault in a home of their own, the schedule store on it and the co-worker
// service wired to both, as the app shell wires them.
struct Desk {
    Desk(const QString& home, CollabSetup setup, SessionSource& session)
        : settings(home + "/settings.ini", QSettings::IniFormat)
    {
        settings.setValue("autoGitEnabled", false);
        ScheduleStoreOptions o;
        o.home = home;
        o.vaultOverride = QString();
        o.defaults = &settings;
        o.eventsFile = home + "/events.json";
        o.watcherPollMs = 100;
        store = std::make_unique<ScheduleStore>(o);
        store->start();
        collab = std::make_unique<CollabService>(std::move(setup));
        collab->configure(&session, *store);
    }
    QString todos() const { return QString::fromUtf8(readFile(store->schedulerDir() + "/todos.md")); }

    QSettings settings;
    std::unique_ptr<ScheduleStore> store;
    std::unique_ptr<CollabService> collab;
};

class CollabEndToEnd : public CollabFixture {
protected:
    void SetUp() override
    {
        CollabFixture::SetUp();
        Clock::setCurrent(&clock);
        for (const char* who : {"ada", "ben"})
            ASSERT_TRUE(writeFile(home.path() + "/" + QString(who) + "/scheduler/todos.md", "- [ ] Standup notes\n"));
    }
    void TearDown() override { Clock::setCurrent(nullptr); }

    ScopedEnv state{"XDG_STATE_HOME", (home.path() + "/.state").toUtf8()};
    ScopedEnv data{"XDG_DATA_HOME", (home.path() + "/.data").toUtf8()};
    ScopedEnv vault{"CORVANTIS_VAULT", QByteArray()};
    FixedClock clock{QDateTime(QDate(2026, 3, 10), QTime(9, 30))};
};

TEST_F(CollabEndToEnd, TwoPeopleLinkSendAcceptTickAndTheSenderSeesItDone)
{
    Desk ada(home.path() + "/ada", setup("ada"), adaSession);
    Desk ben(home.path() + "/ben", setup("ben"), benSession);
    settle(*ada.collab);
    settle(*ben.collab);

    // Ada links with the code Ben read out to her.
    awaitVoid([&](auto done) { ada.collab->link(ben.collab->code().value_or(QString()), done); });
    ASSERT_EQ(ada.collab->peers().size(), 1);
    const PeerAccount toBen = ada.collab->peers().first();
    EXPECT_EQ(toBen.shownName(), "Ben");

    // She writes a task for him, and hands him one of her own from her list.
    SharedTask written = task("Review the launch notes | part two");
    written.project = "Atlas";
    written.effortMinutes = 90;
    written.priority = 2;
    written.note = "Start with the summary";
    ASSERT_TRUE(await([&](auto done) { ada.collab->send(written, toBen, TaskOrigin::human, done); }));
    const TodoItem standup = ada.store->admittedTodos().first();
    ASSERT_TRUE(await([&](auto done) { ada.collab->handOff(standup, toBen, done); }));
    EXPECT_EQ(ada.todos(), "");
    ASSERT_EQ(ada.collab->outbox().size(), 2);

    // Ben's next poll brings both; he accepts the written one.
    poll(*ben.collab);
    ASSERT_EQ(ben.collab->inbox().size(), 2);
    EXPECT_EQ(ben.collab->unreadCount(), 2);
    const InboxItem review = ben.collab->inbox().last();
    ASSERT_EQ(review.task.id, written.id);
    ASSERT_TRUE(await([&](auto done) { ben.collab->accept(review, done); }));
    const QString line = "- [ ] Review the launch notes / part two | project: Atlas | effort: 1h 30m | priority: 2"
                         " | from: Ada | collab: " + CollabBridge::idText(written.id);
    EXPECT_EQ(ben.todos(), "- [ ] Standup notes\n" + line + "\n  CONTEXT: Start with the summary\n");
    EXPECT_TRUE(ben.collab->isOnList(written.id));

    // He ticks it in todos.md with his editor; the store sees it and the service reports it.
    QProcess sed;
    sed.start("sed", {"-i", "s/^- \\[ \\] Review/- [x] Review/", ben.store->schedulerDir() + "/todos.md"});
    ASSERT_TRUE(sed.waitForFinished());
    EXPECT_TRUE(QTest::qWaitFor([&] { return ben.collab->inbox().last().status == TaskStatus::done; }, 10000));
    EXPECT_EQ(coworkers.handoff(CollabBridge::idText(written.id))->status, "done");

    // Ada's outbox shows it done at her next poll; the other hand-off still waits.
    poll(*ada.collab);
    ASSERT_EQ(ada.collab->outbox().size(), 2);
    EXPECT_EQ(ada.collab->outbox().last().task.id, written.id);
    EXPECT_EQ(ada.collab->outbox().last().status, TaskStatus::done);
    EXPECT_EQ(ada.collab->outbox().first().status, TaskStatus::delivered);
    EXPECT_EQ(ada.collab->outbox().first().task.title, "Standup notes");
}

// Handing the first of two twin tasks over twice while the first send is out — and an agent adds
// a line above them meanwhile — sends one hand-off and removes exactly that task.
TEST_F(CollabEndToEnd, AHandOffChosenTwiceSendsOnceAndRemovesOnlyItsTask)
{
    ASSERT_TRUE(writeFile(home.path() + "/ada/scheduler/todos.md", "- [ ] Call mum\n- [ ] Call mum | effort: 30m\n"));
    coworkers.link("u-ada", "u-ben");
    Desk ada(home.path() + "/ada", setup("ada"), adaSession);
    settle(*ada.collab);
    ASSERT_EQ(ada.collab->peers().size(), 1);
    const PeerAccount toBen = ada.collab->peers().first();
    const TodoItem first = ada.store->admittedTodos().first();
    ASSERT_EQ(first.lineIndex, 0);

    service.setFault("POST", "/v1/peers/<id>/handoffs", FakeFault::delayed(300, 1));
    std::optional<bool> sent;
    ASSERT_TRUE(ada.collab->handOff(first, toBen, [&](bool ok) { sent = ok; }));
    ASSERT_TRUE(writeFile(ada.store->schedulerDir() + "/todos.md",
                          "- [ ] Agent's line | by: claude\n- [ ] Call mum\n- [ ] Call mum | effort: 30m\n"));
    ada.store->recompute();
    EXPECT_FALSE(ada.collab->handOff(first, toBen));
    EXPECT_TRUE(QTest::qWaitFor([&] { return sent.has_value(); }, 10000));
    EXPECT_TRUE(*sent);
    EXPECT_EQ(requests("POST", "/v1/peers/u-ben/handoffs"), 1);
    EXPECT_EQ(ada.todos(), "- [ ] Agent's line | by: claude\n- [ ] Call mum | effort: 30m\n");
}

} // namespace
