#include "StoreFixture.h"

#include <QFile>
#include <QFileInfo>

using namespace corvantis;
using namespace corvantis::test;

namespace {

class StoreSeedingTest : public StoreFixture {};

TEST_F(StoreSeedingTest, AFirstLaunchCreatesTheFourDocumentsOnce)
{
    ScheduleStore& store = makeStore();
    store.start();
    store.start();
    store.start();
    ASSERT_TRUE(waitFor([&] { return store.fileWatcher() != nullptr; }));
    EXPECT_EQ(neighbours.registrations, 1);
    EXPECT_EQ(get("todos.md"), ScheduleStore::starterTodos().toUtf8());
    EXPECT_EQ(get("todos.md").size(), 197);
    EXPECT_EQ(get("memory.md").size(), 216);
    EXPECT_TRUE(QFileInfo::exists(vault("done.md")));
    EXPECT_EQ(get("done.md"), "");
    EXPECT_EQ(get("ideas.md"), "# Ideas\n");
    EXPECT_FALSE(QFileInfo::exists(vault("briefing.md")));
    EXPECT_FALSE(QFileInfo::exists(vault("learned.md")));
    // The first read pass already plans the starter tasks.
    EXPECT_EQ(store.admittedTodos().size(), 2);
    EXPECT_EQ(store.errorMessage(), std::nullopt);
    EXPECT_TRUE(m_settings->value("schedulerFolderMigrated").toBool());
}

// The clock's tick keeps to the wall clock's minute, not to the moment the store started: a
// readout of the minute turns within a moment of the minute on the clock. The clock is pinned,
// so every wait below is the store's own reading of it.
TEST_F(StoreSeedingTest, TheTickComesWithTheWallClocksMinute)
{
    const QDate day(2026, 3, 10);
    m_clock.set(QDateTime(day, QTime(4, 42, 59, 700)));
    ScheduleStore& store = startedStore();
    EXPECT_EQ(store.now(), QDateTime(day, QTime(4, 42, 59, 700))) << "the start reads the clock";
    // 300 ms to the minute, and the margin past it.
    EXPECT_EQ(store.tickWaitMs(), 340);

    // Time moves on past the minute: the tick comes within its short wait, not 60 s later.
    m_clock.set(QDateTime(day, QTime(4, 43, 0, 20)));
    ASSERT_TRUE(waitFor([&] { return store.now() == QDateTime(day, QTime(4, 43, 0, 20)); }, 10000));
    // And the next one is armed for the next minute from there.
    EXPECT_EQ(store.tickWaitMs(), 60000 - 20 + 40);

    // Wherever in the minute the clock stands, the wait ends just past the next minute.
    const struct {
        QTime at;
        int waitMs;
    } cases[] = {
        {QTime(4, 43, 32), 28040},
        {QTime(4, 43, 0), 60040},
        {QTime(4, 43, 59, 999), 41},
        {QTime(23, 59, 30), 30040},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScheduleStore::msToNextTick(QDateTime(day, c.at)), c.waitMs) << c.at.toString().toStdString();
}

// The tick's wait runs on the monotonic clock, which stands still while the machine sleeps
// and knows nothing of the wall clock being set: after a wake, a set clock or another zone, the
// word that the time moved brings `now` up at once and arms the tick afresh from the clock. A
// wake into the next day plans that day.
TEST_F(StoreSeedingTest, AWakeOrAClockJumpReadsTheClockAndArmsTheTickAgain)
{
    put("done.md", "## 2026-03-10\n> closed 09:20 | shipped: 0 | diverted: 0 | scrapped: 0\n");
    const QDate day(2026, 3, 10);
    m_clock.set(QDateTime(day, QTime(9, 30, 0, 500)));
    ScheduleStore& store = makeStore();
    // Before the start there is no tick to arm; the start reads the clock itself.
    emit neighbours.timeMoved();
    EXPECT_EQ(store.tickWaitMs(), 0);
    store.start();
    ASSERT_TRUE(waitFor([&] { return store.fileWatcher() != nullptr; }));
    ASSERT_EQ(store.tickWaitMs(), 59540);
    ASSERT_EQ(store.todayStatus(), Scheduler::Today::closed);

    const struct {
        QDateTime clock; // where the clock stands when the word comes
        int waitMs;
    } cases[] = {
        {QDateTime(day, QTime(13, 47, 21, 300)), 38740}, // woke from a sleep over lunch
        {QDateTime(day, QTime(13, 40, 5)), 55040},       // the clock set back
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clock.toString(Qt::ISODateWithMs).toStdString());
        m_clock.set(c.clock);
        emit neighbours.timeMoved();
        EXPECT_EQ(store.now(), c.clock);
        EXPECT_EQ(store.tickWaitMs(), c.waitMs);
    }

