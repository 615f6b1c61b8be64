/*
 * Checks the readouts that weigh today's plan against the working day and the capacity, along with
 * the finish time, the week, today's log and the streak. The first tests write vault documents,
 * set the clock and let a store read them; the last one hands DayReadouts a day built in memory,
 * with no store. The results depend on the time of day, so the clock is set before the reading.
 */
#include "OpsFixture.h"

#include <QFile>

using namespace corvantis;
using namespace corvantis::test;

namespace {

class DayReadoutsTest : public OpsFixture {
protected:
    ScheduleStore& storeAt(QTime time)
    {
        m_clock.set(QDateTime(QDate(2026, 3, 10), time));
        return readStore();
    }
};

TEST_F(DayReadoutsTest, CautionAndFitWeighPlanAgainstTheRestOfTheDay)
{
    struct Case {
        QTime at;
        QByteArray todos;
        bool caution;
        ScheduleStore::DayFit fit;
    };
    // The fit holds the minutes of the day, the capacity and whether they fit. No capacity is set
    // here, and 240 minutes apply. From 21:00, 60 minutes end at 22:00 and fit, 61 end at 22:01
    // and don't. At 22:30 the fit is false even with nothing planned, yet there is no caution.
    const Case cases[] = {
        // Nothing planned: no caution, the fit still reports the day.
        {QTime(9, 30), "", false, {0, 240, true}},
        {QTime(22, 30), "", false, {0, 240, false}},
        // Ends exactly at the end of the working day (22:00): not late.
        {QTime(21, 0), "- [ ] last hour | effort: 1h", false, {60, 240, true}},
        {QTime(21, 0), "- [ ] too long | effort: 61m", true, {61, 240, false}},
    };
    for (const Case& c : cases) {
        put("todos.md", c.todos);
        ScheduleStore& store = storeAt(c.at);
        EXPECT_EQ(store.cautionActive(), c.caution) << c.todos.toStdString();
        EXPECT_EQ(store.dayFit(), c.fit) << c.todos.toStdString();
    }
}

TEST_F(DayReadoutsTest, MinutesDoneCountAgainstTheCapacity)
{
    // The capacity becomes 60 minutes. The 45 done and the 20 open make 65, which is over it
    // though the day has hours left; the finished task stands in both files and counts once. The
    // finish goes by open work alone: 09:30 plus 20 minutes is 09:50.
    put("memory.md", "# Memory\n\n## Settings\ndaily_capacity: 1h\n");
    put("todos.md", "- [x] morning | effort: 45m\n- [ ] next | effort: 20m");
    put("done.md", "## 2026-03-10\n- [x] morning | effort: 45m | at: 09:00\n");
    ScheduleStore& store = storeAt(QTime(9, 30));
    EXPECT_TRUE(store.cautionActive());
    EXPECT_EQ(store.dayFit(), (ScheduleStore::DayFit{65, 60, false}));
    const Commitments::Flow flow = store.todayFlow();
    EXPECT_EQ(flow.finish, QDateTime(QDate(2026, 3, 10), QTime(9, 50)));
    EXPECT_EQ(store.weekLoad().days.size(), 7);
    EXPECT_TRUE(store.weekLoad().days.first().isToday);
    ASSERT_TRUE(store.todayDoneDay());
    EXPECT_EQ(store.todayDoneDay()->entries.size(), 1);
}

TEST_F(DayReadoutsTest, StreakNoteAndSweep)
{
    // Both tasks were carried 9 times, but the one in today's plan must not be offered for the
    // sweep.
    put("todos.md", "- [ ] today's | effort: 15m | carried: 9\n- [ ] later one | defer: 2026-03-20 | carried: 9 | added: 2026-01-01");
    // Yesterday was closed, so closing today as well makes a streak of 2.
    put("done.md", "## 2026-03-09\n> closed 18:00 | shipped: 1 | diverted: 0 | scrapped: 0\n");
    ScheduleStore& store = storeAt(QTime(9, 30));
    EXPECT_EQ(store.streakAfterClosing(), 2);
    EXPECT_EQ(store.todayDoneDay(), std::nullopt);
    for (const TodoItem& t : store.staleCandidates())
        EXPECT_NE(t.title, "today's");

    QFile::remove(vault("todos.md"));
    store.recompute();
    ASSERT_TRUE(store.errorMessage());
    EXPECT_EQ(store.dayNote(), std::nullopt);
}

} // namespace

namespace {

// The readouts are a function of the store's state alone: a hand-made day reads the same.
TEST(DayReadoutsOfAStateTest, ReadingsComeFromTheStateAlone)
{
    FixedClock clock{QDateTime(QDate(2026, 3, 10), QTime(20, 0))};
    Clock::setCurrent(&clock);
    auto task = [](const QString& title, qint64 minutes) {
        TodoItem t;
        t.title = title;
        t.effortMinutes = minutes;
        return t;
    };
    // 200 and 50 minutes done plus 1 planned make 251 against 240. At 20:00 that one minute would
    // still end within the working day, so the caution comes from the capacity.
    DayQueue queue;
    queue.completedToday = {task("long morning", 200), task("call", 50)};
    queue.today = {task("one more", 1)};
    const QList<TodoItem> none;
    const MemoryContext context;
    QList<DoneDay> log;
    DoneDay yesterday;
    yesterday.id = yesterday.date = "2026-03-09";
    yesterday.closed = "18:00";
    log.append(yesterday);
    const std::optional<QString> noError;
    const DayReadouts::Day day{queue, none, none, context, log, noError, nullptr, clock.now()};

    // Done past the capacity: the one planned minute is over what the day can hold.
    EXPECT_TRUE(DayReadouts::cautionActive(day));
    EXPECT_EQ(DayReadouts::dayFit(day), (DayReadouts::DayFit{251, 240, false}));
    EXPECT_EQ(DayReadouts::todayDoneDay(day), std::nullopt);
    EXPECT_EQ(DayReadouts::streakAfterClosing(day), 2);
    // The clock lives on this function's stack, so the pointer handed to Clock must be cleared
    // before it goes away.
    Clock::setCurrent(nullptr);
}

} // namespace
