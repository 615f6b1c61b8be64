/*
 * Pins the sprite animation tick by tick. A sprite is a stack of layers, and frame() composes them
 * into a grid of letters for a given tick, or into the settled picture when given no tick, with
 * '.' for an empty cell. The tests follow single rows and letters through chosen ticks to check
 * delays, movement, blinking, cycling and what the horizon covers, on built-in sprites and on a
 * hand-made one. Keylining is a separate step that takes a finished grid and returns an outlined
 * one.
 */
#include "ui/art/LampSprite.h"

#include <gtest/gtest.h>

using namespace corvantis;

namespace {

// Scans from the top. The result is -1 when the whole grid is empty, as it is while each layer is
// still waiting or outside the grid.
int rowOfFirstPixel(const LampSprite::Grid& grid)
{
    for (int r = 0; r < LampSprite::side; ++r) {
        for (char c : grid[r]) {
            if (c != '.')
                return r;
        }
    }
    return -1;
}

QString gridRow(const LampSprite::Grid& grid, int row)
{
    return gridRows(grid).at(row);
}

int countLetter(const LampSprite::Grid& grid, char letter)
{
    int n = 0;
    for (const auto& row : grid)
        n += int(std::count(row.begin(), row.end(), letter));
    return n;
}

} // namespace

TEST(LampSprite, BuiltInsHaveTheirLayersDurationsAndSettledRows)
{
    struct Row {
        const LampSprite& sprite;
        const char* name;
        int layers;
        int lasts;
        int firstRow;
        int lastRow;
    };
    const Row table[] = {
        {LampSprite::sunrise(), "sunrise", 4, 22, 1, 14},
        {LampSprite::coffee(), "coffee", 3, 32, 0, 13},
        {LampSprite::friedEgg(), "fried egg", 2, 9, 5, 11},
        {LampSprite::sun(), "sun", 3, 18, 0, 15},
        {LampSprite::sunAndCloud(), "sun and cloud", 3, 10, 0, 13},
        {LampSprite::noodles(), "noodles", 3, 33, 0, 14},
        {LampSprite::burger(), "burger", 6, 23, 2, 12},
        {LampSprite::icedTea(), "iced tea", 3, 19, 0, 12},
        {LampSprite::sunset(), "sunset", 5, 22, 3, 14},
        {LampSprite::moon(), "moon", 5, 20, 2, 14},
        {LampSprite::shootingStar(), "shooting star", 6, 15, 0, 14},
        {LampSprite::asleep(), "asleep", 3, 20, 0, 14},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.sprite.name, QString::fromLatin1(row.name));
        EXPECT_EQ(row.sprite.layers.size(), row.layers);
        EXPECT_EQ(row.sprite.duration(), row.lasts);
        // Rows count from 0 at the top and the last one is included: sunrise leaves rows 0 and 15
        // empty, so it gives 1 and 14.
        EXPECT_EQ(row.sprite.settledRows(), std::make_pair(row.firstRow, row.lastRow));
        // From its duration on, every frame is the settled picture.
        EXPECT_EQ(row.sprite.frame(row.sprite.duration()), row.sprite.frame(std::nullopt));
        EXPECT_EQ(row.sprite.frame(row.sprite.duration() + 40), row.sprite.frame(std::nullopt));
    }
}

TEST(LampSprite, SunriseSettlesIntoItsPicture)
{
    const QStringList settled{"................", ".......yy.......", ".......yy.......", "..y..........y..",
                              "...y........y...", "......yyyy......", ".....yyyyyy.....", "....yycyyyyo....",
                              "....yyyyyyyo....", "yy..yyyyyyyo..yy", "....yyyyyyoo....", "oooooooooooooooo",
                              "................", "...oo.oooo.oo...", ".....oo..oo.....", "................"};
    EXPECT_EQ(gridRows(LampSprite::sunrise().frame(std::nullopt)), settled);
}

TEST(LampSprite, TheSunRisesBehindTheHorizon)
{
    // The disc starts at tick 2, 7 rows below its home at row 5, and climbs one row a tick: its
    // top is at row 10 on tick 4 and home on tick 9.
    const LampSprite& s = LampSprite::sunrise();
    // Tick 0: only the horizon.
    EXPECT_EQ(rowOfFirstPixel(s.frame(0)), 11);
    EXPECT_EQ(countLetter(s.frame(0), 'y'), 0);
    // Ticks 2 and 3: the disc stands 7 and 6 rows low, wholly on or below the horizon row.
    EXPECT_EQ(countLetter(s.frame(2), 'y'), 0);
    EXPECT_EQ(countLetter(s.frame(3), 'y'), 0);
    // Tick 4: its top row reaches row 10, the first one drawn.
    EXPECT_EQ(rowOfFirstPixel(s.frame(4)), 10);
    EXPECT_EQ(gridRow(s.frame(4), 10), QString("......yyyy......"));
    // From tick 9 it is home, its two lowest rows hidden by the horizon.
    EXPECT_EQ(gridRow(s.frame(9), 11), QString("oooooooooooooooo"));
    EXPECT_EQ(gridRow(s.frame(9), 12), QString("................"));
    EXPECT_EQ(gridRow(s.frame(9), 5), QString("......yyyy......"));
}