    // Slept through midnight: the new day is planned at once, the closed one left behind.
    m_clock.set(QDateTime(day.addDays(1), QTime(7, 58, 30)));
    emit neighbours.timeMoved();
    EXPECT_EQ(store.todayStatus(), Scheduler::Today::open);
    EXPECT_EQ(store.tickWaitMs(), 30040);
}

TEST_F(StoreSeedingTest, ExistingDocumentsAreNeverTouched)
{
    put("todos.md", "- [ ] mine\n");
    ScheduleStore& store = startedStore();
    EXPECT_EQ(get("todos.md"), "- [ ] mine\n");
    EXPECT_EQ(get("memory.md"), ScheduleStore::starterMemory().toUtf8());
    EXPECT_EQ(store.rawTodoLines(), (QStringList{"- [ ] mine", ""}));
}

TEST_F(StoreSeedingTest, WhatTheMigrationLeftBehindIsNotReplacedByStarters)
{
    const QString cloud = VaultMigration::containerFolder(home());
    ASSERT_TRUE(writeFile(cloud + "/.todos.md.icloud", ""));
    ASSERT_TRUE(writeFile(cloud + "/memory.md", "# Memory\n"));
    ScheduleStore& store = startedStore();
    EXPECT_FALSE(QFileInfo::exists(vault("todos.md")));
    EXPECT_EQ(get("memory.md"), "# Memory\n");
    EXPECT_EQ(store.migrationHolds(), QSet<QString>{"todos.md"});
    ASSERT_TRUE(store.migrationNotice());
    EXPECT_EQ(store.migrationNotice()->message,
              "brought 1 file across from the cloud folder. still waiting on 1 file from the cloud folder — they'll come across once "
              "they finish downloading");
    EXPECT_EQ(store.migrationNotice()->stash, std::nullopt);
    EXPECT_EQ(store.errorMessage(), "no todos.md in ~/scheduler — create it, then retry");
    EXPECT_FALSE(m_settings->value("schedulerFolderMigrated").toBool());
}

TEST_F(StoreSeedingTest, AVaultPathThatIsALinkIsLeftAlone)
{
    ASSERT_TRUE(QDir().mkpath(home() + "/elsewhere"));
    ASSERT_TRUE(QFile::link(home() + "/elsewhere", vaultDir()));
    startedStore();
    EXPECT_TRUE(QDir(home() + "/elsewhere").isEmpty());
}

} // namespace

namespace {

TEST_F(StoreSeedingTest, OnlyUntouchedStarterTasksAreCleared)
{
    struct Case {
        QByteArray todos;
        int removed;
        QByteArray after;
    };
    const QByteArray first = "- [ ] Welcome to Corvantis — try editing this list | project: Corvantis | effort: 5m";
    const QByteArray second = "- [ ] Open ~/scheduler/memory.md and set your projects + capacity | project: Corvantis | effort: 10m";
    const QList<Case> cases{
        {ScheduleStore::starterTodos().toUtf8(), 2, "# Todos\n\n"},
        {"# Todos\n\n- [ ] Welcome to Corvantis — try editing this list | project: Corvantis | effort: 15m\n" + second + "\n", 1,
         "# Todos\n\n- [ ] Welcome to Corvantis — try editing this list | project: Corvantis | effort: 15m\n"},
        {first + "   \n- [ ] mine\n", 1, "- [ ] mine\n"},
        {"  " + first + "\n", 0, "  " + first + "\n"},
    };
    for (const Case& c : cases) {
        put("todos.md", c.todos);
        ScheduleStore& store = makeStore();
        store.recompute();
        EXPECT_EQ(store.clearStarterPlaceholders(), c.removed) << c.todos.constData();
        EXPECT_EQ(get("todos.md"), c.after);
    }
}

} // namespace
