/*
 * Checks repeat rules from text to dates: weekday names, reading and normalising a rule's token,
 * its labels, and stepping to the next or previous day. A rule read from text comes in one normal
 * form and can be written back. Stepping works on local calendar days and gives the start of the
 * day reached, which is why clock changes get a test of their own.
 */
#include "support/TestEnvironment.h"
#include "util/LocalTime.h"
#include "records/RepeatRule.h"

#include <gtest/gtest.h>

using namespace corvantis;

namespace {

QDateTime at(int y, int m, int d, int h = 0, int min = 0)
{
    return LocalTime::resolve(QDate(y, m, d), QTime(h, min));
}

} // namespace

TEST(Weekday, NamesAndNumbers)
{
    for (const char* yes : {" Monday ", "MON", "mon", "monday"})
        EXPECT_EQ(weekdayNamed(QString::fromLatin1(yes)), Weekday::mon) << yes;
    // Only the full name or its three-letter form counts; other shortenings and plurals are
    // refused.
    for (const char* no : {"mo", "tues", "thur", "mondays", "", "m o n"})
        EXPECT_FALSE(weekdayNamed(QString::fromLatin1(no))) << no;
    // Raw numbers run from 1 for Sunday to 7, so 0 and 8 lie just outside.
    EXPECT_EQ(weekdayFromRaw(1), Weekday::sun);
    EXPECT_FALSE(weekdayFromRaw(0));
    EXPECT_FALSE(weekdayFromRaw(8));
    EXPECT_EQ(weekOrder().first(), Weekday::mon);
    EXPECT_EQ(allWeekdays().first(), Weekday::sun);
    EXPECT_EQ(weekdayToken(Weekday::sat), QStringLiteral("sat"));
    // QDate numbers Monday 1 and Sunday 7, while Sunday is raw 1 here; these two days show that
    // the number is converted and not passed through.
    EXPECT_EQ(weekdayOf(QDate(2025, 1, 12)), Weekday::sun);
    EXPECT_EQ(weekdayOf(QDate(2025, 1, 13)), Weekday::mon);
}

TEST(RepeatRule, ReadsAndNormalisesTokens)
{
    using W = Weekday;
    struct Case {
        const char* text;
        std::optional<RepeatRule> rule;
    };
    // An empty optional means no rule. Counts from 1 to 365 are taken, with 1 read as daily and 7
    // as weekly. Day lists are sorted Monday first and lose duplicates, and exactly Monday to
    // Friday becomes weekdays. An empty piece between commas is skipped, but a blank one, as in
    // "mon, ,wed", spoils the list.
    const Case cases[] = {
        {"Daily", RepeatRule::daily()},
        {" weekly ", RepeatRule::weekly()},
        {"WEEKDAY", RepeatRule::weekdays()},
        {"monthly", RepeatRule::monthly()},
        {"every 365 days", RepeatRule::everyDays(365)},
        {"every 3d", RepeatRule::everyDays(3)},
        {"every3d", RepeatRule::everyDays(3)},
        {"every 10", RepeatRule::everyDays(10)},
        {"every 0003 day", RepeatRule::everyDays(3)},
        {"every 1 day", RepeatRule::daily()},
        {"every 7d", RepeatRule::weekly()},
        {"every 0d", {}}, {"every 366d", {}}, {"every -3d", {}}, {"every 3 weeks", {}},
        {"every 2w", {}}, {"every day", {}}, {"everyday", {}}, {"every other day", {}},
        {"every 99999999999999999999d", {}}, {"", {}}, {",", {}}, {"fortnightly", {}},
        {"mon,tue,wed,thu,fri", RepeatRule::weekdays()},
        {"fri,thu,wed,tue,mon", RepeatRule::weekdays()},
        {"mon,tue,wed,thu,fri,sat", RepeatRule::days({W::mon, W::tue, W::wed, W::thu, W::fri, W::sat})},
        {"mon,mon", RepeatRule::days({W::mon})},
        {"Fri, Mon", RepeatRule::days({W::mon, W::fri})},
        {"sat,sun", RepeatRule::days({W::sat, W::sun})},
        {"sunday", RepeatRule::days({W::sun})},
        {"mon,,wed", RepeatRule::days({W::mon, W::wed})},
        {"mon; wed", {}}, {"mon, ,wed", {}},
        {"Monday, Tuesday, Wednesday, Thursday, Friday, Saturday",
         RepeatRule::days({W::mon, W::tue, W::wed, W::thu, W::fri, W::sat})},
    };
    for (const auto& c : cases) {
        const auto r = RepeatRule::fromToken(QString::fromLatin1(c.text));
        EXPECT_EQ(r, c.rule) << c.text;
        if (r) { // every rule read from text reads back from its own token
            EXPECT_EQ(RepeatRule::fromToken(r->token()), r) << c.text;
        }
    }
    // The every-N arabic numerals only: other scripts' digits are no rule.
    EXPECT_FALSE(RepeatRule::fromToken(QString::fromUtf16(u"every \u0663d")));
    EXPECT_FALSE(RepeatRule::fromToken(QString::fromUtf16(u"dail\u00FD")));
    EXPECT_EQ(RepeatRule::fromToken(QString::fromUtf16(u"\u00A0Daily")), RepeatRule::daily()); // a no-break space trims
}

