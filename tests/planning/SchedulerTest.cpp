#include "planning/Scheduler.h"

#include "planning/PlanningOrder.h"

#include "records/CalibrationSummary.h"

#include "QtPrinters.h"
#include "support/TestEnvironment.h"
#include "vault/TodoParser.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <algorithm>
#include <numeric>

using namespace corvantis;

namespace {

// Tuesday 2025-03-04 10:00 in the pinned zone; tomorrow is 2025-03-05.
const QDateTime now(QDate(2025, 3, 4), QTime(10, 0));

QList<TodoItem> tasks(const QStringList& lines)
{
    return TodoParser::parse(lines);
}

// Leaves projects and calibration at their defaults, so efforts count as written unless a test
// adds more.
MemoryContext capacity(qint64 minutes)
{
    MemoryContext c;
    c.dailyCapacityMinutes = minutes;
    return c;
}

QStringList titles(const QList<TodoItem>& items)
{
    QStringList out;
    for (const TodoItem& t : items)
        out.append(t.title);
    return out;
}

QStringList rationales(const QList<TodoItem>& items)
{
    QStringList out;
    for (const TodoItem& t : items)
        out.append(t.rationale().value_or("<none>"));
    return out;
}

} // namespace

TEST(Scheduler, PacksTodayThenTomorrowThenBacklog)
{
    // A and B fill the 240 minutes. C is over today's room and moves to tomorrow; D needs 300,
    // more than either day holds; E needs nothing and still joins a full today.
    const auto q = Scheduler::schedule(tasks({"- [ ] A | effort: 2h", "- [ ] B | effort: 2h", "- [ ] C | effort: 30m",
                                              "- [ ] D | effort: 5h", "- [ ] E | effort: 0m"}),
                                       capacity(240), now);
    EXPECT_EQ(titles(q.today), (QStringList{"A", "B", "E"}));
    // The first figure is the running total with the task included: 2h after A, 4h after B, and
    // still 4h after E.
    EXPECT_EQ(rationales(q.today), (QStringList{
        "today \u2014 fits 2h/4h \u00B7 deep block",
        "today \u2014 fits 4h/4h \u00B7 deep block",
        "today \u2014 fits 4h/4h \u00B7 light block",
    }));
    EXPECT_EQ(rationales(q.tomorrow), QStringList{"tomorrow \u2014 over today's capacity (4h)"});
    EXPECT_EQ(rationales(q.backlog), QStringList{"backlog \u2014 beyond today and tomorrow's capacity"});
    EXPECT_TRUE(q.completedToday.isEmpty());
    EXPECT_EQ(q.tomorrow.value(0).assignedBlock, std::nullopt);

    // A task that does not fit does not stop the ones after it: after A's 200 minutes B would make
    // 260, but C makes exactly 240.
    const auto firstFit = Scheduler::schedule(
        tasks({"- [ ] A | effort: 200m", "- [ ] B | effort: 1h", "- [ ] C | effort: 40m"}), capacity(240), now);
    EXPECT_EQ(titles(firstFit.today), (QStringList{"A", "C"}));
    EXPECT_EQ(titles(firstFit.tomorrow), QStringList{"B"});
}

TEST(Scheduler, Deferrals)
{
    // Full takes all of tomorrow's 240 minutes, so Tomorrow and Small go to the backlog although
    // their day is tomorrow. A deferral to today or earlier no longer holds a task back.
    const auto q = Scheduler::schedule(tasks({
        "- [ ] Full | effort: 4h | defer: 2025-03-05",
        "- [ ] Tomorrow | effort: 30m | defer: 2025-03-05",
        "- [ ] Later | effort: 5m | defer: 2025-03-09",
        "- [ ] Today | effort: 5m | defer: 2025-03-04",
        "- [ ] Past | effort: 5m | defer: 2025-02-01",
        "- [ ] Small | effort: 5m | defer: 2025-03-05",
    }), capacity(240), now);
    EXPECT_EQ(titles(q.today), (QStringList{"Today", "Past"}));
    EXPECT_EQ(titles(q.tomorrow), QStringList{"Full"});
    EXPECT_EQ(q.tomorrow[0].rationale(), QString("tomorrow \u2014 deferred"));
    EXPECT_EQ(titles(q.backlog), (QStringList{"Tomorrow", "Later", "Small"}));
    // Tasks deferred to tomorrow that found no room keep their date as the reason, not the lack of
    // capacity.
    EXPECT_EQ(rationales(q.backlog), (QStringList{"backlog \u2014 deferred to Mar 5", "backlog \u2014 deferred to Mar 9",
                                                  "backlog \u2014 deferred to Mar 5"}));
}

