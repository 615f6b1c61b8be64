/*
 * Runs a small vault, given as three texts, through the whole planning chain and compares the
 * resulting day queue and week with exact values. The to-do lines are first re-armed for repeats,
 * then parsed, scheduled for the day and projected over the week, with memory and done log
 * supplying priorities, capacity and calibration. The texts and the expected numbers depend on
 * each other, so a changed effort or date moves many of them.
 */
#include "QtPrinters.h"
#include "planning/Scheduler.h"
#include "support/TestEnvironment.h"
#include "vault/DoneLog.h"
#include "vault/MemoryContext.h"
#include "vault/Repeat.h"
#include "vault/TodoParser.h"
#include "util/Text.h"

#include <gtest/gtest.h>

using namespace corvantis;

namespace {

const QString todosMd =
    "# Todos\n"
    "\n"
    "## This week\n"
    "- [ ] Fix checkout bug | project: Website | effort: 1h | deadline: 2025-03-06\n"
    "  Customer reports from Monday\n"
    "  * [ ] reproduce\n"
    "- [ ] File taxes | project: Taxes | effort: 30m | deadline: 2025-03-10 | priority: 1\n"
    "- [ ] Prune roses | project: Garden | effort: 20m | block: light\n"
    "- [ ] Inbox zero | effort: 10m | block: admin | repeat: weekdays\n"
    "- [ ] Write blog post | project: Website | effort: 2h\n"
    "- [ ] Plan trip | effort: 30m | defer: 2025-03-06\n"
    "- [ ] Read paper | effort: 45m | defer: 2025-03-12\n"
    "- [x] Water plants | effort: 15m | repeat: mon,thu\n"
    "- [x] Stretch | repeat: daily | defer: 2025-03-05 | spent: 10m\n"
    "- [?] Agent idea | by: claude\n";

// Capacity of 3h 30m is the 210 minutes the day is filled against. Garden has its own factor of
// 2.0, which is why 20 minutes of pruning count as 40.
const QString memoryMd =
    "# Memory\n"
    "\n"
    "## Projects\n"
    "- Website | priority: 1 | deadline: 2025-03-20\n"
    "- Garden | priority: 3\n"
    "- Taxes\n"
    "\n"
    "## Settings\n"
    "daily_capacity: 3h 30m\n"
    "deep_work: 8-12\n"
    "light: 12-16\n"
    "admin: 16-19\n"
    "\n"
    "## Calibration\n"
    "- garden: 2.0\n";

// Five tasks of 1h that each took 1h 30m give the factor 1.5, which also reaches tasks of other
// projects and of none.
QString doneMd()
{
    QString s = "# Done\n\n## 2025-03-04\n";
    for (int i = 0; i < 5; ++i)
        s += QString("- [x] Website task %1 | project: Website | effort: 1h | spent: 1h 30m | at: 1%1:00\n").arg(i);
    s += "\n## 2025-03-03\n- [x] Untimed | at: 09:00\n";
    return s;
}

struct Plan {
    DayQueue queue;
    WeekLoad week;
};

Plan planVault(const QDateTime& now)
{
    QStringList lines = Text::splitLines(todosMd);
    // An empty result means no line had to change. Stretch, done but repeating daily, is open
    // again only through this step, so it must come before parsing.
    if (auto rearmed = Repeat::reconcile(lines, now))
        lines = *rearmed;
    const MemoryContext ctx = MemoryContext::load(memoryMd, doneMd());
    const QList<TodoItem> open = TodoParser::parse(lines);
    Plan p;
    p.queue = Scheduler::schedule(open, ctx, now);
    // The week gets all items as well as the open ones: Water plants is ticked off, yet its next
    // turn has to appear in the week.
    p.week = Scheduler::projectWeek(open, p.queue.today, TodoParser::parseAll(lines), ctx, now, 0);
    return p;
}

QStringList rows(const QList<TodoItem>& items)
{
    QStringList out;
    for (const TodoItem& t : items)
        out.append(t.title + " :: " + t.rationale().value_or("-"));
    return out;
}

} // namespace