TEST(RepeatRule, TokensAndLabels)
{
    EXPECT_EQ(RepeatRule::weekdays().token(), QStringLiteral("weekdays"));
    // The factory keeps the count as given; reading the token is what turns 1 into daily.
    EXPECT_EQ(RepeatRule::everyDays(1).token(), QStringLiteral("every 1d"));
    EXPECT_EQ(RepeatRule::fromToken(u"every 1d"), RepeatRule::daily());
    EXPECT_EQ(RepeatRule::days({Weekday::mon, Weekday::wed, Weekday::fri}).token(), QStringLiteral("mon,wed,fri"));
    EXPECT_EQ(RepeatRule::days({Weekday::mon, Weekday::thu}).shortLabel(), QStringLiteral("mon thu"));
    EXPECT_EQ(RepeatRule::everyDays(3).shortLabel(), QStringLiteral("every 3d"));
    // days() keeps the order it is given and equality sees it, so the sorting in fromToken is what
    // makes "Fri, Mon" equal to Monday and Friday.
    EXPECT_NE(RepeatRule::days({Weekday::mon, Weekday::thu}), RepeatRule::days({Weekday::thu, Weekday::mon}));
}

TEST(RepeatRule, StepsAcrossMonthEndsLeapDaysAndYearEnds)
{
    using W = Weekday;
    // The expected next and previous are midnights even where from carries a time, since the time
    // of day plays no part in a step.
    struct Case {
        RepeatRule rule;
        QDateTime from;
        QDateTime next;
        QDateTime previous;
    };
    // A step is strict: the starting day is no result even when it matches, so Sunday 12 January
    // gives the 19th and the 5th. Months keep the day number and clamp it to the month's length:
    // 31 January gives 28 February, or the 29th in 2024. Counted days take leap days as they come,
    // so 365 days after 29 February 2024 is 28 February 2025.
    const Case cases[] = {
        {RepeatRule::weekly(), at(2025, 1, 10, 15), at(2025, 1, 17), at(2025, 1, 3)},
        {RepeatRule::weekdays(), at(2025, 1, 10, 9), at(2025, 1, 13), at(2025, 1, 9)},
        {RepeatRule::weekdays(), at(2025, 1, 13, 9), at(2025, 1, 14), at(2025, 1, 10)},
        {RepeatRule::days({W::mon, W::wed}), at(2025, 1, 13), at(2025, 1, 15), at(2025, 1, 8)},
        {RepeatRule::days({W::mon, W::wed}), at(2025, 1, 15), at(2025, 1, 20), at(2025, 1, 13)},
        {RepeatRule::days({W::sun}), at(2025, 1, 12, 23, 59), at(2025, 1, 19), at(2025, 1, 5)},
        {RepeatRule::everyDays(10), at(2025, 1, 1), at(2025, 1, 11), at(2024, 12, 22)},
        {RepeatRule::daily(), at(2025, 3, 1, 10), at(2025, 3, 2), at(2025, 2, 28)},
        {RepeatRule::daily(), at(2024, 3, 1, 10), at(2024, 3, 2), at(2024, 2, 29)},
        {RepeatRule::daily(), at(2025, 12, 31, 23, 30), at(2026, 1, 1), at(2025, 12, 30)},
        {RepeatRule::monthly(), at(2025, 1, 31), at(2025, 2, 28), at(2024, 12, 31)},
        {RepeatRule::monthly(), at(2024, 1, 31), at(2024, 2, 29), at(2023, 12, 31)},
        {RepeatRule::monthly(), at(2025, 3, 31), at(2025, 4, 30), at(2025, 2, 28)},
        {RepeatRule::monthly(), at(2024, 3, 31), at(2024, 4, 30), at(2024, 2, 29)},
        {RepeatRule::monthly(), at(2025, 12, 15, 8), at(2026, 1, 15), at(2025, 11, 15)},
        {RepeatRule::everyDays(365), at(2024, 2, 29), at(2025, 2, 28), at(2023, 3, 1)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.rule.nextDate(c.from), c.next) << c.rule.token().toStdString() << " after "
                                                     << c.from.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(c.rule.previousDate(c.from), c.previous) << c.rule.token().toStdString() << " before "
                                                             << c.from.toString(Qt::ISODate).toStdString();
    }
    // Clamped month ends do not come back.
    const auto rule = RepeatRule::monthly();
    // 31 January goes to 28 February, and the step back knows only the 28, so three days are lost.
    EXPECT_EQ(rule.previousDate(rule.nextDate(at(2025, 1, 31))), at(2025, 1, 28));
}

