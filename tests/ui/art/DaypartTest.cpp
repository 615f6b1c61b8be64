/*
 * Follows the way from a moment to a picture on the dot line: the local hour gives the candidate
 * sprites, the day of the year picks one, the fit sizes it in whole device pixels and the glyph
 * plays its entrance. The entrance test freezes the motion clock and advances it by hand, so ticks
 * come out exactly without waiting. That clock is shared, so the test has to unfreeze it at the
 * end.
 */
#include "ui/art/Daypart.h"
#include "ui/kit/MotionClock.h"
#include "ui/kit/ViewEnvironment.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace corvantis;

namespace {

QDateTime berlinAt(QDate day, int hour, int minute = 0)
{
    return QDateTime(day, QTime(hour, minute), QTimeZone("Europe/Berlin"));
}

const QTimeZone berlin("Europe/Berlin");
const DotScale headerScale{3.2, 1.8, 4.4};

} // namespace

TEST(Daypart, HoursPickTheirSprites)
{
    struct Row {
        int hour;
        QStringList names;
    };
    // Hours outside 0 to 23 fall to asleep and are not wrapped: 30 taken as 6 would give sunrise,
    // and -3 taken as 21 would give moon and shooting star.
    const Row table[] = {
        {5, {"sunrise"}},           {6, {"sunrise"}},
        {7, {"coffee", "fried egg"}}, {9, {"coffee", "fried egg"}},
        {10, {"sun", "sun and cloud"}}, {12, {"noodles", "burger"}},
        {14, {"iced tea"}},         {16, {"iced tea"}},
        {17, {"sunset"}},           {21, {"moon", "shooting star"}},
        {22, {"asleep"}},           {0, {"asleep"}},
        {4, {"asleep"}},            {-3, {"asleep"}},
        {30, {"asleep"}},
    };
    for (const Row& row : table) {
        QStringList names;
        for (const LampSprite& s : Daypart::arts(row.hour))
            names << s.name;
        EXPECT_EQ(names, row.names) << row.hour;
    }
}

TEST(Daypart, TheDayOfTheYearPicksBetweenTwoAndOnlyMidnightChangesIt)
{
    // 1 January is day 1, odd, and takes the second candidate; 2 January is even and takes the
    // first.
    EXPECT_EQ(Daypart::art(berlinAt(QDate(2026, 1, 1), 12), berlin).name, QString("burger"));
    EXPECT_EQ(Daypart::art(berlinAt(QDate(2026, 1, 2), 12), berlin).name, QString("noodles"));
    EXPECT_EQ(Daypart::art(berlinAt(QDate(2026, 1, 2), 13, 59), berlin).name, QString("noodles"));
    // A lone candidate is chosen on odd and even days alike.
    for (int day = 1; day <= 5; ++day)
        EXPECT_EQ(Daypart::art(berlinAt(QDate(2026, 3, day), 15), berlin).name, QString("iced tea"));
    EXPECT_EQ(Daypart::art(berlinAt(QDate(2026, 3, 1), 6), berlin).name, QString("sunrise"));
    EXPECT_EQ(Daypart::art(berlinAt(QDate(2026, 3, 1), 22), berlin).name, QString("asleep"));
    // The hour is the local one: 23:30 UTC is already the next day's 00:30 in Berlin.
    const QDateTime utc(QDate(2026, 1, 1), QTime(23, 30), QTimeZone::utc());
    EXPECT_EQ(Daypart::art(utc, berlin).name, QString("asleep"));
}