TEST(LampSprite, BlinksStartDarkAndCyclesReturnToTheFirstFrame)
{
    const LampSprite& s = LampSprite::sunrise();
    // Row 1 of this sprite holds nothing but rays, so one string tells shown from hidden.
    auto raysShown = [&](int tick) { return gridRow(s.frame(tick), 1) == QString(".......yy......."); };
    // The rays appear at tick 10 hidden, show at 12-13, hide at 14-15, stay from 16.
    for (int t : {10, 11, 14, 15})
        EXPECT_FALSE(raysShown(t)) << t;
    for (int t : {12, 13, 16, 17, 30})
        EXPECT_TRUE(raysShown(t)) << t;

    auto ripple = [&](int tick) { return gridRow(s.frame(tick), 13); };
    const QString first = "...oo.oooo.oo...";
    const QString second = "..oo.oooo.oo....";
    EXPECT_EQ(ripple(6), QString("................"));
    EXPECT_EQ(ripple(7), first);
    // From tick 9 the two patterns take turns of three ticks: first at 9 to 11, second at 12 to
    // 14, then once more each. From 21 the first one stays, which is also row 13 of the settled
    // picture.
    for (int t : {9, 10, 11, 15, 16, 17, 21, 25})
        EXPECT_EQ(ripple(t), first) << t;
    for (int t : {12, 13, 14, 18, 19, 20})
        EXPECT_EQ(ripple(t), second) << t;
}

TEST(LampSprite, AMovingLayerNeverOvershootsAndLeavesTheGridDropped)
{
    // A layer 7 rows off at speed 2 stands 7, 5, 3, 1 rows off, then home.
    LampSprite s;
    s.name = "probe";
    LampSprite::Layer l;
    l.x = 0;
    l.y = 8;
    l.frames = {{"c"}};
    l.dy = 7;
    l.delay = 3;
    l.speed = 2;
    s.layers = {l};
    // A positive dy starts the layer below its home: 8 + 7 is row 15 at tick 3, when the delay
    // ends. At tick 7 the offset would be 7 - 2 * 4 = -1, but it is held at 0, so the layer stops
    // at row 8.
    for (auto [tick, row] : {std::pair{3, 15}, {4, 13}, {5, 11}, {6, 9}, {7, 8}, {8, 8}})
        EXPECT_EQ(rowOfFirstPixel(s.frame(tick)), row) << tick;
    // Until its delay is over a layer is not drawn at all, rather than waiting at its starting
    // row.
    EXPECT_EQ(rowOfFirstPixel(s.frame(2)), -1);

    // The falling burger layers start far above the grid and are dropped, not wrapped.
    const LampSprite& burger = LampSprite::burger();
    EXPECT_EQ(rowOfFirstPixel(burger.frame(0)), -1);
    // Tick 6: the bun stands 2 rows above home, the patty (3 ticks later) 8 rows above.
    EXPECT_EQ(gridRow(burger.frame(6), 9), QString("..oooooooooooo.."));
    EXPECT_EQ(rowOfFirstPixel(burger.frame(6)), 1);
}

TEST(LampSprite, KeylineOutlinesPaperInsideTheGridOnly)
{
    LampSprite::Grid grid;
    for (auto& row : grid)
        row.fill('.');
    // In the corner only the cells to the right and below can take a k. The count of 2 also shows
    // that the diagonal neighbour gets none.
    grid[0][0] = 'c';
    const LampSprite::Grid lined = LampSprite::keylined(grid);
    EXPECT_EQ(lined[0][1], 'k');
    EXPECT_EQ(lined[1][0], 'k');
    EXPECT_EQ(countLetter(lined, 'k'), 2);
    // A new k never spawns another.
    EXPECT_EQ(countLetter(LampSprite::keylined(lined), 'k'), 2);

    struct Expect {
        const LampSprite& sprite;
        int added;
    };
    // The first element names its type so that the bare braces after it can be deduced. The three
    // sprites with 0 come out of keylining without a single k.
    for (const Expect& e : {Expect{LampSprite::friedEgg(), 24}, {LampSprite::sunAndCloud(), 17}, {LampSprite::sun(), 0},
                            {LampSprite::moon(), 0}, {LampSprite::icedTea(), 0}}) {
        EXPECT_EQ(countLetter(LampSprite::keylined(e.sprite.frame(std::nullopt)), 'k'), e.added) << e.sprite.name.toStdString();
    }
}
