/*
 * Checks how a reminder that has rung is traced back to its line in the to-do list, and when a
 * snoozed one may ring again. firedFrom uses carrying to record the line as it was at firing; find
 * later holds that record against the present list and answers found, moved, gone or ambiguous.
 * taskKey gives a value that survives a new title. Stamps are local times without a zone, which is
 * why daylight saving changes matter to snoozeUntil.
 */
#include "reminders/ReminderTasks.h"

#include "records/Reminder.h"
#include "records/ReminderSet.h"
#include "support/TestEnvironment.h"
#include "vault/TodoParser.h"

#include <gtest/gtest.h>

using namespace corvantis;
using namespace corvantis::test;

namespace {

QDateTime localAt(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

QDateTime zulu(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

const QDateTime ten = localAt(2026, 3, 10, 10, 0);

// The stamp is fixed, so the id fits only reminders set for the same moment as ten.
QString idOf(const QString& title)
{
    return ReminderSet::id(title, u"2026-03-10 10:00");
}

ReminderTasks::FiredTask firedFrom(const QStringList& lines, const QString& title)
{
    const QList<TodoItem> carriers = ReminderTasks::carrying(lines, idOf(title), ten);
    // An ASSERT can't be used in a function that returns a value. With no carrier the test fails
    // but runs on, so first() is guarded below.
    EXPECT_FALSE(carriers.isEmpty());
    return {idOf(title), title, ten, carriers.isEmpty() ? std::nullopt : std::optional<TodoItem>(carriers.first())};
}

TEST(ReminderTasksTest, OnlyOpenLinesPlanningThatReminderCarryIt)
{
    // lineIndex counts from 0 and includes the heading, so the carriers are 1 and 4. Index 4 fits
    // although its capitals and project differ; the others have another time, are done or have
    // another title.
    const QStringList lines = {
        "# Todos",
        "- [ ] Pay rent | remind: 2026-03-10 10:00",
        "- [ ] Pay rent | remind: 2026-03-10 11:00",
        "- [x] Pay rent | remind: 2026-03-10 10:00",
        "- [ ] pay RENT | project: home | remind: 2026-03-10 10:00",
        "- [ ] Pay rent now | remind: 2026-03-10 10:00",
    };
    const QList<TodoItem> carriers = ReminderTasks::carrying(lines, idOf("Pay rent"), ten);
    ASSERT_EQ(carriers.size(), 2);
    EXPECT_EQ(carriers[0].lineIndex, 1);
    EXPECT_EQ(carriers[1].lineIndex, 4);
    // The id alone isn't enough: the same id asked for at 10:01 finds nothing.
    EXPECT_TRUE(ReminderTasks::carrying(lines, idOf("Pay rent"), ten.addSecs(60)).isEmpty());
}

TEST(ReminderTasksTest, TheTaskKeyIgnoresTheTitleAndTimingButNothingElse)
{
    const QString base = ReminderTasks::taskKey(u"- [ ] Call Bob | project: home | remind: 2026-03-10 10:00", ten);
    ASSERT_FALSE(base.isEmpty());
    // Title, indent, timer and time spent leave the key as it is; project, effort and the
    // reminder's time change it. The last case shifts stamp and time together by 300 s, so the
    // line still matches its own moment.
    const struct {
        const char* line;
        QDateTime when;
        bool same;
    } cases[] = {
        {"- [ ] Call Robert | project: home | remind: 2026-03-10 10:00", ten, true},
        {"  - [ ] Call Bob | project: home | timer: 2026-03-10 09:40 | remind: 2026-03-10 10:00", ten, true},
        {"- [ ] Call Bob | project: home | spent: 20m | remind: 2026-03-10 10:00", ten, true},
        {"- [ ] Call Bob | project: work | remind: 2026-03-10 10:00", ten, false},
        {"- [ ] Call Bob | project: home | effort: 1h | remind: 2026-03-10 10:00", ten, false},
        {"- [ ] Call Bob | project: home | remind: 2026-03-10 10:05", ten.addSecs(300), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReminderTasks::taskKey(QString::fromUtf8(c.line), c.when) == base, c.same) << c.line;
    EXPECT_TRUE(ReminderTasks::taskKey(u"just a note", ten).isEmpty());
}

TEST(ReminderTasksTest, FindActsOnlyOnTheTaskThatRangStillCarryingItsTime)
{
    const QStringList rang = {
        "- [ ] Water plants",
        "- [ ] Water plants | remind: 2026-03-10 10:00",
    };
    const ReminderTasks::FiredTask fired = firedFrom(rang, "Water plants");
    using O = ReminderTasks::Match::Outcome;
    // The plain line rang[0] has the same title but no reminder and must not be mistaken for the
    // task, so completing the real one gives gone, not moved. An edited line is accepted when it
    // is the sole carrier; with two, neither equal to the recorded one, the answer is ambiguous.
    const struct {
        const char* name;
        QStringList now;
        O outcome;
        int line;
    } cases[] = {
        {"unchanged", rang, O::found, 1},
        {"moved down", {"# new heading", rang[0], rang[1]}, O::found, 2},
        {"reminder moved to noon", {rang[0], "- [ ] Water plants | remind: 2026-03-10 12:00"}, O::moved, -1},
        {"reminder cleared", {rang[0], "- [ ] Water plants"}, O::moved, -1},
        {"completed", {rang[0], "- [x] Water plants | remind: 2026-03-10 10:00"}, O::gone, -1},
        {"renamed", {rang[0], "- [ ] Water the plants | remind: 2026-03-10 10:00"}, O::gone, -1},
        {"effort added", {rang[0], "- [ ] Water plants | effort: 10m | remind: 2026-03-10 10:00"}, O::found, 1},
        {"two others now fit",
         {"- [ ] Water plants | effort: 5m | remind: 2026-03-10 10:00",
          "- [ ] Water plants | effort: 9m | remind: 2026-03-10 10:00"},
         O::ambiguous, -1},
    };
    for (const auto& c : cases) {
        const ReminderTasks::Match m = ReminderTasks::find(c.now, fired);
        EXPECT_EQ(m.outcome, c.outcome) << c.name;
        if (c.outcome == O::found) {
            EXPECT_EQ(m.task.lineIndex, c.line) << c.name;
        }
    }
}

TEST(ReminderTasksTest, IdenticalLinesAreToldApartByThePlaceTheReminderRangFrom)
{
    const QStringList lines = {
        "- [ ] Stretch | remind: 2026-03-10 10:00",
        "- [ ] Stretch | remind: 2026-03-10 10:00",
    };
    const ReminderTasks::FiredTask fired = firedFrom(lines, "Stretch");
    ASSERT_EQ(fired.asRead->lineIndex, 0);
    // Both lines carry the reminder and read the same, so only the recorded index 0 keeps this
    // from being ambiguous.
    const ReminderTasks::Match m = ReminderTasks::find(lines, fired);
    ASSERT_EQ(m.outcome, ReminderTasks::Match::Outcome::found);
    EXPECT_EQ(m.task.lineIndex, 0);
}

TEST(ReminderTasksTest, ASnoozeNeverRingsBeforeAnHourOfRealTime)
{
    // Stamps have minutes only, so 10:03:27 plus an hour, 11:03:27, becomes 11:04. The four cases
    // on clock change days need a local zone with Central European rules.
    const struct {
        const char* name;
        QDateTime now;
        QDateTime until;
    } cases[] = {
        {"a whole minute", localAt(2026, 3, 10, 10, 3), localAt(2026, 3, 10, 11, 3)},
        {"seconds round up", localAt(2026, 3, 10, 10, 3, 27), localAt(2026, 3, 10, 11, 4)},
        // Spring forward: 01:30 CET plus an hour is 03:30 CEST.
        {"spring gap", localAt(2026, 3, 29, 1, 30), zulu("2026-03-29T01:30:00Z")},
        // Fall back: 02:30 CEST plus an hour is 02:30 CET, which a stamp can't name; the first
        // stamp that reads at or after it is 03:00 CET.
        {"doubled hour, first pass", zulu("2026-10-25T00:30:00Z"), zulu("2026-10-25T02:00:00Z")},
        {"into the doubled hour", zulu("2026-10-24T23:45:00Z"), zulu("2026-10-25T00:45:00Z")},
        {"doubled hour, second pass", zulu("2026-10-25T01:10:00Z"), zulu("2026-10-25T02:10:00Z")},
    };
    for (const auto& c : cases) {
        const QDateTime until = ReminderTasks::snoozeUntil(c.now);
        // Compared in UTC, because a local reading in the doubled hour names two moments.
        EXPECT_EQ(until.toUTC(), c.until.toUTC()) << c.name << " got " << until.toString(Qt::ISODate).toStdString();
        EXPECT_GE(c.now.secsTo(until), 3600) << c.name;
        // What the line will say reads back as that very moment.
        const QString line = Reminder::setting(until, u"- [ ] Sleep");
        EXPECT_EQ(Reminder::at(line)->toUTC(), until.toUTC()) << c.name;
    }
}

} // namespace