TEST(EndToEnd, PlansARealisticVault)
{
    // Wednesday morning.
    const Plan p = planVault(QDateTime(QDate(2025, 3, 5), QTime(8, 30)));
    const QString d = QString::fromUtf8(" \u2014 ");
    const QString s = QString::fromUtf8(" \u00B7 ");
    const QString x = QString::fromUtf8(" \u00D7 ");
    // Effective minutes add up to 90, 135, 175 and 190 of 210. The done log's factor applies
    // except for the garden.
    EXPECT_EQ(rows(p.queue.today), (QStringList{
        "Fix checkout bug :: today" + d + "fits 1h 30m/3h 30m" + s + "deadline Mar 6" + s + "P1 Website" + s
            + "1h 30m effective (1h" + x + "1.5)" + s + "deep block",
        "File taxes :: today" + d + "fits 2h 15m/3h 30m" + s + "deadline Mar 10" + s + "P1" + s
            + "45m effective (30m" + x + "1.5)" + s + "light block",
        "Prune roses :: today" + d + "fits 2h 55m/3h 30m" + s + "P3 Garden" + s + "40m effective (20m" + x + "2.0)"
            + s + "light block",
        "Inbox zero :: today" + d + "fits 3h 10m/3h 30m" + s + "15m effective (10m" + x + "1.5)" + s + "admin block",
    }));
    // Stretch has no effort and counts as 15 minutes, 22.5 after calibration and rounded to 23.
    // Added to 190 that makes 213, three over capacity.
    EXPECT_EQ(rows(p.queue.tomorrow), (QStringList{
        "Write blog post :: tomorrow" + d + "over today's capacity (3h 30m)" + s + "P1 Website" + s
            + "3h effective (2h" + x + "1.5)",
        "Stretch :: tomorrow" + d + "over today's capacity (3h 30m)" + s + "23m effective (15m" + x + "1.5)",
    }));
    EXPECT_EQ(rows(p.queue.backlog), (QStringList{
        "Plan trip :: backlog" + d + "deferred to Mar 6",
        "Read paper :: backlog" + d + "deferred to Mar 12",
    }));
    EXPECT_EQ(p.queue.today[0].notes, (QStringList{"Customer reports from Monday", "* [ ] reproduce"}));
    EXPECT_TRUE(p.queue.completedToday.isEmpty());

    QList<qint64> planned;
    QList<int> dues;
    for (const auto& day : p.week.days) {
        planned.append(day.plannedMinutes);
        dues.append(day.deadlines);
    }
    // Thursday takes the blog post and the inbox, 180 + 15 = 195. Plan trip (45) and Water plants
    // (23) no longer fit and move to Friday, giving 15 + 45 + 23 + 23 = 106. The weekend keeps
    // only the daily Stretch.
    EXPECT_EQ(planned, (QList<qint64>{190, 195, 106, 23, 23, 61, 38}));
    EXPECT_EQ(dues, (QList<int>{0, 1, 0, 0, 0, 1, 0}));
    EXPECT_EQ(p.week.days[1].titles, (QStringList{"Write blog post", "Inbox zero"}));
    EXPECT_EQ(p.week.days[2].titles, (QStringList{"Inbox zero", "Plan trip", "Water plants", "Stretch"}));
    EXPECT_EQ(p.week.days[5].titles, (QStringList{"Inbox zero", "Water plants", "Stretch"}));
    EXPECT_EQ(p.week.days[1].headline(), "Thu 6 Mar" + s + "3h 15m of 3h 30m" + s + "1 due");
}

TEST(EndToEnd, SamePlanUnderAnyZone)
{
    const Plan berlin = planVault(QDateTime(QDate(2025, 3, 5), QTime(8, 30)));
    for (const char* zone : {"Pacific/Auckland", "America/Los_Angeles", "UTC"}) {
        test::ScopedTimeZone tz(zone);
        // Built inside the scope, so that 08:30 is local time in the zone just set; the same wall
        // clock must give the same plan.
        const Plan other = planVault(QDateTime(QDate(2025, 3, 5), QTime(8, 30)));
        EXPECT_EQ(other.queue, berlin.queue) << zone;
        EXPECT_EQ(other.week, berlin.week) << zone;
    }
    // Planned once more after the zones are gone, to show that none of them left anything behind.
    EXPECT_EQ(planVault(QDateTime(QDate(2025, 3, 5), QTime(8, 30))).queue, berlin.queue);
}

TEST(EndToEnd, DoneLogOfTheVault)
{
    const auto days = DoneLogParser::newestFirst(DoneLogParser::parse(doneMd()));
    ASSERT_EQ(days.size(), 2);
    EXPECT_EQ(days[0].date, "2025-03-04");
    EXPECT_EQ(days[0].entries.size(), 5);
    // Spent time is read as minutes: 1h 30m is 90.
    EXPECT_EQ(days[0].entries[0].spentMinutes, 90);
}
