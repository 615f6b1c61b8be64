/*
 * Checks date and time parsing, which accepts one exact spelling per shape and answers empty
 * otherwise, and then how a local time that a clock change skips or repeats becomes one definite
 * instant.
 */
#include "support/TestEnvironment.h"
#include "util/DateText.h"
#include "util/LocalTime.h"

#include <gtest/gtest.h>

using namespace corvantis;

TEST(DateText, ParsesOnlyExactShapes)
{
    EXPECT_EQ(DateText::parseDay(u"2026-02-28"), QDate(2026, 2, 28));
    // Each entry breaks one rule: unpadded month, a day 2026 lacks, two-digit year, trailing
    // space, full-width digits, nothing at all.
    for (auto bad : {u"2026-2-28", u"2026-02-29", u"26-02-28", u"2026-02-28 ", u"２０２６-02-28", u""})
        EXPECT_FALSE(DateText::parseDay(bad)) << QString::fromUtf16(bad).toStdString();
    EXPECT_EQ(DateText::parseClock(u"09:05"), QTime(9, 5));
    EXPECT_FALSE(DateText::parseClock(u"24:00"));
    EXPECT_FALSE(DateText::parseClock(u"9:05"));
    const auto s = DateText::parseStamp(u"2026-12-16 14:30");
    ASSERT_TRUE(s);
    EXPECT_EQ(DateText::stamp(*s), QStringLiteral("2026-12-16 14:30"));
    EXPECT_EQ(DateText::isoMinute(*s), QStringLiteral("2026-12-16T14:30"));
    EXPECT_FALSE(DateText::parseStamp(u"2026-12-16T14:30"));
    EXPECT_TRUE(DateText::parseIsoMinute(u"2026-12-16T14:30"));
}

TEST(LocalTime, GapResolvesForwardAndFoldToFirst)
{
    test::ScopedTimeZone tz("Europe/Berlin");
    // 2026-03-29 02:00 -> 03:00 (gap), 2026-10-25 03:00 -> 02:00 (fold).
    const QDateTime gap = LocalTime::resolve(QDate(2026, 3, 29), QTime(2, 30));
    EXPECT_EQ(gap.time(), QTime(3, 0));
    EXPECT_EQ(gap.date(), QDate(2026, 3, 29));
    // 7200 seconds is UTC+2, so the result already lies on the summer side of the jump.
    EXPECT_EQ(gap.offsetFromUtc(), 7200);

    const QDateTime fold = LocalTime::resolve(QDate(2026, 10, 25), QTime(2, 30));
    EXPECT_EQ(fold.time(), QTime(2, 30));
    EXPECT_EQ(fold.offsetFromUtc(), 7200); // summer time: the first 02:30
    // 02:30 minus two hours is 00:30 UTC; the second 02:30, at UTC+1, would give 01:30.
    EXPECT_EQ(fold.toUTC().time(), QTime(0, 30));

    const QDateTime plain = LocalTime::resolve(QDate(2026, 12, 16), QTime(9, 0));
    EXPECT_EQ(plain.toUTC().time(), QTime(8, 0));
}

TEST(LocalTime, MidnightGapStartsDayAtFirstExistingTime)
{
    // Santiago skips midnight at the start of its summer time.
    test::ScopedTimeZone tz("America/Santiago");
    const QDateTime start = LocalTime::startOfDay(QDate(2026, 9, 6));
    EXPECT_EQ(start.date(), QDate(2026, 9, 6));
    // Midnight to 01:00 does not exist that day, so 01:00 is its first moment.
    EXPECT_EQ(start.time(), QTime(1, 0));
}