// A day closed out takes nothing more, not even a task of no effort or one due today: the
// tasks share tomorrow's room in planning order and the rest goes to the backlog.
TEST(Scheduler, AClosedTodayTakesNothing)
{
    const QList<TodoItem> open = tasks({
        "- [ ] Due | effort: 1h | deadline: 2025-03-04",
        "- [ ] Nothing | effort: 0m",
        "- [ ] Deferred | effort: 2h | defer: 2025-03-05",
        "- [ ] Big | effort: 2h",
        "- [ ] Small | effort: 30m | defer: 2025-03-04",
    });
    // Tomorrow fills as 60 for Due, 0 for Nothing and 120 for Deferred, 180 in all. Big would make
    // 300 and is passed over; Small makes 210.
    const auto q = Scheduler::schedule(open, capacity(240), now, Scheduler::Today::closed);
    EXPECT_EQ(titles(q.today), QStringList{});
    EXPECT_EQ(titles(q.tomorrow), (QStringList{"Due", "Nothing", "Deferred", "Small"}));
    // Only tasks that could have gone into today give its closing as the reason. Deferred was
    // waiting for tomorrow anyway.
    EXPECT_EQ(rationales(q.tomorrow), (QStringList{
        "tomorrow \u2014 today is closed \u00B7 deadline Mar 4",
        "tomorrow \u2014 today is closed",
        "tomorrow \u2014 deferred",
        "tomorrow \u2014 today is closed",
    }));
    EXPECT_EQ(rationales(q.backlog), QStringList{"backlog \u2014 beyond today and tomorrow's capacity"});
    // With today open, the same list leaves Deferred out. Big precedes Nothing because the day
    // lists deep work before light.
    EXPECT_EQ(titles(Scheduler::schedule(open, capacity(240), now, Scheduler::Today::open).today),
              (QStringList{"Due", "Big", "Nothing", "Small"}));
}

TEST(Scheduler, PlanningOrderAndBlocks)
{
    MemoryContext ctx = capacity(600);
    // Home lends its priority to tasks that have none of their own. The name must match exactly,
    // so "home" gets nothing from it.
    ctx.projects = {{"Home", 2, std::nullopt}, {"Idle", ProjectInfo::noPriority, std::nullopt}};
    const auto q = Scheduler::schedule(tasks({
        "- [ ] NoPrio | effort: 10m | deadline: 2025-03-06",
        "- [ ] CaseMismatch | effort: 10m | project: home | deadline: 2025-03-06",
        "- [ ] ProjectP2 | effort: 10m | project: Home | deadline: 2025-03-06",
        "- [ ] OwnP1 | effort: 10m | priority: 1 | deadline: 2025-03-06",
        "- [ ] Admin first due | effort: 10m | block: admin | deadline: 2025-03-05",
        "- [ ] Fiftynine | effort: 59m",
        "- [ ] Sixty | effort: 60m",
    }), ctx, now);
    // Tasks are packed by deadline, then priority, and the chosen ones are then grouped as deep,
    // light and admin. So Sixty stands first although it was packed last, and the admin task
    // stands last although it was packed first. 60 minutes make a deep block and 59 a light one.
    EXPECT_EQ(titles(q.today), (QStringList{"Sixty", "OwnP1", "ProjectP2", "NoPrio", "CaseMismatch", "Fiftynine",
                                            "Admin first due"}));
    EXPECT_EQ(q.today.last().assignedBlock, BlockClass::admin);
    // A priority taken from the project is written with the project's name, while a task's own is
    // written alone. The 30 minutes are the admin task, OwnP1 and this one.
    EXPECT_EQ(q.today[2].rationale(), QString("today \u2014 fits 30m/10h \u00B7 deadline Mar 6 \u00B7 P2 Home \u00B7 light block"));
    EXPECT_EQ(q.today[1].rationale(), QString("today \u2014 fits 20m/10h \u00B7 deadline Mar 6 \u00B7 P1 \u00B7 light block"));
    // As the last one packed, Sixty shows the whole total: five tasks of 10 minutes, then 59 and
    // 60, make 169.
    EXPECT_EQ(q.today[0].rationale(), QString("today \u2014 fits 2h 49m/10h \u00B7 deep block"));

    TodoItem a = tasks({"- [ ] A | effort: 5m"})[0];
    // The copy differs from its source only in its file, so the comparison comes down to that: a
    // task with no file goes first.
    TodoItem b = a;
    b.setFile("work/todos.md");
    EXPECT_TRUE(Scheduler::lessThan(a, b, ctx));
    EXPECT_FALSE(Scheduler::lessThan(b, a, ctx));
    TodoItem emptyFile = a; // an empty file name orders as no file
    emptyFile.setFile(QStringLiteral(""));
    EXPECT_FALSE(Scheduler::lessThan(a, emptyFile, ctx));
    EXPECT_FALSE(Scheduler::lessThan(emptyFile, a, ctx));
    EXPECT_TRUE(Scheduler::lessThan(emptyFile, b, ctx));
    EXPECT_EQ(Scheduler::effectivePriority(tasks({"- [ ] A | project: Home"})[0], ctx), 2);
}

