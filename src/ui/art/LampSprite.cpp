/*
 * Composes small layered pixel animations and holds the fixed pictures built from them. The static
 * functions describe each picture as a list of layers in text art, and the helpers turn that text
 * into rows of characters. Drawing at a tick works out, layer by layer, whether it shows, which of
 * its frames applies and how far from home it stands, then copies its pixels over those of earlier
 * layers. The settled picture comes from the same drawing code run without a tick, so the row
 * range measured from it cannot drift from what is drawn. Nothing is remembered between calls: a
 * tick and the layers fully decide a grid.
 */
#include "ui/art/LampSprite.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvantis {

namespace {

// Rows written as the art reads: "..yy.. / .yyyy.".
QStringList lampRows(const char* text)
{
    // The separator is a slash with a space on both sides, so art split over several string
    // literals must keep " / " at each join or two rows run together.
    QStringList rows = QString::fromLatin1(text).split(QStringLiteral(" / "));
    for (QString& row : rows)
        row = row.trimmed();
    return rows;
}

// Layers are written as aggregates in field order: x, y, frames, dx, dy, delay, speed, clipY,
// blink, cycle; what a layer leaves out keeps its default.
LampSprite lampSprite(const char* name, std::initializer_list<LampSprite::Layer> layers)
{
    return {QString::fromLatin1(name), QList<LampSprite::Layer>(layers)};
}

// Wraps a single drawing as a one-frame list, since drawing reads the first frame of every layer
// and that list must not be empty.
QList<QStringList> one(const char* rows)
{
    return {lampRows(rows)};
}

const char* const lampDisc = "..yyyy.. / .yyyyyy. / yycyyyyo / yyyyyyyo / yyyyyyyo / yyyyyyoo / "
                             ".yyyyoo. / ..oooo..";

// Each frame is the one before moved up a row, its top row coming back at the bottom. The fourth
// leads into the first in the same way, so repeated rounds show no jump.
QList<QStringList> steamFrames()
{
    return {lampRows(".g...g. / g...g.. / .g...g. / ..g...g"),
            lampRows("g...g.. / .g...g. / ..g...g / .g...g."),
            lampRows(".g...g. / ..g...g / .g...g. / g...g.."),
            lampRows("..g...g / .g...g. / g...g.. / .g...g.")};
}

// Where a moving layer still stands off home: the remaining distance shrinks by `travelled`
// and never changes sign.
int remainingOffset(int offset, double travelled)
{
    // An offset of -10 gives -6 after 4 cells of travel and 0 after 12. Infinite travel also gives
    // 0, which is how the settled picture puts every layer home.
    const double left = std::max(0.0, std::abs(offset) - travelled);
    return int(offset < 0 ? -left : left);
}

} // namespace

LampSprite::Grid LampSprite::frame(std::optional<int> tick) const
{
    Grid grid;
    // A default-made std::array of char holds indeterminate values, so each cell needs its
    // transparent mark before any layer is drawn.
    for (auto& row : grid)
        row.fill('.');
    // List order is drawing order: where layers overlap, the later one wins.
    for (const Layer& layer : layers) {
        // A waiting layer is absent, not parked at its offset; at the tick equal to its delay it
        // appears with the full offset still to go.
        if (tick && *tick < layer.delay)
            continue;
        // A blink begins with its hidden half. Beat{10, 4, 2} hides the layer at ticks 10 and 11,
        // shows it at 12 and 13, hides it at 14 and 15, and leaves it visible from 16 on.
        if (tick && layer.blink) {
            const Beat& b = *layer.blink;
            if (*tick >= b.start && *tick < b.start + b.count * b.period
                && ((*tick - b.start) / b.period) % 2 == 0)
                continue;
        }
        const QStringList* rows = &layer.frames.first();
        if (tick && layer.cycle) {
            const Beat& c = *layer.cycle;
            const int n = int(layer.frames.size());
            // Beat{9, 2, 3} with two frames covers ticks 9 to 20: frame 0 at 9 to 11, frame 1 at
            // 12 to 14, then both once more. Outside the window the first frame stands, so tick 21
            // already matches the settled picture.
            if (*tick >= c.start && *tick < c.start + c.count * n * c.period)
                rows = &layer.frames[((*tick - c.start) / c.period) % n];
        }
        // Travel counts from the layer's own delay. Both axes use the same distance, so with
        // unequal offsets the shorter one comes home first.
        const double travelled =
            tick ? double(*tick - layer.delay) * layer.speed : std::numeric_limits<double>::infinity();
        const int left = layer.x + remainingOffset(layer.dx, travelled);
        const int top = layer.y + remainingOffset(layer.dy, travelled);
        for (int r = 0; r < rows->size(); ++r) {
            const int gy = top + r;
            // The clip row is counted on the grid, not within the layer, so it stays put while the
            // layer slides past it. It also holds for the settled picture.
            if (gy < 0 || gy >= side || (layer.clipY && gy >= *layer.clipY))
                continue;
            const QString& row = rows->at(r);
            for (int i = 0; i < row.size(); ++i) {
                const int gx = left + i;
                const char ch = row.at(i).toLatin1();
                // Skipping transparent cells lets earlier layers show through, and the column
                // check lets a layer stand partly or wholly off the side while it slides.
                if (ch == '.' || gx < 0 || gx >= side)
                    continue;
                grid[gy][gx] = ch;
            }
        }
    }
    return grid;
}

