/*
 * Checks that a widget renders to an image of the right size and place at pixel ratios 1 and 2,
 * with or without a graphics effect, and that images compare with a tolerance or against a stored
 * PNG. Small painted squares with known edges let the expected pixels be worked out by hand.
 */
#include "ui/kit/RenderHarness.h"

#include <QGraphicsEffect>
#include <QPainter>
#include <QTest>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

using namespace corvantis;

namespace {
// Leaves a transparent margin of 2 around the red, so tests can tell painted pixels from untouched
// ones.
class Square : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(QRect(2, 2, 6, 6), Qt::red);
    }
};
// Draws its widget's picture where the widget is, as an entrance that has come to rest does.
class AtRest : public QGraphicsEffect {
protected:
    void draw(QPainter* painter) override
    {
        QPoint offset;
        // The offset says where the picture belongs in the painter's coordinates; dropping it
        // would shift the drawing.
        const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        painter->drawPixmap(offset, picture);
    }
};

// Grows a box around each pixel that is not fully transparent; an image with nothing drawn gives a
// null rectangle.
QRect drawnArea(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QRect area;
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(argb.pixel(x, y)) > 0)
                area |= QRect(x, y, 1, 1);
    return area;
}
} // namespace

// A screen beside a 216-wide rail, drawn through an effect of its own (as a tab is while it
// comes in): its picture is the screen's own, in its own place, at either pixel ratio.
TEST(RenderHarness, AWidgetDrawnThroughItsOwnEffectIsDrawnInPlace)
{
    QWidget window;
    window.resize(600, 300);
    auto* screen = new QWidget(&window);
    screen->setGeometry(216, 26, 384, 274);
    auto* square = new Square;
    square->setParent(screen);
    square->setGeometry(20, 30, 10, 10);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The plain pass must come first, because the effect set in the second pass stays on the
    // widget.
    for (bool effect : {false, true}) {
        SCOPED_TRACE(effect);
        if (effect)
            screen->setGraphicsEffect(new AtRest);
        for (qreal ratio : {1.0, 2.0}) {
            const QImage picture = RenderHarness::render(screen, ratio);
            EXPECT_EQ(picture.size(), QSize(384, 274) * ratio);
            // The square sits at (20, 30) and paints from 2 inside it, hence (22, 32) and 6 by 6;
            // at ratio 2 that is (44, 64) and 12 by 12. The screen's own offset of 216 must not
            // show up.
            EXPECT_EQ(drawnArea(picture), QRect(QPoint(22, 32) * ratio, QSize(6, 6) * ratio));
        }
        EXPECT_EQ(screen->graphicsEffect() != nullptr, effect) << "the screen keeps its effect";
    }
}

TEST(RenderHarness, RendersAtBothPixelRatiosAndComparesWithTolerance)
{
    Square w;
    w.resize(10, 10);
    const QImage one = RenderHarness::render(&w, 1);
    const QImage two = RenderHarness::render(&w, 2);
    EXPECT_EQ(one.size(), QSize(10, 10));
    EXPECT_EQ(two.size(), QSize(20, 20));
    EXPECT_EQ(one.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(one.pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(two.pixelColor(15, 15), QColor(Qt::red));

    QImage shifted = one.copy();
    shifted.setPixelColor(0, 0, QColor(10, 0, 0, 10));
    const auto c = RenderHarness::compare(one, shifted, 8);
    EXPECT_TRUE(c.sameSize);
    EXPECT_EQ(c.maxChannelDelta, 10);
    // One pixel of 100 differs, and its alpha is off by 10, which is over the tolerance of 8.
    EXPECT_DOUBLE_EQ(c.differingFraction, 0.01);
    EXPECT_FALSE(RenderHarness::compare(one, two, 8).sameSize);

    QTemporaryDir dir;
    const QString ref = dir.filePath("ref.png");
    EXPECT_FALSE(RenderHarness::matchReference(one, ref).isEmpty()); // no reference yet
    ASSERT_TRUE(RenderHarness::writePng(one, ref));
    // An empty string means a match; a missing reference or one of another size gives a non-empty
    // result.
    EXPECT_EQ(RenderHarness::matchReference(one, ref), QString());
    EXPECT_FALSE(RenderHarness::matchReference(two, ref).isEmpty());
}