TEST(Scheduler, CalibratedEffortsAndFullRationale)
{
    MemoryContext ctx = capacity(240);
    // Unlike project priorities, the calibration keys match whatever the case: "Web" and "web"
    // both find 1.5.
    ctx.calibration = {{"web", 1.5}, {"odd", 1.04}};
    const auto q = Scheduler::schedule(tasks({
        "- [ ] Ship | effort: 1h | priority: 1 | deadline: 2025-03-05 | project: Web",
        "- [ ] Forty | effort: 40m | project: web",
        "- [ ] Tiny | effort: 15m | project: Odd",
    }), ctx, now);
    // Calibrated minutes are used for both the room and the block. Forty becomes 40 × 1.5 = 60 and
    // so a deep block. Tiny becomes 15 × 1.04 = 15.6, rounded to 16, which brings the total to 90
    // + 60 + 16 = 166 minutes.
    EXPECT_EQ(rationales(q.today), (QStringList{
        "today \u2014 fits 1h 30m/4h \u00B7 deadline Mar 5 \u00B7 P1 \u00B7 1h 30m effective (1h \u00D7 1.5) \u00B7 deep block",
        "today \u2014 fits 2h 30m/4h \u00B7 1h effective (40m \u00D7 1.5) \u00B7 deep block",
        "today \u2014 fits 2h 46m/4h \u00B7 16m effective (15m \u00D7 1.0) \u00B7 light block",
    }));
}

// The rationale writes the multiplier as every calibration readout does: rounded from its
// exact binary value like printf, so a tie such as 1.25 goes to the even digit.
TEST(Scheduler, TheMultiplierIsWrittenAsTheCalibrationReadoutsWriteIt)
{
    const struct {
        double multiplier;
        const char* written;
    } cases[] = {{1.25, "1.2"}, {2.25, "2.2"}, {0.75, "0.8"}, {1.35, "1.4"}};
    // 1.35 is not a true tie: its nearest binary value lies slightly above it, so it rounds up to
    // 1.4.
    for (const auto& c : cases) {
        MemoryContext ctx = capacity(600);
        ctx.calibration = {{"p", c.multiplier}};
        const auto q = Scheduler::schedule(tasks({"- [ ] T | effort: 40m | project: p"}), ctx, now);
        // Must stop the test on failure, since the next line reads the first task.
        ASSERT_EQ(q.today.size(), 1);
        EXPECT_TRUE(q.today[0].rationale()->contains(QString::fromUtf8(" \u00D7 ") + c.written + ')'))
            << c.multiplier << ": " << q.today[0].rationale()->toStdString();
        EXPECT_EQ(Calibration::formatMultiplier(c.multiplier), QString::fromUtf8(c.written) + QChar(0x00D7));
    }
}

TEST(Scheduler, AbsurdEffortsNeverOverflow)
{
    MemoryContext ctx = capacity(240);
    ctx.calibration = {{"big", 3.0}};
    // Max comes to 9223372036854775800 minutes, 7 below the largest 64-bit value, so adding it
    // carelessly to a running total would wrap to a negative number and seem to fit. Small shows
    // that packing goes on normally after such tasks.
    const auto q = Scheduler::schedule(tasks({
        "- [ ] Huge | effort: 9999999999999999m | project: Big",
        "- [ ] Max | effort: 153722867280912930h",
        "- [ ] Small | effort: 30m",
    }), ctx, now);
    EXPECT_EQ(titles(q.today), QStringList{"Small"});
    EXPECT_EQ(titles(q.backlog), (QStringList{"Huge", "Max"}));
}

