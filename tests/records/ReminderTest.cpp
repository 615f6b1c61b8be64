#include "support/TestEnvironment.h"
#include "util/LocalTime.h"
#include "records/Reminder.h"

#include <gtest/gtest.h>

using namespace corvantis;

TEST(Reminder, ReadsWritesAndRemovesTheToken)
{
    EXPECT_EQ(Reminder::key, QStringLiteral("remind"));
    // The 59 seconds are cut off, not rounded up to 09:06.
    const QDateTime t = LocalTime::resolve(QDate(2025, 3, 1), QTime(9, 5, 59));
    EXPECT_EQ(Reminder::stamp(t), QStringLiteral("2025-03-01 09:05"));

    EXPECT_EQ(Reminder::at(u"- [ ] A | Remind: 2025-03-01 09:30"), LocalTime::resolve(QDate(2025, 3, 1), QTime(9, 30)));
    EXPECT_FALSE(Reminder::at(u"- [ ] A | remind: tomorrow"));
    EXPECT_FALSE(Reminder::at(u"- [ ] A"));
    // Removal goes by the key, so a value that can't be read is removed too.
    EXPECT_EQ(Reminder::setting(std::nullopt, u"- [ ] A | remind: tomorrow | effort: 1h"),
              QStringLiteral("- [ ] A | effort: 1h"));
    EXPECT_EQ(Reminder::setting(t, u"- [ ] A | remind: 2020-01-01 10:00 | effort: 1h"),
              QStringLiteral("- [ ] A | remind: 2025-03-01 09:05 | effort: 1h"));
    EXPECT_EQ(Reminder::setting(t, u"- [ ] A"), QStringLiteral("- [ ] A | remind: 2025-03-01 09:05"));
}

TEST(Reminder, MovedKeepsTheClockTimeAcrossDaylightSaving)
{
    const QDateTime nineThirty = LocalTime::resolve(QDate(2025, 1, 10), QTime(9, 30, 12));
    // The move from winter to summer time keeps the clock reading, not the elapsed hours, and
    // drops the 12 seconds.
    EXPECT_EQ(Reminder::moved(nineThirty, QDate(2025, 7, 4)), LocalTime::resolve(QDate(2025, 7, 4), QTime(9, 30)));

    // Berlin skips 02:00-03:00 on 2025-03-30: the next existing time is 03:00.
    const QDateTime twoThirty = LocalTime::resolve(QDate(2025, 3, 1), QTime(2, 30));
    const QDateTime gap = Reminder::moved(twoThirty, QDate(2025, 3, 30));
    EXPECT_EQ(gap.date(), QDate(2025, 3, 30));
    EXPECT_EQ(gap.time(), QTime(3, 0));
    // ...and repeats 02:00-03:00 on 2025-10-26: the first 02:30 (summer time).
    const QDateTime fold = Reminder::moved(twoThirty, QDate(2025, 10, 26));
    EXPECT_EQ(fold.time(), QTime(2, 30));
    // 7200 seconds is UTC+2; the second 02:30 would give 3600.
    EXPECT_EQ(fold.offsetFromUtc(), 7200);

    // The day may come as a moment; only its local day counts.
    EXPECT_EQ(Reminder::moved(nineThirty, LocalTime::resolve(QDate(2025, 7, 4), QTime(23, 59))),
              LocalTime::resolve(QDate(2025, 7, 4), QTime(9, 30)));
    // Without a valid day the moment comes back untouched, its 12 seconds included.
    EXPECT_EQ(Reminder::moved(nineThirty, QDate()), nineThirty);
    EXPECT_EQ(Reminder::moved(nineThirty, QDateTime()), nineThirty);
}