int LampSprite::duration() const
{
    int longest = 0;
    for (const Layer& l : layers) {
        const int travel = std::max(std::abs(l.dx), std::abs(l.dy));
        // Rounds the division up, so a last partial step still counts as a tick. The longer axis
        // decides, as both move at once; a speed of zero would divide by zero here.
        int end = l.delay + (travel + l.speed - 1) / l.speed;
        end = std::max(end, l.blink ? l.blink->start + l.blink->count * l.blink->period : 0);
        if (l.cycle)
            end = std::max(end, l.cycle->start + l.cycle->count * int(l.frames.size()) * l.cycle->period);
        longest = std::max(longest, end);
    }
    // The latest end is itself a tick number, so one more makes it a count that includes it. The
    // fried egg's yolk waits 3 ticks and covers 10 rows at 2 a tick: home at tick 8, duration 9.
    return longest + 1;
}

std::pair<int, int> LampSprite::settledRows() const
{
    const Grid grid = frame(std::nullopt);
    int first = -1;
    int last = -1;
    for (int r = 0; r < side; ++r) {
        if (std::any_of(grid[r].begin(), grid[r].end(), [](char c) { return c != '.'; })) {
            if (first < 0)
                first = r;
            last = r;
        }
    }
    // No row held a pixel, so the whole grid is given rather than the -1 markers.
    if (first < 0)
        return {0, side - 1};
    return {first, last};
}

LampSprite::Grid LampSprite::keylined(const Grid& grid)
{
    Grid out = grid;
    // Checks the bounds before indexing, so cells on the border can ask about neighbours outside
    // the grid.
    auto paper = [&](int r, int c) { return r >= 0 && r < side && c >= 0 && c < side && grid[r][c] == 'c'; };
    for (int r = 0; r < side; ++r) {
        for (int c = 0; c < side; ++c) {
            // Only transparent cells can become outline, so drawn pixels are never replaced.
            // Diagonal neighbours do not count, and paper pixels on the border get no outline on
            // their outer side.
            if (grid[r][c] != '.')
                continue;
            if (paper(r, c + 1) || paper(r, c - 1) || paper(r + 1, c) || paper(r - 1, c))
                out[r][c] = 'k';
        }
    }
    return out;
}

QStringList gridRows(const LampSprite::Grid& grid)
{
    QStringList rows;
    for (const auto& row : grid)
        rows << QString::fromLatin1(row.data(), LampSprite::side);
    return rows;
}

using Beat = LampSprite::Beat;

const LampSprite& LampSprite::sunrise()
{
    // The disc starts 7 rows low, at row 11, where the clip hides all of it; it comes up from tick
    // 3 and is home at tick 9. Without the clip it would be drawn over the horizon, which is
    // listed earlier.
    static const LampSprite s = lampSprite(
        "sunrise",
        {{0, 11, one("oooooooooooooooo")},
         {4, 5, one(lampDisc), 0, 7, 2, 1, 11},
         {2, 13,
          {lampRows(".oo.oooo.oo / ...oo..oo.."), lampRows("oo.oooo.oo. / ....oo..oo.")},
          0, 0, 7, 1, std::nullopt, std::nullopt, Beat{9, 2, 3}},
         {0, 1,
          one(".......yy....... / .......yy....... / ..y..........y.. / ...y........y... / "
              "................ / ................ / ................ / ................ / "
              "yy............yy"),
          0, 0, 10, 1, std::nullopt, Beat{10, 4, 2}}});
    return s;
}