TEST(Scheduler, SamePlanUnderAnotherZone)
{
    const QStringList lines{"- [ ] A | effort: 1h | deadline: 2025-03-05", "- [ ] B | effort: 3h | defer: 2025-03-05"};
    const DayQueue berlin = Scheduler::schedule(tasks(lines), capacity(240), now);
    test::ScopedTimeZone zone("America/New_York");
    // The time is built again after the zone changes, so that it means 10:00 in New York; the
    // shared one was made under the earlier zone.
    const DayQueue newYork = Scheduler::schedule(tasks(lines), capacity(240), QDateTime(QDate(2025, 3, 4), QTime(10, 0)));
    EXPECT_EQ(rationales(newYork.today), rationales(berlin.today));
    EXPECT_EQ(rationales(newYork.tomorrow), rationales(berlin.tomorrow));
}

// The planning order is the stable sort of the tasks by their keys, however the tasks share
// deadlines and priorities, whatever order they come in, and with files named alike written
// two ways (composed and decomposed) or repeated lines.
TEST(Scheduler, PlanningOrderIsTheStableSortOfTheKeys)
{
    MemoryContext ctx;
    ctx.projects = {{"Home", 2, std::nullopt}, {"Work", 1, std::nullopt}};
    // The empty name orders as no file, so it ties with the missing one and the comparison must go
    // on to the line.
    const QList<std::optional<QString>> files{std::nullopt, QString(), QStringLiteral("b.md"), QStringLiteral("a.md"),
                                              QStringLiteral("caf\u00E9.md"), QStringLiteral("cafe\u0301.md")};
    // "Home" twice, in texts of their own, and "home", which is another project.
    const QList<std::optional<QString>> projects{std::nullopt, QStringLiteral("Home"), QStringLiteral("Work"),
                                                 QString(QStringLiteral("Ho")) + QStringLiteral("me"),
                                                 QStringLiteral("home")};
    struct Case {
        const char* name;
        int tasks;
        int deadlines; // distinct deadlines besides none
        bool withFiles;
        bool shuffled;
        bool repeatedLines;
    };
    const Case cases[] = {
        {"few deadlines, file order", 400, 3, false, false, false},
        {"few deadlines, files", 400, 3, true, false, false},
        {"few deadlines, shuffled", 400, 4, true, true, false},
        {"lines repeated", 300, 2, true, true, true},
        {"every deadline its own", 400, 400, true, true, false},
        {"one task", 1, 1, true, false, false},
        {"none", 0, 1, false, false, false},
    };
    // A fixed seed gives the same lists on every run, so a failure can be repeated.
    QRandomGenerator random(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<TodoItem> list;
        for (int i = 0; i < c.tasks; ++i) {
            TodoItem t;
            t.title = QString::number(i);
            t.lineIndex = c.repeatedLines ? i / 3 : i;
            // The draw runs from 0 up to the number of deadlines, and 0 means none. With 3
            // deadlines about a quarter of the tasks have none.
            const int d = random.bounded(c.deadlines + 1);
            if (d > 0)
                t.deadline = QDate(2025, 1, 1).addDays(d);
            if (random.bounded(4) == 0)
                t.priority = random.bounded(3);
            t.project = projects[random.bounded(int(projects.size()))];
            if (c.withFiles)
                t.setFile(files[random.bounded(int(files.size()))]);
            list.append(t);
        }
        // Without the shuffle the lines rise with the list; with it, the incoming order says
        // nothing about the result.
        if (c.shuffled)
            std::shuffle(list.begin(), list.end(), random);
        // Holds positions in the list, not tasks. The round brackets matter: braces would make a
        // list of one element holding the size.
        QList<qsizetype> expected(list.size());
        std::iota(expected.begin(), expected.end(), 0);
        // The reference result: positions start in list order and are sorted by the public
        // comparison, so equal tasks stay as they came.
        std::stable_sort(expected.begin(), expected.end(),
                         [&](qsizetype a, qsizetype b) { return Scheduler::lessThan(list[a], list[b], ctx); });
        // Comparing positions is stricter than comparing tasks, as two equal tasks in swapped
        // places would still fail.
        EXPECT_EQ(Scheduler::detail::sortedOrder(list, ctx), expected);
    }
}

