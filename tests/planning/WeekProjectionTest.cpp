/*
 * Checks how a list of tasks is spread over the seven days from a fixed Monday morning. Tasks are
 * written as vault lines, parsed, and handed to the scheduler's week projection with a daily
 * capacity; the tests then read back titles, planned minutes and deadline counts for each day.
 * Most cases fill days to their capacity first, because the rules under test show only when there
 * is no room. The last tests cover the load's own arithmetic and text, and repeat rules with a
 * step of zero.
 */
#include "QtPrinters.h"
#include "planning/Scheduler.h"
#include "vault/TodoParser.h"

#include <gtest/gtest.h>

using namespace corvantis;

namespace {

// Monday 2025-01-06 09:00; day 6 is Sunday 2025-01-12.
const QDateTime monday(QDate(2025, 1, 6), QTime(9, 0));

MemoryContext capacity(qint64 minutes)
{
    MemoryContext c;
    c.dailyCapacityMinutes = minutes;
    return c;
}

QList<qint64> planned(const WeekLoad& w)
{
    QList<qint64> out;
    for (const auto& d : w.days)
        out.append(d.plannedMinutes);
    return out;
}

QList<int> dues(const WeekLoad& w)
{
    QList<int> out;
    for (const auto& d : w.days)
        out.append(d.deadlines);
    return out;
}

// Gives the first day that holds the title, or -1 when the week has no place for it; a repeating
// task may also be on later days.
int dayOf(const WeekLoad& w, const QString& title)
{
    for (int i = 0; i < w.days.size(); ++i)
        if (w.days[i].titles.contains(title))
            return i;
    return -1;
}

// Capacity defaults to 240 minutes, so a 4h task fills a day exactly. `done` is the minutes
// already worked today, and `armedLines` are repeating tasks already ticked off and waiting for
// their next date.
WeekLoad project(const QStringList& lines, qint64 cap = 240, qint64 done = 0, const QStringList& armedLines = {})
{
    return Scheduler::projectWeek(TodoParser::parse(lines), std::nullopt, TodoParser::parseAll(armedLines),
                                  capacity(cap), monday, done);
}

} // namespace

TEST(WeekProjection, DayZeroAndNames)
{
    const WeekLoad w = project({"- [ ] A | effort: 2h"}, 240, 60);
    ASSERT_EQ(w.days.size(), 7);
    // Work already done counts towards today: 60 minutes done plus 120 for A gives 180, the "3h of
    // 4h" in the headline.
    EXPECT_EQ(w.days[0].plannedMinutes, 180);
    EXPECT_TRUE(w.days[0].isToday);
    EXPECT_FALSE(w.days[1].isToday);
    EXPECT_EQ(w.days[0].name, "MON");
    EXPECT_EQ(w.days[6].name, "SUN");
    EXPECT_EQ(w.days[6].date, QDate(2025, 1, 12));
    EXPECT_EQ(w.days[0].headline(), "Mon 6 Jan \u00B7 3h of 4h");
    EXPECT_EQ(w.days[1].headline(), "Tue 7 Jan \u00B7 nothing planned");
}

TEST(WeekProjection, DeferralsAndDeadlines)
{
    // Today is full with Fill; the rest packs from day 1.
    WeekLoad w = project({"- [ ] Fill | effort: 4h", "- [ ] Later | effort: 1h | defer: 2025-01-09"});
    // 9 January is three days after Monday the 6th, and a deferred task is not placed before its
    // date even though days 1 and 2 are empty.
    EXPECT_EQ(dayOf(w, "Later"), 3);

    // Fill is due earliest, so it takes today whatever else is due.
    QStringList full{"- [ ] Fill | effort: 4h | deadline: 2025-01-01"};
    // Fills days 1 to 6 with one 4h task each, deferred to and due on that same day. The second
    // argument is padded to two digits, so 7 becomes 2025-01-07.
    for (int d = 7; d <= 12; ++d)
        full.append(QString("- [ ] Busy%1 | effort: 4h | defer: 2025-01-%2 | deadline: 2025-01-%2").arg(d).arg(d, 2, 10, QChar('0')));
    w = project(full + QStringList{"- [ ] Later | effort: 1h | defer: 2025-01-09"});
    // Days 3 to 6 are full and Later has no deadline, so it is left out of the week rather than
    // pushed over capacity.
    EXPECT_EQ(dayOf(w, "Later"), -1);

    w = project(full + QStringList{"- [ ] DueTwo | effort: 1h | deadline: 2025-01-08"});
    EXPECT_EQ(dayOf(w, "DueTwo"), 2);
    // A deadline inside the week beats capacity: DueTwo lands on its due day though Busy8 already
    // fills it, 240 + 60 = 300. Both are due that day, hence "2 due".
    EXPECT_EQ(w.days[2].plannedMinutes, 300);
    EXPECT_EQ(w.days[2].headline(), "Wed 8 Jan \u00B7 5h of 4h \u00B7 2 due");

    w = project(full + QStringList{"- [ ] DueNine | effort: 1h | deadline: 2025-01-15"});
    EXPECT_EQ(dayOf(w, "DueNine"), -1);
    // DueNine is due after the last day shown, so it is neither forced in nor counted. Day 0 has
    // its one from Fill, whose past deadline counts as today's; days 1 to 6 have one from each
    // Busy task.
    EXPECT_EQ(dues(w), (QList<int>{1, 1, 1, 1, 1, 1, 1}));

    w = project(full + QStringList{"- [ ] DueSix | effort: 1h | deadline: 2025-01-12"});
    EXPECT_EQ(dayOf(w, "DueSix"), 6);

    // Overdue and not on today's plan (today is full): day 1, counted on day 0.
    w = project({"- [ ] Fill | effort: 4h | deadline: 2025-01-01", "- [ ] Overdue | effort: 1h | deadline: 2025-01-02"}, 240);
    EXPECT_EQ(dayOf(w, "Overdue"), 1);
    EXPECT_EQ(w.days[0].deadlines, 2);
}

