/*
 * Checks reading, writing and adding of durations in whole minutes. Strict reading yields no value
 * for text outside the syntax, while the lenient form turns that into a default; the written form
 * reads back as the same number when it is not negative. Figures too large for their type end at 0
 * when read and at the nearest limit in arithmetic.
 */
#include "records/DurationParser.h"

#include <gtest/gtest.h>

#include <limits>

using namespace corvantis;

TEST(DurationParser, ReadsOnlyTheOneSyntax)
{
    // No value means the text was rejected, which is different from a valid duration of 0.
    struct Case {
        QString text;
        std::optional<qint64> minutes;
    };
    // Blanks are dropped wherever they stand, even between digits, so " 1 h 3 0 m " is 1h30m. At
    // the limit, 153722867280912930h is 9223372036854775800 minutes: 7 more reach the largest
    // value, 8 more overflow and give 0. A group that is too long counts as 0 alone, so the 1h
    // beside it still gives 60.
    const Case cases[] = {
        {"", {}}, {"   ", {}}, {"45", {}}, {"h", {}}, {"m", {}}, {"hm", {}},
        {"45m", 45}, {"2h", 120}, {"1h30m", 90}, {"1h 30m", 90}, {" 1 h 3 0 m ", 90},
        {"1h\t30m", 90}, {QString::fromUtf16(u"1h\u00A030m\n"), 90},
        {"2H", {}}, {"1h30M", {}}, {"30m1h", {}}, {"1.5h", {}}, {"-30m", {}}, {"1h30", {}},
        {"1h 30 min", {}}, {"30m 30m", {}}, {"1h1h", {}}, {"+5m", {}},
        {QString::fromUtf16(u"\u0665m"), {}}, // a non-ASCII digit is no digit here
        {"0m", 0}, {"0h", 0}, {"90m", 90}, {"1h 90m", 150}, {"01h05m", 65},
        // Absurd figures never wrap: a group too long for 64 bits, or an overflowing total, is 0.
        {"99999999999999999999m", 0}, {"1h99999999999999999999m", 60},
        {"153722867280912931h", 0}, {"9223372036854775807m", std::numeric_limits<qint64>::max()},
        {"153722867280912930h7m", 9223372036854775807LL},
        {"153722867280912930h8m", 0},
        {"9999999999999999m", 9999999999999999LL},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DurationParser::strictMinutes(c.text), c.minutes) << c.text.toStdString();
}

TEST(DurationParser, DefaultsAndFormatting)
{
    // The default of 15 replaces text that cannot be read, not a zero that was written.
    EXPECT_EQ(DurationParser::parseMinutes(u""), 15);
    EXPECT_EQ(DurationParser::parseMinutes(u"abc"), 15);
    EXPECT_EQ(DurationParser::parseMinutes(u"0m"), 0);

    // Parts that are zero are left out, except for 0 itself. Below zero both parts carry the sign:
    // -90 splits into -1 hour and -30 minutes.
    const std::pair<qint64, const char*> written[] = {
        {0, "0m"}, {59, "59m"}, {60, "1h"}, {61, "1h 1m"}, {90, "1h 30m"}, {1440, "24h"},
        {-59, "-59m"}, {-60, "-1h"}, {-90, "-1h -30m"},
        {std::numeric_limits<qint64>::min(), "-153722867280912930h -8m"},
    };
    for (const auto& [m, text] : written)
        EXPECT_EQ(DurationParser::format(m), QString::fromLatin1(text)) << m;

    // Negative values are left out here, since strict reading accepts no sign.
    for (qint64 m : {qint64(0), qint64(1), qint64(59), qint64(60), qint64(61), qint64(1439), qint64(100000),
                     std::numeric_limits<qint64>::max()})
        EXPECT_EQ(DurationParser::strictMinutes(DurationParser::format(m)), m) << m;
}

TEST(DurationParser, ArithmeticSaturates)
{
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    EXPECT_EQ(DurationParser::add(max, 1), max);
    EXPECT_EQ(DurationParser::add(*DurationParser::strictMinutes(u"9999999999999999m"), max - 5), max);
    EXPECT_EQ(DurationParser::add(min, -1), min);
    EXPECT_EQ(DurationParser::add(40, 2), 42);
    // Half the largest value times 60 does not fit in 64 bits, so the result stops at the limit.
    EXPECT_EQ(DurationParser::toSeconds(max / 2), max);
    EXPECT_EQ(DurationParser::toSeconds(min / 2), min);
    EXPECT_EQ(DurationParser::toSeconds(3), 180);
    EXPECT_EQ(DurationParser::toInt(9999999999999999LL), std::numeric_limits<int>::max());
    EXPECT_EQ(DurationParser::toInt(-9999999999999999LL), std::numeric_limits<int>::min());
    EXPECT_EQ(DurationParser::toInt(90), 90);
}