TEST(RepeatRule, StepsAcrossDaylightSavingChanges)
{
    // Berlin: 2025-03-30 loses 02:00-03:00, 2025-10-26 repeats it. Every step lands on the
    // start of the local day, whatever the length of the days in between.
    const RepeatRule daily = RepeatRule::daily();
    // 30 March has 23 hours, so adding 24 hours to 23:30 would land on 31 March at 00:30 and miss
    // a day.
    const QDateTime beforeSpring = at(2025, 3, 29, 23, 30);
    const QDateTime spring = daily.nextDate(beforeSpring);
    EXPECT_EQ(spring.date(), QDate(2025, 3, 30));
    EXPECT_EQ(spring.time(), QTime(0, 0));
    EXPECT_EQ(spring.offsetFromUtc(), 3600);
    const QDateTime afterSpring = daily.nextDate(spring);
    EXPECT_EQ(afterSpring.date(), QDate(2025, 3, 31));
    EXPECT_EQ(afterSpring.time(), QTime(0, 0));
    EXPECT_EQ(spring.secsTo(afterSpring), 23 * 3600);
    EXPECT_EQ(daily.previousDate(afterSpring), spring);

    const QDateTime autumn = daily.nextDate(at(2025, 10, 26, 2, 30));
    EXPECT_EQ(autumn, at(2025, 10, 27));
    // This day has 25 hours: midnight plus 24 hours would still be 26 October, at 23:00.
    EXPECT_EQ(at(2025, 10, 26).secsTo(autumn), 25 * 3600);
    EXPECT_EQ(RepeatRule::weekly().nextDate(at(2025, 3, 28, 12)), at(2025, 4, 4));
    EXPECT_EQ(RepeatRule::weekly().previousDate(at(2025, 4, 4, 0, 30)), at(2025, 3, 28));
    EXPECT_EQ(RepeatRule::monthly().nextDate(at(2025, 2, 28, 18)), at(2025, 3, 28));
    EXPECT_EQ(RepeatRule::everyDays(2).nextDate(at(2025, 10, 25, 23)), at(2025, 10, 27));

    // Where midnight itself is skipped, the day starts at its first existing moment.
    test::ScopedTimeZone tz("America/Santiago");
    const QDateTime skipped = daily.nextDate(LocalTime::resolve(QDate(2026, 9, 5), QTime(12, 0)));
    EXPECT_EQ(skipped.date(), QDate(2026, 9, 6));
    EXPECT_EQ(skipped.time(), QTime(1, 0));
    // Stepping from 01:00 must not carry that hour on; the 7th starts at midnight again.
    const QDateTime dayAfter = daily.nextDate(skipped);
    EXPECT_EQ(dayAfter.date(), QDate(2026, 9, 7));
    EXPECT_EQ(dayAfter.time(), QTime(0, 0));
}

TEST(RepeatRule, InvalidMomentGivesNothingUsable)
{
    // An invalid start gives an invalid result for a daily step and a weekday search alike, so a
    // caller can test isValid().
    EXPECT_FALSE(RepeatRule::daily().nextDate(QDateTime()).isValid());
    EXPECT_FALSE(RepeatRule::days({Weekday::mon}).previousDate(QDateTime()).isValid());
}