const LampSprite& LampSprite::coffee()
{
    // The steam comes home at tick 7, three rows after appearing at tick 4, and its cycle starts
    // on that same tick.
    static const LampSprite s = lampSprite(
        "coffee",
        {{1, 13, one("gggggggggggg")},
         {2, 5,
          one("oooooooooo... / oddddddddo... / ooooooooobooo / oyooooooob..o / oyooooooob..o / "
              "ooooooooobooo / ooooooooob... / .ooooooob....")},
         {4, 0, steamFrames(), 0, 3, 4, 1, std::nullopt, std::nullopt, Beat{7, 3, 2}}});
    return s;
}

const LampSprite& LampSprite::friedEgg()
{
    static const LampSprite s = lampSprite(
        "fried egg",
        {{2, 5,
          one("..ccccccccc. / .ccccccccccc / cccccccccccc / cccccccccccc / cccccccccccc / "
              ".cccccccccc. / ..ggggggg...")},
         {6, 6, one(".yy. / ycyo / yyoo / .oo."), 0, -10, 3, 2}});
    return s;
}

const LampSprite& LampSprite::sun()
{
    // The two ray layers blink two ticks apart, so from tick 7 to 14 exactly one of them shows at
    // a time. Shifting one start without the other breaks this alternation.
    static const LampSprite s = lampSprite(
        "sun",
        {{4, 4, one(lampDisc)},
         {0, 0,
          one(".......yy....... / .......yy....... / ................ / ................ / "
              "................ / ................ / ................ / yy............yy / "
              "yy............yy / ................ / ................ / ................ / "
              "................ / ................ / .......yy....... / .......yy......."),
          0, 0, 3, 1, std::nullopt, Beat{7, 4, 2}},
         {2, 2,
          one("y..........y / .y........y. / ............ / ............ / ............ / "
              "............ / ............ / ............ / ............ / ............ / "
              ".y........y. / y..........y"),
          0, 0, 5, 1, std::nullopt, Beat{9, 4, 2}}});
    return s;
}

const LampSprite& LampSprite::sunAndCloud()
{
    static const LampSprite s = lampSprite(
        "sun and cloud",
        {{2, 2, one(".yyyy. / ycyyyo / yyyyyo / yyyyyo / yyyyoo / .oooo.")},
         {0, 0,
          one("....yy..... / .y......... / ........... / ........... / y........yy / y.........."),
          0, 0, 2, 1},
         {3, 7,
          one("....cccc.... / ...cccccc... / .cccccccccc. / ccccccccccc. / cccccccccccc / "
              "ccccccccccc. / .gggggggggg."),
          12, 0, 3, 2}});
    return s;
}

const LampSprite& LampSprite::noodles()
{
    static const LampSprite s = lampSprite(
        "noodles",
        {{2, 7,
          one("..yy.y...... / .yyyyyyyyyy. / oooooooooooo / rrrrrrrrrrrr / .rrrrrrrrrr. / "
              "..rrrrrrrr.. / ...rrrrrr... / ....dddd....")},
         {9, 2, one(".....b. / ....b.b / ...b.b. / ..b.b.. / .b.b... / b.b...."), 6, -6, 2, 2},
         {1, 0, steamFrames(), 0, 3, 5, 1, std::nullopt, std::nullopt, Beat{8, 3, 2}}});
    return s;
}

const LampSprite& LampSprite::burger()
{
    // Layers fall from the bottom one up, three ticks apart, each landing 7 ticks after it starts
    // (14 rows at 2 a tick). The order also matters for overlaps: the "y" layer hangs over row 9
    // of the "d" layer beneath it.
    static const LampSprite s = lampSprite(
        "burger",
        {{2, 11, one("oooooooooooo / .bbbbbbbbbb."), 0, -14, 0, 2},
         {2, 9, one("dddddddddddd / dddddddddddd"), 0, -14, 3, 2},
         {2, 8, one("yyyyyyyyyyyy / .y........y."), 0, -14, 6, 2},
         {3, 7, one("rrrrrrrrrr"), 0, -14, 9, 2},
         {2, 6, one("eeeeeeeeeeee / e..ee..ee..e"), 0, -14, 12, 2},
         {2, 2, one("...oooooo... / .ooocooocoo. / oooooocooooo / bbbbbbbbbbbb"), 0, -14, 15, 2}});
    return s;
}

