/*
 * Exercises dot-matrix text from the bottom up: glyph bitmaps, the geometry that spaces them,
 * painting into an image, and the widgets that sweep or fit the result. Painting is judged by
 * sampling pixels at computed dot centres. The sweep tests freeze the shared motion clock before
 * building a readout and release it at the end, so progress depends on explicit steps and not on
 * real time.
 */
#include "ui/design/DotMatrixReadout.h"
#include "ui/design/DotMatrixText.h"
#include "ui/kit/MotionClock.h"
#include "ui/kit/RenderHarness.h"
#include "ui/kit/ViewEnvironment.h"

#include <QPainter>
#include <gtest/gtest.h>

using namespace corvantis;

TEST(DotFont, TableAndBitmap)
{
    EXPECT_EQ(DotFont::glyphCount(), 74);
    EXPECT_TRUE(DotFont::bitmap("").empty());
    EXPECT_EQ(DotFont::bitmap("ready"), DotFont::bitmap("READY"));
    const auto zero = DotFont::bitmap("0");
    ASSERT_EQ(zero.size(), 1u);
    // One value per row from the top, five bits wide with the high bit at the left: 0x11 is 10001,
    // the two sides, and 0x15 is 10101, which adds the centre dot.
    EXPECT_EQ(zero[0], (DotGlyph{0x0E, 0x11, 0x11, 0x15, 0x11, 0x11, 0x0E}));
    // An accented capital, an emoji and a tab each take one blank cell.
    const auto mixed = DotFont::bitmap(QString::fromUtf8("A\xC3\x89" "B\t\xF0\x9F\x99\x82"));
    // Five cells, although the emoji is two UTF-16 units in a QString. Stopping here on a wrong
    // size keeps the indexing below in range.
    ASSERT_EQ(mixed.size(), 5u);
    EXPECT_EQ(mixed[1], DotGlyph{});
    EXPECT_EQ(mixed[3], DotGlyph{});
    EXPECT_EQ(mixed[4], DotGlyph{});
    // Sharp s upper-cases to two letters and takes the first one's glyph.
    EXPECT_EQ(DotFont::bitmap(QString::fromUtf8("\xC3\x9F")), DotFont::bitmap("S"));
    EXPECT_EQ(DotFont::bitmap(QString::fromUtf8("\xE2\x86\x92"))[0],
              (DotGlyph{0x00, 0x04, 0x02, 0x1F, 0x02, 0x04, 0x00}));
}

TEST(DotFont, ScaleGeometry)
{
    // Dots of 2 with gaps of 1 make a glyph 5*2 + 4*1 = 14 wide and 7*2 + 6*1 = 20 high. Spacing
    // of 2 falls only between glyphs, so three need 3*14 + 2*2 = 46, and 45.9 holds just two.
    const DotScale s{2, 1, 2};
    EXPECT_EQ(s.glyphWidth(), 14);
    EXPECT_EQ(s.advance(), 16);
    EXPECT_EQ(s.glyphs(46), 3);
    EXPECT_EQ(s.glyphs(45.9), 2);
    EXPECT_EQ(s.glyphs(5), 0);
    EXPECT_EQ(s.glyphs(-40), 0);
    EXPECT_EQ(DotMatrix::size("", s), QSizeF(0, 0));
    EXPECT_EQ(DotMatrix::size(QString::fromUtf8("A\xC3\x89" "B"), s), QSizeF(46, 20));
}

namespace {
// Alpha at the centre of the dot in `column` (across the text) and `row`, drawn at 6-pixel pitch.
int dotAlpha(const QImage& img, const DotScale& s, int column, int row)
{
    // Columns count dots only, five to a glyph, so the space between glyphs has to come from
    // advance(): at {4, 2, 4} column 7 is dot 2 of glyph 1, at x = 32 + 12 + 2 = 46.
    const int glyph = column / 5;
    const int i = column % 5;
    const double x = glyph * s.advance() + i * s.pitch() + s.dot / 2;
    const double y = row * s.pitch() + s.dot / 2;
    return img.pixelColor(int(x), int(y)).alpha();
}
} // namespace