// A list carried from the one before (the first tasks and the last kept, the tail's lines moved
// alike, new tasks between) takes the order carried from that list's: the one the sort gives,
// tasks on one line (equal keys) included.
TEST(Scheduler, ACarriedPlanningOrderIsTheSortedOne)
{
    MemoryContext ctx;
    ctx.projects = {{"Home", 2, std::nullopt}, {"Work", 1, std::nullopt}};
    const QList<std::optional<QString>> projects{std::nullopt, QStringLiteral("Home"), QStringLiteral("Work"),
                                                 QStringLiteral("Elsewhere")};
    const QList<std::optional<QString>> files{std::nullopt, QStringLiteral("b.md"), QStringLiteral("a.md")};
    QRandomGenerator random(11);
    // Draws from the shared generator, so adding or moving a call changes all the tasks made after
    // it.
    const auto task = [&](qsizetype line) {
        TodoItem t;
        t.title = QString::number(line);
        t.lineIndex = line;
        if (random.bounded(4) == 0)
            t.deadline = QDate(2025, 1, 1).addDays(random.bounded(4));
        if (random.bounded(5) == 0)
            t.priority = random.bounded(3);
        t.project = projects[random.bounded(int(projects.size()))];
        if (random.bounded(3) == 0)
            t.setFile(files[random.bounded(int(files.size()))]);
        return t;
    };
    struct Case {
        const char* name;
        // The length of the old list, how many tasks are kept from its start and from its end, and
        // how many new ones come between. With 300, 150, 149 and 0, just the task at position 150
        // is dropped.
        int before, head, tail, arriving;
    };
    const Case cases[] = {
        {"one taken from the middle", 300, 150, 149, 0},
        {"one read again", 300, 150, 149, 1},
        {"a few arrive", 300, 100, 180, 7},
        {"from the start", 200, 0, 150, 3},
        {"at the end", 200, 190, 0, 4},
        {"all new", 50, 0, 0, 60},
        {"all gone", 50, 0, 0, 0},
        {"from none", 0, 0, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round draws new tasks, so every shape is tried on 20 different lists.
        for (int round = 0; round < 20; ++round) {
            // Lines ascend with the list; now and then two tasks share one.
            QList<TodoItem> before;
            qsizetype line = 0;
            for (int i = 0; i < c.before; ++i) {
                before.append(task(line));
                // Adds 0 or 1, so lines never go down and about half the neighbours share one.
                line += random.bounded(2);
            }
            const QList<qsizetype> was = Scheduler::detail::sortedOrder(before, ctx);
            QList<TodoItem> after = before.mid(0, c.head);
            // New tasks start from the line of the last one kept, so the first of them may land on
            // that same line and tie with it across the join.
            qsizetype at = c.head > 0 ? before[c.head - 1].lineIndex : 0;
            for (int k = 0; k < c.arriving; ++k) {
                at += random.bounded(2);
                after.append(task(at));
            }
            if (c.tail > 0) {
                // Moves the tail so that its first task lands on the last line used or the one
                // after. If that line is 75, the tail began at 80 and the draw is 1, the shift is
                // 75 + 1 - 80 = -4 and the tail begins at 76. One shift for all keeps the
                // distances within the tail.
                const qsizetype shift = at + random.bounded(2) - before[c.before - c.tail].lineIndex;
                for (qsizetype i = c.before - c.tail; i < c.before; ++i) {
                    TodoItem t = before[i];
                    t.lineIndex += shift;
                    after.append(t);
                }
            }
            // The old list itself is not passed, only its order and the three counts, so the
            // counts must describe exactly how the new list was made.
            const auto carried = Scheduler::detail::carriedOrder(
                was, {c.before, c.head, c.tail}, after, ctx);
            // Ends the test if no order came back, because the next line reads it.
            ASSERT_TRUE(carried);
            EXPECT_EQ(*carried, Scheduler::detail::sortedOrder(after, ctx));
        }
    }
    // A carry that does not fit the lists gives nothing.
    const QList<TodoItem> three{task(0), task(1), task(2)};
    const QList<qsizetype> order = Scheduler::detail::sortedOrder(three, ctx);
    // The carry speaks of 4 earlier tasks, but the order holds 3.
    EXPECT_FALSE(Scheduler::detail::carriedOrder(order, {4, 1, 1}, three, ctx));
    // Keeping 2 from the start and 2 from the end of 3 tasks would count one of them twice.
    EXPECT_FALSE(Scheduler::detail::carriedOrder(order, {3, 2, 2}, three, ctx));
    // The carry keeps 2 + 1 = 3 tasks, but the new list has only 2.
    EXPECT_FALSE(Scheduler::detail::carriedOrder(order, {3, 2, 1}, three.mid(0, 2), ctx));
}