TEST(WeekProjection, RepeatingTasks)
{
    WeekLoad w = project({"- [ ] Water | effort: 30m | repeat: daily"});
    for (int d = 0; d < 7; ++d)
        EXPECT_TRUE(w.days[d].titles.contains("Water")) << d;

    QStringList lines{"- [ ] Block | effort: 4h | defer: 2025-01-09", "- [ ] Water | effort: 30m | repeat: daily"};
    w = project(lines);
    // Block takes all 240 minutes of Thursday, so that day's Water is dropped, not moved: Friday
    // still holds a single Water of 30 minutes.
    EXPECT_EQ(w.days[3].titles, QStringList{"Block"});
    EXPECT_EQ(w.days[4].titles, QStringList{"Water"});
    EXPECT_EQ(planned(w), (QList<qint64>{30, 30, 30, 240, 30, 30, 30}));

    // Done and armed to Thursday: shown from Thursday on.
    w = project({}, 240, 0, {"- [x] Review | effort: 1h | repeat: weekly | defer: 2025-01-09"});
    EXPECT_EQ(dayOf(w, "Review"), 3);
    w = project({}, 240, 0, {"- [x] Gym | effort: 1h | repeat: mon,thu | defer: 2025-01-07"});
    // The armed date is itself an occurrence: 7 January is a Tuesday, outside the mon,thu rule,
    // yet Gym shows there first and only then follows the rule to Thursday.
    EXPECT_EQ(w.days[1].titles, QStringList{"Gym"});
    EXPECT_EQ(w.days[3].titles, QStringList{"Gym"});
    EXPECT_EQ(planned(w), (QList<qint64>{0, 60, 0, 60, 0, 0, 0}));
}

TEST(WeekProjection, TiesKeepTheirRank)
{
    // Two tasks of 3h cannot share a 4h day, so they go to days 1 and 2. Their identical text
    // means nothing may tell them apart, or merge them, by title.
    const WeekLoad w = project({"- [ ] Fill | effort: 4h", "- [ ] Same | effort: 3h", "- [ ] Same | effort: 3h"});
    EXPECT_EQ(w.days[1].titles, QStringList{"Same"});
    EXPECT_EQ(w.days[2].titles, QStringList{"Same"});
}

TEST(WeekProjection, PercentAndSummary)
{
    EXPECT_EQ(WeekLoad::percent(300, 240), 125);
    // With zero capacity there is nothing to divide by, so the result is the ceiling of 999.
    EXPECT_EQ(WeekLoad::percent(10, 0), 999);
    EXPECT_EQ(WeekLoad::percent(1, 3), 33);
    // Half a percent must not show as 0, while 33.3 above still gives 33.
    EXPECT_EQ(WeekLoad::percent(1, 200), 1);
    // Multiplying this value by 100 would overflow a qint64, so the ceiling has to hold for huge
    // inputs as well.
    EXPECT_EQ(WeekLoad::percent(std::numeric_limits<qint64>::max(), 1), 999);

    WeekLoad::Day d;
    d.date = QDate(2025, 1, 9);
    d.capacityMinutes = 240;
    d.deadlines = 1;
    // A day with no minutes but a deadline gets the full headline; "nothing planned" is for days
    // that have neither.
    EXPECT_EQ(d.headline(), "Thu 9 Jan \u00B7 0m of 4h \u00B7 1 due");
    for (int i = 0; i < 10; ++i)
        d.titles.append(QString("T%1").arg(i));
    d.plannedMinutes = 45;
    d.deadlines = 2;
    // The list stops after eight titles, so ten give T0 to T7 and a count of the other two.
    EXPECT_EQ(d.summary(), "Thu 9 Jan \u00B7 45m of 4h \u00B7 2 due\nT0\nT1\nT2\nT3\nT4\nT5\nT6\nT7\nand 2 more");
}

TEST(WeekProjection, RepeatingTasksNeverRepeatWithinADay)
{
    // A step of zero days (only code can build one) must not place the same day forever.
    QList<TodoItem> todos = TodoParser::parse({"- [ ] Stuck | effort: 10m", "- [ ] Other | effort: 10m | defer: 2025-01-08"});
    // The rule is set on the parsed task directly. With a step of 0 the next date equals the
    // current one, so a loop that walks from date to date would never leave the day.
    todos[0].setRepeatRule(RepeatRule{RepeatRule::Kind::everyDays, 0, {}});
    QList<TodoItem> armed = TodoParser::parseAll({"- [x] Armed | effort: 10m | defer: 2025-01-08"});
    armed[0].setRepeatRule(RepeatRule{RepeatRule::Kind::everyDays, 0, {}});
    const WeekLoad w = Scheduler::projectWeek(todos, std::nullopt, armed, capacity(240), monday, 0);
    for (const auto& day : w.days) {
        EXPECT_LE(day.titles.count("Stuck"), 1);
        EXPECT_LE(day.titles.count("Armed"), 1);
    }
    EXPECT_EQ(w.days[0].titles, QStringList{"Stuck"});
    EXPECT_EQ(w.days[2].titles.count("Other"), 1);
}