TEST(DotMatrix, RevealMovesASoftEdgeFromTheLeft)
{
    const DotScale s{4, 2, 4};
    const QSizeF size = DotMatrix::size("8888", s);
    auto draw = [&](double progress, std::optional<Color> grid = std::nullopt) {
        QImage img(size.toSize(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        DotMatrix::paint(p, {0, 0}, "8888", s, DotInk::solid(Color::fixed(Qt::white)), grid,
                         false, false, progress);
        return img;
    };
    const QImage half = draw(0.5); // 12.5 columns revealed
    EXPECT_EQ(dotAlpha(half, s, 7, 0), 255);
    // Alpha falls over five columns as (12.5 - column) / 5, so column 8 gives 0.9 and column 12
    // gives 0.1. The row varies because an 8 is lit in its middle columns on row 0 and its outer
    // ones on row 1.
    const struct {
        int column, row;
        double alpha;
    } edge[] = {{8, 0, 0.9}, {9, 1, 0.7}, {10, 1, 0.5}, {11, 0, 0.3}, {12, 0, 0.1}, {13, 0, 0}};
    for (const auto& e : edge)
        EXPECT_NEAR(dotAlpha(half, s, e.column, e.row), e.alpha * 255, 4) << e.column;
    const QImage full = draw(1);
    EXPECT_EQ(dotAlpha(full, s, 18, 0), 255);
    EXPECT_EQ(dotAlpha(full, s, 0, 0), 0); // unlit position, no grid
    // The grid ignores the reveal: at progress 0 it shows at full strength, under lit and unlit
    // positions alike.
    const QImage gridOnly = draw(0, Color::fixed(Qt::red));
    EXPECT_EQ(gridOnly.pixelColor(int(s.dot / 2), int(s.dot / 2)), QColor(Qt::red));
    EXPECT_EQ(dotAlpha(gridOnly, s, 1, 0), 255);
    EXPECT_EQ(gridOnly.pixelColor(int(1 * s.pitch() + 2), 2), QColor(Qt::red));
}

TEST(DotMatrix, GlowOnlyInDarkAndNeverResizes)
{
    const DotScale s{4, 2, 4};
    auto draw = [&](bool dark) {
        QImage img(QSize(60, 60), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        DotMatrix::paint(p, {20, 10}, "I", s, DotInk::solid(Color::fixed(Qt::white)),
                         std::nullopt, true, dark, 1);
        return img;
    };
    // Just left of the "I"'s top bar (columns 1 to 3): glow shows there only in dark.
    EXPECT_GT(draw(true).pixelColor(20 + 4, 12).alpha(), 0);
    EXPECT_EQ(draw(false).pixelColor(20 + 4, 12).alpha(), 0);
    DotMatrixText t("I", s, DotInk::solid(Color::fixed(Qt::white)), std::nullopt, true);
    // 5*4 + 4*2 by 7*4 + 6*2: the glow is on, yet adds no margin.
    EXPECT_EQ(t.sizeHint(), QSize(28, 40));
}

TEST(DotMatrix, ReadoutSweepsAgainOnlyWhenTheTextChanges)
{
    MotionClock::freeze(10);
    DotMatrixReadout r("12:00", {2, 1, 2}, DotInk::burnInk(), std::nullopt, false, 1.0);
    r.show();
    // Two seconds overrun the one-second sweep, so progress must stop at 1. Moving the clock is
    // not enough here; the tick makes the animator read it.
    MotionClock::advance(2);
    const_cast<Animator&>(r.sweepAnimator()).tick();
    EXPECT_DOUBLE_EQ(r.progress(), 1);
    r.setInk(DotInk::solid(Color::fixed(Qt::red)));
    EXPECT_DOUBLE_EQ(r.progress(), 1);
    r.setText("12:01");
    EXPECT_DOUBLE_EQ(r.progress(), 0);
    MotionClock::advance(0.5);
    const_cast<Animator&>(r.sweepAnimator()).tick();
    EXPECT_NEAR(r.progress(), 0.5, 1e-9);
    // The clock is shared state, so leaving it frozen would carry over into later tests in the
    // same process.
    MotionClock::unfreeze();
}

TEST(DotMatrix, UnderReducedMotionAReadoutIsAllThereAtOnce)
{
    MotionClock::freeze(10);
    QWidget root;
    // Set before the readout exists, so its very first sweep is already covered. No clock step or
    // tick follows: progress has to be 1 straight away.
    ViewEnvironment::install(&root)->setReduceMotion(true);
    auto* r = new DotMatrixReadout("12:00", {2, 1, 2}, DotInk::burnInk(), std::nullopt, false, 1.0, &root);
    root.show();
    EXPECT_DOUBLE_EQ(r->progress(), 1);
    EXPECT_FALSE(r->sweepAnimator().isRunning());
    r->setText("12:01");
    EXPECT_DOUBLE_EQ(r->progress(), 1);
    EXPECT_FALSE(r->sweepAnimator().isRunning());
    MotionClock::unfreeze();
}

TEST(DotMatrix, FittedReadoutPicksTheLargestThatFits)
{
    const DotScale big{3.2, 1.8, 4.4};
    const DotScale small{2.2, 1.3, 3.2};
    FittedMatrixReadout f("TUESDAY", {big, small}, DotInk::burnInk(), std::nullopt, false, 0.3);
    // Seven glyphs of 23.2 plus six spaces of 4.4 come to 188.8, rounded up to 189. Truncating to
    // 188 would leave the big scale too little room.
    const int bigWidth = int(std::ceil(DotMatrix::size("TUESDAY", big).width()));
    // Shown first because Qt holds back resize events for a hidden widget until it is shown.
    f.show();
    f.resize(bigWidth, 40);
    EXPECT_EQ(f.shownIndex(), 0);
    f.resize(bigWidth - 1, 40);
    EXPECT_EQ(f.shownIndex(), 1);
    f.resize(10, 40);
    EXPECT_EQ(f.shownIndex(), 1); // none fits: the last
}
