/*
 * Checks two pure calculations with fixed dates: which tasks a stale sweep offers, and how long a
 * run of closed days is. The sweep tests build tasks by hand, pass them with a threshold of 7 and
 * a fixed `now`, and compare titles, so both the choice and its order are pinned. The streak test
 * runs a table of day lists against a given today with weeks starting on Monday. Neither reads the
 * clock, so results do not depend on when they run.
 */
#include "planning/RitualStreak.h"
#include "planning/StaleSweep.h"

#include <gtest/gtest.h>

using namespace corvantis;

namespace {

TodoItem staleTask(QString title, qint64 carried)
{
    TodoItem t;
    t.title = std::move(title);
    t.setCarried(carried);
    return t;
}

QStringList sweepTitles(const QList<TodoItem>& items)
{
    QStringList out;
    for (const TodoItem& t : items)
        out << t.title;
    return out;
}

// An open day keeps `closed` unset: it is in the list but must not add to the streak.
DoneDay day(QString date, bool closed = true)
{
    DoneDay d;
    d.date = std::move(date);
    if (closed)
        d.closed = QStringLiteral("21:00");
    return d;
}

} // namespace

TEST(StaleSweep, PicksLongCarriedUnprotectedTasks)
{
    const QDateTime now(QDate(2026, 3, 20), QTime(9, 0));
    TodoItem marked = staleTask("marked", 3);
    marked.notes = {"Added from chat on Monday"};
    TodoItem markedWithEffort = marked;
    markedWithEffort.title = "marked with effort";
    markedWithEffort.effortSpecified = true;
    TodoItem markedTwice = marked;
    markedTwice.title = "marked twice";
    markedTwice.setCarried(2);
    TodoItem withDeadline = staleTask("deadline", 30);
    withDeadline.deadline = QDate(2026, 4, 1);
    TodoItem urgent = staleTask("priority one", 30);
    urgent.priority = 1;
    TodoItem low = staleTask("priority two", 7);
    low.priority = 2;
    TodoItem repeating = staleTask("repeat", 30);
    repeating.setRepeatRule(RepeatRule {});
    TodoItem done = staleTask("done", 30);
    done.isCompleted = true;
    // The two dates sit on either side of the limit: on 20 March, 7 March is 13 days back and
    // still protects the task, while 6 March is 14 days back and no longer does.
    TodoItem kept13 = staleTask("kept 13 days ago", 9);
    kept13.setKeptOn(QDate(2026, 3, 7));
    TodoItem kept14 = staleTask("kept 14 days ago", 9);
    kept14.setKeptOn(QDate(2026, 3, 6));
    TodoItem keptLater = staleTask("kept later", 9);
    keptLater.setKeptOn(QDate(2026, 3, 25));

    const QList<TodoItem> picked = StaleSweep::candidates(
        {staleTask("six", 6), staleTask("seven", 7), marked, markedWithEffort, markedTwice, withDeadline, urgent, low, repeating,
         done, kept13, kept14, keptLater},
        7, now);
    // Highest carried count first, so 9, 7, 7, 3; the two sevens keep their input order. "marked"
    // gets in at 3, below the threshold of 7, because of its note, but the same note fails at 2 or
    // once an effort is specified.
    EXPECT_EQ(sweepTitles(picked), (QStringList {"kept 14 days ago", "seven", "priority two", "marked"}));

    QList<TodoItem> many;
    for (int i = 0; i < 8; ++i)
        many << staleTask(QString::number(i), 7 + i % 3);
    // Carried counts run 7, 8, 9, 7, 8, 9, 7, 8. All eight qualify, yet five come back: both
    // nines, then the three eights, each group in input order.
    EXPECT_EQ(sweepTitles(StaleSweep::candidates(many, 7, now)), (QStringList {"2", "5", "1", "4", "7"}));
    EXPECT_TRUE(StaleSweep::candidates({}, 7, now).isEmpty());
}

TEST(RitualStreak, CountsClosedDaysForgivingSingleMisses)
{
    // 2026-03-02 is a Monday.
    struct Case {
        QList<DoneDay> days;
        QDate today;
        int streak;
    };
    const Case cases[] = {
        {{}, QDate(2026, 3, 6), 0},
        {{day("2026-03-06", false)}, QDate(2026, 3, 6), 0},
        {{day("2026-03-06")}, QDate(2026, 3, 6), 1},
        {{day("2026-03-05"), day("2026-03-04")}, QDate(2026, 3, 6), 2},
        // Thursday missed, forgiven, not counted.
        {{day("2026-03-02"), day("2026-03-03"), day("2026-03-04"), day("2026-03-06")}, QDate(2026, 3, 6), 4},
        // Two missed days in a row end it.
        {{day("2026-03-02"), day("2026-03-05")}, QDate(2026, 3, 5), 1},
        // Two single misses in one week: the second (earlier) one stops the count.
        {{day("2026-03-02"), day("2026-03-04"), day("2026-03-06"), day("2026-03-07")}, QDate(2026, 3, 7), 3},
        // Single misses in different weeks are each forgiven.
        {{day("2026-02-26"), day("2026-02-28"), day("2026-03-01"), day("2026-03-02"), day("2026-03-04")}, QDate(2026, 3, 4), 5},
        // Today open and yesterday missed: yesterday is forgiven.
        {{day("2026-03-04"), day("2026-03-03")}, QDate(2026, 3, 6), 2},
        // Unreadable headings never count; duplicates count once.
        {{day("March 5"), day("2026-03-06"), day("2026-03-06")}, QDate(2026, 3, 6), 1},
    };
    // The lists come in both oldest-first and newest-first order, so the count must not rely on
    // how the days are sorted.
    for (const Case& c : cases)
        EXPECT_EQ(RitualStreak::compute(c.days, c.today, Qt::Monday), c.streak) << c.today.toString().toStdString();
}
