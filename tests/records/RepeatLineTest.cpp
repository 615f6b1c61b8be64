#include "support/TestEnvironment.h"
#include "util/LocalTime.h"
#include "records/RepeatLine.h"

#include <gtest/gtest.h>

using namespace corvantis;

TEST(RepeatLine, ReadsTokenValues)
{
    EXPECT_EQ(RepeatLine::value(u"REPEAT", u"- [ ] X | Repeat:  Weekly "), QStringLiteral("Weekly"));
    EXPECT_FALSE(RepeatLine::value(u"defer", u"- [ ] X | deferred: 2025-01-01"));
    EXPECT_EQ(RepeatLine::value(u"defer", u"- [ ] X | defer:"), QString());
    EXPECT_EQ(RepeatLine::value(u"effort", u"effort: 2h | - [ ] X | effort: 1h"), QStringLiteral("2h"));
    // Keys compare lower-cased by the full Unicode mapping, beyond ASCII too: the Kelvin sign
    // lower-cases to "k", and a key outside ASCII matches its own capitals.
    EXPECT_EQ(RepeatLine::value(u"kept", u"- [x] X | \u212Aept: 2025-01-02"), QStringLiteral("2025-01-02"));
    EXPECT_EQ(RepeatLine::value(u"\u00E9t\u00E9", u"- [ ] X | \u00C9T\u00C9: oui"), QStringLiteral("oui"));
    EXPECT_FALSE(RepeatLine::value(u"kept", u"- [x] X | k\u00E9pt: 2025-01-02"));
    EXPECT_EQ(RepeatLine::rule(u"- [ ] X | repeat: mon,thu"),
              RepeatRule::days({Weekday::mon, Weekday::thu}));
    EXPECT_FALSE(RepeatLine::rule(u"- [ ] X | repeat: fortnightly"));
    EXPECT_FALSE(RepeatLine::rule(u"- [ ] X"));
}

TEST(RepeatLine, EditsTokensInPlaceAndNormalises)
{
    EXPECT_EQ(RepeatLine::setInPlace(u"- [ ] X|defer: 2025-01-01|effort: 1h", u"defer", u"2025-01-08"),
              QStringLiteral("- [ ] X | defer: 2025-01-08 | effort: 1h"));
    EXPECT_EQ(RepeatLine::setInPlace(u"- [ ] X | effort: 1h", u"defer", u"2025-01-08"),
              QStringLiteral("- [ ] X | effort: 1h | defer: 2025-01-08"));
    EXPECT_EQ(RepeatLine::setInPlace(u"  a || b ", u"k", u"v"), QStringLiteral("a |  | b | k: v"));
    // Only the first piece of the key is replaced; later ones stay.
    EXPECT_EQ(RepeatLine::setInPlace(u"x | DEFER: 1 | defer: 2", u"defer", u"3"),
              QStringLiteral("x | defer: 3 | defer: 2"));
    EXPECT_EQ(RepeatLine::dropping(u"timer", u"x | timer: a |Timer: b| spent: 5m"),
              QStringLiteral("x | spent: 5m"));
    EXPECT_EQ(RepeatLine::dropping(u"timer", u" x|y "), QStringLiteral("x | y"));
}

TEST(RepeatLine, ValuesFromOutsideCannotForgeLinesOrTokens)
{
    const QString line = RepeatLine::setInPlace(u"- [ ] X", u"note", u"one\r\ntwo | deadline: 2020-01-01\u2028three");
    EXPECT_EQ(line, QStringLiteral("- [ ] X | note: one two / deadline: 2020-01-01 three"));
    EXPECT_FALSE(RepeatLine::value(u"deadline", line));
    EXPECT_EQ(RepeatLine::setInPlace(u"- [ ] X", u"a|b\nc", u"v"), QStringLiteral("- [ ] X | a/b c: v"));
}

TEST(RepeatLine, ArmsAndDisarmsARepeatingLine)
{
    const QString line = "- [x] Review | repeat: weekly | deadline: 2025-01-10 | remind: 2025-01-10 09:30";
    const QDateTime monday = LocalTime::resolve(QDate(2025, 1, 13), QTime(18, 5));
    const QString armed = RepeatLine::arm(line, monday);
    EXPECT_EQ(armed, QStringLiteral("- [x] Review | repeat: weekly | deadline: 2025-01-17 | "
                                    "remind: 2025-01-20 09:30 | defer: 2025-01-20"));
    EXPECT_EQ(RepeatLine::disarm(armed),
              QStringLiteral("- [x] Review | repeat: weekly | deadline: 2025-01-10 | remind: 2025-01-13 09:30"));

    const QString monthly = "- [x] Rent | repeat: monthly | deadline: 2025-01-31";
    const QString armedMonthly = RepeatLine::arm(monthly, LocalTime::resolve(QDate(2025, 1, 31), QTime(9, 0)));
    EXPECT_EQ(RepeatLine::value(u"deadline", armedMonthly), QStringLiteral("2025-02-28"));
    EXPECT_EQ(RepeatLine::value(u"deadline", RepeatLine::disarm(armedMonthly)), QStringLiteral("2025-01-28"));
}