const LampSprite& LampSprite::icedTea()
{
    static const LampSprite s = lampSprite(
        "iced tea",
        {{4, 3,
          one("n......n / nyyyyyyn / noccooon / noccooon / noooooon / noooccon / noooccon / "
              "noooooon / .noooon. / .nnnnnn.")},
         {8, 0,
          one("....r / ....r / ...r. / ...r. / ..r.. / ..r.. / .r... / .r... / r.... / r...."),
          0, -10, 3, 2},
         {6, 10, one("c"), 0, 0, 10, 1, std::nullopt, Beat{10, 4, 2}}});
    return s;
}

const LampSprite& LampSprite::sunset()
{
    static const LampSprite s = lampSprite(
        "sunset",
        {{1, 3, one("ppppp"), -6, 0, 4, 1},
         {12, 7, one("pppp"), 6, 0, 6, 1},
         {0, 11, one("pppppppppppppppp")},
         {4, 5,
          one("..rrrr.. / .rrrrrr. / rrcrrrrp / rrrrrrrp / rrrrrrrp / rrrrrrpp / .rrrrpp. / "
              "..pppp.."),
          0, -6, 2, 1, 11},
         {2, 13,
          {lampRows(".rr.rrrr.rr / ...pp..pp.."), lampRows("rr.rrrr.rr. / ....pp..pp.")},
          0, 0, 7, 1, std::nullopt, std::nullopt, Beat{9, 2, 3}}});
    return s;
}

const LampSprite& LampSprite::moon()
{
    // Where a blink starts on the same tick as the delay, its hidden half comes first: the layer
    // with delay 4 is first seen at tick 6.
    static const LampSprite s = lampSprite(
        "moon",
        {{1, 3,
          one("...yy....... / ..yyy....... / .yyy........ / .yyy........ / .yyy........ / "
              "yyyyy....... / .oyyy....... / .oyyyy...... / .ooyyyyy...y / ..ooyyyyyyy. / "
              "...ooooyoo.. / ......o....."),
          0, 4, 0, 1},
         {11, 2, one(".w. / www / .w."), 0, 0, 4, 1, std::nullopt, Beat{4, 4, 2}},
         {14, 8, one("w"), 0, 0, 8, 1, std::nullopt, Beat{8, 4, 2}},
         {10, 7, one("n"), 0, 0, 11, 1, std::nullopt, Beat{11, 4, 2}},
         {13, 12, one("n"), 0, 0, 13, 1}});
    return s;
}

const LampSprite& LampSprite::shootingStar()
{
    // The star covers 10 cells both ways at 2 a tick and is home at tick 5, while the streaks
    // appear in turn at ticks 2, 3 and 4 along its path. The last layer is a single pixel at
    // column 12, row 11, the star's centre once home.
    static const LampSprite s = lampSprite(
        "shooting star",
        {{2, 2,
          one("...........n / ............ / ............ / ............ / ............ / "
              "............ / ............ / ............ / ............ / n........... / "
              "............ / ............ / ....g.......")},
         {1, 0, one("n.. / .n. / ..n"), 0, 0, 2, 1},
         {4, 3, one("g.. / .g. / ..g"), 0, 0, 3, 1},
         {7, 6, one("w.. / .w. / ..w"), 0, 0, 4, 1},
         {9, 8, one("...y... / ...y... / ..yyy.. / yyyyyyy / ..yyy.. / ...y... / ...y..."), -10,
          -10, 0, 2},
         {12, 11, one("c"), 0, 0, 6, 1, std::nullopt, Beat{6, 4, 2}}});
    return s;
}

const LampSprite& LampSprite::asleep()
{
    // Each letter starts 5 ticks after the previous one and needs 3 to rise. The last one's blink
    // waits until tick 15, two ticks after it is home, so it is seen before it first vanishes.
    static const LampSprite s = lampSprite(
        "asleep",
        {{1, 12, one("ggg / .g. / ggg"), 0, 3, 0, 1},
         {5, 7, one("nnnn / ..n. / .n.. / nnnn"), 0, 3, 5, 1},
         {9, 0, one("wwwwww / ....ww / ...ww. / ..ww.. / .ww... / wwwwww"), 0, 3, 10, 1,
          std::nullopt, Beat{15, 2, 2}}});
    return s;
}

QList<LampSprite> LampSprite::all()
{
    // The list holds copies, so changing an entry leaves the shared pictures as they are.
    return {sunrise(), coffee(), friedEgg(), sun(), sunAndCloud(), noodles(),
            burger(),  icedTea(), sunset(),  moon(), shootingStar(), asleep()};
}

} // namespace corvantis
