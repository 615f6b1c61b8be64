/*
 * Checks what an answer to a reminder that rang does to the files. Done ticks the task off and
 * copies it to done.md, and snooze writes a time counted from the answer. rang brings a desk to
 * the point of answering, and the answer then goes through poster->press or straight to
 * desk->handle with the id, title and time that rang. If the task no longer matches these, handle
 * returns false, writes nothing and leaves a notice. The poster only records what it is given, so
 * results can be checked right after each call.
 */
#include "ReminderFixture.h"

using namespace corvantis;
using namespace corvantis::test;

namespace {

class DeskAnswerTest : public ReminderFixture {
protected:
    // The vault holds `todos`; the desk fires whatever is due at 10:00:05 and the person
    // answers at 10:03.
    PlannedReminder rang(const QByteArray& todos, const QString& title)
    {
        put("todos.md", todos);
        makeDesk();
        readAt(at(9, 59));
        tickAt(at(10, 0, 5));
        clock.set(at(10, 3));
        const PlannedReminder r = plannedTitled(title);
        // Guards the premise: if the reminder had not fired, the answers below would prove
        // nothing.
        EXPECT_TRUE(desk->firedTasks().contains(r.id));
        return r;
    }
    // No notice reads as an empty string, so it compares like any other text.
    std::string notice() const { return store->vaultNotice().value_or(QString()).toStdString(); }
};

TEST_F(DeskAnswerTest, SnoozeMovesTheReminderAnHourFromTheAnswerAndDoneTicksTheTaskOff)
{
    const PlannedReminder rent = rang("- [ ] Pay rent | remind: 2026-03-10 10:00\n"
                                      "- [ ] Call mum | project: home | remind: 2026-03-10 10:00\n",
                                      "Pay rent");
    // Looked up before the first answer, while the plan still has both tasks at 10:00.
    const PlannedReminder mum = plannedTitled("Call mum");
    // The hour runs from the answer at 10:03, not from the 10:00 that rang, hence 11:03.
    poster->press(ReminderAction::snooze, rent);
    EXPECT_EQ(get("todos.md"), "- [ ] Pay rent | remind: 2026-03-10 11:03\n"
                               "- [ ] Call mum | project: home | remind: 2026-03-10 10:00\n");
    poster->press(ReminderAction::done, mum);
    EXPECT_EQ(get("todos.md"), "- [ ] Pay rent | remind: 2026-03-10 11:03\n"
                               "- [x] Call mum | project: home | remind: 2026-03-10 10:00\n");
    EXPECT_NE(get("done.md").find("- [x] Call mum"), std::string::npos);
    EXPECT_TRUE(poster->told.isEmpty());
    // The snoozed reminder is planned for its new time and rings then.
    readAt(at(10, 4));
    // Pay rent rings a second time at its new time, while Call mum, now ticked, does not.
    tickAt(at(11, 3, 4));
    EXPECT_EQ(poster->titles(), (QStringList{"Call mum", "Pay rent", "Pay rent"}));
}

TEST_F(DeskAnswerTest, DoneAfterThePlanMovedOnStillFindsTheTaskThatRang)
{
    const PlannedReminder rent = rang("- [ ] Pay rent | remind: 2026-03-10 10:00\n", "Pay rent");
    readAt(at(10, 20)); // 10:00 is now out of the plan
    ASSERT_TRUE(desk->planned().isEmpty());
    clock.set(at(10, 20));
    // The plan is empty by now, so handle has to find the task from the id, title and time passed
    // in.
    EXPECT_TRUE(desk->handle(ReminderAction::done, {rent.id, rent.title, rent.fireAt}));
    EXPECT_EQ(get("todos.md"), "- [x] Pay rent | remind: 2026-03-10 10:00\n");
}

TEST_F(DeskAnswerTest, AnAnswerActsOnlyOnTheTaskThatRangWithTheTimeThatRang)
{
    // Two tasks share a title and only the second has a time. Matching by title alone would hit
    // the first one, which never rang.
    const QByteArray before = "- [ ] Water plants\n- [ ] Water plants | remind: 2026-03-10 10:00\n";
    // Clearing the time leaves two lines called Water plants and gives movedNotice. Removing the
    // task leaves one and gives goneNotice, so the twin without a time isn't taken for the task
    // that rang.
    const struct {
        const char* name;
        ReminderAction action;
        QByteArray edited; // what the person made of todos.md after it rang
        QString notice;
    } cases[] = {
        {"done after the time was moved", ReminderAction::done,
         "- [ ] Water plants\n- [ ] Water plants | remind: 2026-03-10 12:00\n", ReminderDesk::movedNotice()},
        {"snooze after the time was moved", ReminderAction::snooze,
         "- [ ] Water plants\n- [ ] Water plants | remind: 2026-03-10 12:00\n", ReminderDesk::movedNotice()},
        {"done after the time was cleared", ReminderAction::done, "- [ ] Water plants\n- [ ] Water plants\n",
         ReminderDesk::movedNotice()},
        {"snooze after the task was done elsewhere", ReminderAction::snooze,
         "- [ ] Water plants\n- [x] Water plants | remind: 2026-03-10 10:00\n", ReminderDesk::goneNotice()},
        {"done after a rename", ReminderAction::done,
         "- [ ] Water plants\n- [ ] Water the ferns | remind: 2026-03-10 10:00\n", ReminderDesk::goneNotice()},
        {"done after the task was removed", ReminderAction::done, "- [ ] Water plants\n", ReminderDesk::goneNotice()},
    };
    int n = 0;
    for (const auto& c : cases) {
        store.reset();
        ReminderDesk::Parts p = parts();
        // Each case gets its own record of fired reminders. With a shared one the same reminder
        // would count as already rung from the second case on.
        p.fired = std::make_shared<ReminderFiredStore>(firedFolder() + QString::number(n++));
        put("todos.md", before);
        QFile::remove(vault("done.md"));
        makeDesk(std::move(p));
        readAt(at(9, 59));
        tickAt(at(10, 0, 5));
        const PlannedReminder r = plannedTitled("Water plants");
        // Emptied so that the check below sees only the notice caused by this answer.
        poster->told.clear();

        // No readAt follows the edit, so the desk's plan still has the old time and handle must
        // notice the change in the file itself.
        put("todos.md", c.edited);
        clock.set(at(10, 3));
        EXPECT_FALSE(desk->handle(c.action, {r.id, r.title, r.fireAt})) << c.name;
        EXPECT_EQ(get("todos.md"), c.edited.toStdString()) << c.name;
        EXPECT_EQ(get("done.md"), "") << c.name;
        // The same text reaches the person twice, through the poster and as the store's vault
        // notice.
        EXPECT_EQ(poster->told, QStringList{c.notice}) << c.name;
        EXPECT_EQ(notice(), c.notice.toStdString()) << c.name;
    }
}

TEST_F(DeskAnswerTest, AnAnswerWithoutAStoreOrATimeWritesNothing)
{
    const PlannedReminder rent = rang("- [ ] Pay rent | remind: 2026-03-10 10:00\n", "Pay rent");
    // A notification from before this run, without the time that rang.
    EXPECT_FALSE(desk->handle(ReminderAction::done, {"0123456789abcdef", "Pay rent", std::nullopt}));
    neighbours.desk = nullptr;
    // The desk outlives the store here, so handle must find it gone and refuse.
    store.reset();
    EXPECT_FALSE(desk->handle(ReminderAction::done, {rent.id, rent.title, rent.fireAt}));
    EXPECT_EQ(get("todos.md"), "- [ ] Pay rent | remind: 2026-03-10 10:00\n");
}

TEST_F(DeskAnswerTest, SnoozeOnTheNightClocksFallBackNeverRingsWithinTheHour)
{
    // 02:20 on this night is read as its first occurrence (CEST).
    put("todos.md", "- [ ] Sleep | remind: 2026-10-25 02:20\n");
    makeDesk();
    // Local times from 02:00 to 03:00 occur twice this night, so the moments are given in UTC.
    // 00:30 is 02:30 CEST and 01:30 is 02:30 CET.
    const auto utc = [](int h, int m, int s = 0) {
        return QDateTime(QDate(2026, 10, 25), QTime(h, m, s), QTimeZone::utc()).toLocalTime();
    };
    // 00:21 UTC is 02:21 CEST, a minute after the reminder. It still rings at 00:25, five minutes
    // late.
    readAt(utc(0, 21));
    tickAt(utc(0, 25));
    ASSERT_EQ(poster->posts.size(), 1);
    const PlannedReminder sleep = poster->posts[0].reminder;

    clock.set(utc(0, 30)); // 02:30 CEST
    ASSERT_TRUE(desk->handle(ReminderAction::snooze, {sleep.id, sleep.title, sleep.fireAt}));
    // 02:30 an hour on is 02:30 CET, which the file can't tell from 02:30 CEST; the reminder
    // moves to the first time past it that reads back unambiguously.
    EXPECT_EQ(get("todos.md"), "- [ ] Sleep | remind: 2026-10-25 03:00\n");
    // In local time these are 02:30:10 CEST, then 02:00, 02:30 and 02:59:59 CET. The second 02:30
    // is a full hour after the answer, yet the reminder waits for 03:00.
    for (const QDateTime& t : {utc(0, 30, 10), utc(1, 0), utc(1, 30), utc(1, 59, 59)}) {
        readAt(t);
        tickAt(t);
        EXPECT_EQ(poster->posts.size(), 1) << t.toString(Qt::ISODate).toStdString();
    }
    // 02:00:05 UTC is 03:00:05 CET, about an hour and a half after the snooze.
    tickAt(utc(2, 0, 5));
    EXPECT_EQ(poster->posts.size(), 2);
}

} // namespace