TEST(RepeatLine, ArmingLeavesWhatItCannotReadAlone)
{
    // No readable rule: byte for byte, spacing included.
    for (const char* raw : {"- [x]  Review |repeat: fortnightly", "- [x] Review", "  - [x] a|b"}) {
        EXPECT_EQ(RepeatLine::arm(QString::fromLatin1(raw), QDateTime::currentDateTime()), QString::fromLatin1(raw));
        EXPECT_EQ(RepeatLine::disarm(QString::fromLatin1(raw)), QString::fromLatin1(raw));
    }
    // Unreadable deadline and reminder stay as they stand; the title is never touched even
    // when it holds the same text as the checkbox.
    const QString line = "- [x] fix - [x] parser | repeat: daily | deadline: soon | remind: later";
    EXPECT_EQ(RepeatLine::arm(line, LocalTime::resolve(QDate(2025, 1, 13), QTime(9, 0))),
              QStringLiteral("- [x] fix - [x] parser | repeat: daily | deadline: soon | remind: later | defer: 2025-01-14"));
}

TEST(RepeatLine, ArmingCarriesTheReminderAcrossADaylightSavingGap)
{
    // A 02:30 reminder moved onto the day Berlin skips 02:00-03:00 rings at 03:00.
    const QString line = "- [x] Pills | repeat: daily | remind: 2025-03-29 02:30";
    const QString armed = RepeatLine::arm(line, LocalTime::resolve(QDate(2025, 3, 29), QTime(8, 0)));
    EXPECT_EQ(armed, QStringLiteral("- [x] Pills | repeat: daily | remind: 2025-03-30 03:00 | defer: 2025-03-30"));
}

TEST(RepeatLine, DayFormat)
{
    EXPECT_EQ(RepeatLine::formatDay(QDate(2025, 3, 1)), QStringLiteral("2025-03-01"));
    EXPECT_EQ(RepeatLine::parseDay(u"2025-03-01"), QDate(2025, 3, 1));
    EXPECT_FALSE(RepeatLine::parseDay(u"2025-3-1"));
}

// The quick scan may only ever rule out lines whose pieces can't hold the key: every line
// value() reads the key from passes it.
TEST(RepeatLine, TheQuickScanPassesEveryLineThatHoldsTheKey)
{
    const QString lines[] = {
        "- [ ] X | remind: 2026-03-10 09:00",
        "- [ ] X |REMIND:2026-03-10 09:00",
        "- [ ] X | ReMiNd:",
        "- [ ] X | remind: a | remind: b",
        "- [ ] remind: in the title",
        "- [ ] X | rem\u0130nd: 2026-03-10 09:00", // beyond ASCII: taken to match
        "- [ ] X | reminder: soon",
        "- [ ] X | remind : later",
        "- [ ] X | project: remind",
        "- [ ] X | effort: 15m",
        "- [ ] X",
        ":",
        "",
    };
    int ruledOut = 0;
    for (const QString& line : lines) {
        SCOPED_TRACE(line.toStdString());
        if (RepeatLine::value(u"remind", line)) {
            EXPECT_TRUE(RepeatLine::mayHold(line, u"remind"));
        }
        ruledOut += !RepeatLine::mayHold(line, u"remind");
        // One scan for two keys, of either length, says what the two scans say.
        for (const QStringView other : {u"effort", u"x", u"ran"}) {
            EXPECT_EQ(RepeatLine::mayHoldEither(line, u"remind", other),
                      RepeatLine::mayHold(line, u"remind") || RepeatLine::mayHold(line, other));
            EXPECT_EQ(RepeatLine::mayHoldEither(line, other, u"remind"),
                      RepeatLine::mayHold(line, u"remind") || RepeatLine::mayHold(line, other));
        }
    }
    // "reminder:", "remind :", a value of "remind", no token, no piece at all.
    EXPECT_EQ(ruledOut, 7);
}