TEST(Daypart, SpritesFitTheDotLineInWholeDevicePixels)
{
    // Settled rows 1 to 14 are 14 rows: 33.2 / 14 is 2.37, cut down to 2.0 in steps of half a
    // point. Of the 5.2 left over, half is 2.6, cut down to 2.5.
    const DaypartFit sunrise2 = DaypartFit::of(LampSprite::sunrise(), headerScale, 2);
    EXPECT_DOUBLE_EQ(sunrise2.lineHeight, 33.2);
    EXPECT_DOUBLE_EQ(sunrise2.pixel, 2.0);
    EXPECT_DOUBLE_EQ(sunrise2.offset, 2.5);
    // Rows 5 to 11 are 7 rows: 33.2 / 7 is 4.74, cut down to 4.5. That fills 31.5, and half of the
    // remaining 1.7 is 0.85, which is cut to 0.5 and not rounded up to 1.
    const DaypartFit egg = DaypartFit::of(LampSprite::friedEgg(), headerScale, 2);
    EXPECT_DOUBLE_EQ(egg.pixel, 4.5);
    EXPECT_DOUBLE_EQ(egg.offset, 0.5);
    // The canvas is then shifted by offset - pixel * first settled row.
    EXPECT_DOUBLE_EQ(egg.offset - egg.pixel * LampSprite::friedEgg().settledRows().first, -22);
    EXPECT_DOUBLE_EQ(sunrise2.offset - sunrise2.pixel * LampSprite::sunrise().settledRows().first, 0.5);
    const DaypartFit sunrise1 = DaypartFit::of(LampSprite::sunrise(), headerScale, 1);
    EXPECT_DOUBLE_EQ(sunrise1.pixel, 2);
    EXPECT_DOUBLE_EQ(sunrise1.offset, 2);
    // A sprite with an empty settled picture counts all sixteen rows.
    LampSprite empty;
    empty.name = "empty";
    EXPECT_DOUBLE_EQ(DaypartFit::of(empty, headerScale, 1).pixel, 2);
}

TEST(Daypart, InksFollowTheAppearanceAndSkipTransparentLetters)
{
    EXPECT_EQ(LampInk::color('c')->resolve(true), QColor(0xF2, 0xF0, 0xEC));
    EXPECT_EQ(LampInk::color('c')->resolve(false), QColor(0xFB, 0xFA, 0xF3));
    EXPECT_EQ(LampInk::color('k')->resolve(false), QColor(0x5A, 0x60, 0x54));
    EXPECT_EQ(LampInk::color('y')->resolve(true), QColor(0xFF, 0xC2, 0x4B));
    EXPECT_EQ(LampInk::color('e')->resolve(false), QColor(0x4A, 0x62, 0x34));
    // A letter without an ink gives an empty optional, so it has to be tested before it is
    // dereferenced.
    EXPECT_FALSE(LampInk::color('.'));
    EXPECT_FALSE(LampInk::color('z'));
}

TEST(DaypartGlyph, PlaysItsEntranceOnceAndOnlyAgainForANewSprite)
{
    MotionClock::freeze(100);
    QWidget root;
    ViewEnvironment::install(&root)->setDarkOverride(true);
    // Even day of the year at 09:00: coffee.
    auto* glyph = new DaypartGlyph(berlinAt(QDate(2026, 1, 2), 9), headerScale, &root);
    EXPECT_EQ(glyph->shownTick(), 0); // before it comes on screen
    root.show();
    EXPECT_TRUE(glyph->entering());
    // A tick lasts 0.045 s, so tick 5 starts at 0.225 s. The extra millisecond keeps the check
    // clear of floating-point rounding.
    MotionClock::advance(0.045 * 5 + 0.001);
    EXPECT_EQ(glyph->shownTick(), 5);
    // The entrance ends on the sprite's last tick by the motion clock, not by a timer of its own.
    MotionClock::advance(0.045 * (glyph->art().duration() - 5) - 0.002);
    EXPECT_TRUE(glyph->entering());
    MotionClock::advance(0.002);
    EXPECT_FALSE(glyph->entering());
    EXPECT_EQ(glyph->shownTick(), std::nullopt);

    // Another minute of the same part of the day replays nothing.
    glyph->setMoment(berlinAt(QDate(2026, 1, 2), 9, 45));
    EXPECT_FALSE(glyph->entering());
    // A new part of the day does.
    glyph->setMoment(berlinAt(QDate(2026, 1, 2), 10));
    EXPECT_TRUE(glyph->entering());
    EXPECT_EQ(glyph->art().name, QString("sun"));
    MotionClock::unfreeze();
}

TEST(DaypartGlyph, ReducedMotionShowsTheSettledPictureAtOnce)
{
    QWidget root;
    // Set before the glyph is shown, which is when an entrance would start.
    ViewEnvironment::install(&root)->setReduceMotion(true);
    auto* glyph = new DaypartGlyph(berlinAt(QDate(2026, 1, 2), 6), headerScale, &root);
    root.show();
    EXPECT_FALSE(glyph->entering());
    EXPECT_EQ(glyph->shownTick(), std::nullopt);
    EXPECT_EQ(glyph->accessibleName(), QString("sunrise"));
}
