/*
 * Checks pieces that enter, leave, cross-fade and fold by stepping a frozen motion clock and
 * comparing rendered pixels with blends worked out in the test. The fixture freezes the clock
 * before each test and releases it afterwards, so every in-between state is reached at a known
 * moment. Pieces that leave or change put a fading picture on the stage, which Transition::fading
 * lists until it is done. Under reduced motion the same calls land on their end state with no step
 * at all.
 */
#include "ui/design/FoldBox.h"
#include "support/MotionSteps.h"
#include "ui/design/Motion.h"
#include "ui/design/PresenceEffect.h"
#include "ui/design/Transition.h"
#include "ui/kit/Animator.h"
#include "ui/kit/MotionClock.h"
#include "ui/kit/RenderHarness.h"
#include "ui/kit/ViewEnvironment.h"

#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <cmath>

using namespace corvantis;
using namespace corvantis::test;

namespace {

const QColor kGround(20, 20, 20);

// A plain block of one colour.
class Block : public QWidget {
public:
    Block(QColor colour, QWidget* parent) : QWidget(parent), colour(colour) {}
    QColor colour;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour); }
};

// A dark stage with the motion clock frozen; time moves only when a test steps it.
class TransitionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes before any transition is started, so that each one begins on the pinned time.
        MotionClock::freeze(50);
        stage.resize(240, 120);
        stage.setAutoFillBackground(true);
        QPalette p = stage.palette();
        p.setColor(QPalette::Window, kGround);
        stage.setPalette(p);
        ViewEnvironment::install(&stage)->setDarkOverride(true);
    }
    // The clock is shared by the process and must run again for the tests that follow.
    void TearDown() override { MotionClock::unfreeze(); }

    // Renders the whole stage anew on each call, so it shows the state after the latest step. The
    // coordinates are the stage's own.
    QColor at(int x, int y) { return RenderHarness::render(&stage, 1).pixelColor(x, y); }

    // `top` over `bottom` at an opacity, as the painter blends them.
    static QColor blend(QColor top, QColor bottom, double opacity)
    {
        // For example, red at 0.25 over the ground gives 255 * 0.25 + 20 * 0.75 = 78.75 in the red
        // channel, rounded to 79.
        const auto mix = [&](int a, int b) { return int(std::lround(a * opacity + b * (1 - opacity))); };
        return QColor(mix(top.red(), bottom.red()), mix(top.green(), bottom.green()), mix(top.blue(), bottom.blue()));
    }
    static bool near(QColor a, QColor b)
    {
        // Leaves alpha out and allows 3 steps in each channel, which takes up the rounding of the
        // painter's blending.
        return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 && std::abs(a.blue() - b.blue()) <= 3;
    }

    QWidget stage;
};

} // namespace

TEST_F(TransitionTest, AnEnteringPieceRisesIntoPlaceAsItFadesInWithoutLeavingItsPlace)
{
    auto* piece = new Block(Qt::red, &stage);
    piece->setGeometry(20, 30, 50, 20);
    stage.show();
    // A linear curve of one second makes progress equal to the time stepped, so the expected
    // values can be worked out by hand.
    Transition::enter(piece, TimedCurve::linear(1), QPointF(0, Transition::rise));
    EXPECT_TRUE(Transition::entering(piece));
    stepMotion(0.25);
    // A quarter of the way: 6 points below its place, at a quarter of its opacity.
    EXPECT_EQ(piece->geometry(), QRect(20, 30, 50, 20)) << "the layout's place is untouched";
    // With 6 points still to go, painting starts at y = 36. Row 33 is inside the piece's geometry
    // yet still bare, and row 40 is already covered.
    EXPECT_TRUE(near(at(30, 33), kGround));
    EXPECT_TRUE(near(at(30, 40), blend(Qt::red, kGround, 0.25))) << at(30, 40).name().toStdString();
    stepMotion(1);
    EXPECT_FALSE(Transition::entering(piece));
    EXPECT_EQ(piece->graphicsEffect(), nullptr) << "at rest it draws straight onto the window";
    EXPECT_TRUE(near(at(30, 31), Qt::red));
}

TEST_F(TransitionTest, ALeavingPieceLeavesAPictureThatShrinksTowardsItsLeadingEdgeAsItFades)
{
    auto* piece = new Block(Qt::red, &stage);
    piece->setGeometry(50, 20, 100, 40);
    stage.show();
    // The last argument is the scale reached at the end, so half way the picture stands at 1 - 0.5
    // * 0.5 = 0.75.
    Transition::leave(piece, TimedCurve::linear(1), 0.5);
    EXPECT_TRUE(piece->isHidden()) << "the piece itself is gone at once";
    // Stops here if there is no picture, since first() on the next line needs one.
    ASSERT_EQ(Transition::fading(&stage).size(), 1);
    auto* ghost = static_cast<TransitionGhost*>(Transition::fading(&stage).first());
    EXPECT_EQ(ghost->geometry(), QRect(50, 20, 100, 40));
    stepMotion(0.5);
    // Half way: opacity 0.5 at three quarters of its size, about the middle of its leading edge:
    // x from 50 to 125, y from 25 to 55.
    EXPECT_DOUBLE_EQ(ghost->opacity(), 0.5);
    EXPECT_DOUBLE_EQ(ghost->scale(), 0.75);
    const QColor half = blend(Qt::red, kGround, 0.5);
    EXPECT_TRUE(near(at(52, 40), half));
    EXPECT_TRUE(near(at(122, 40), half));
    // x = 128 is past the shrunken edge at 125 but inside the original one at 150, so the ground
    // shows only if the picture has shrunk.
    EXPECT_TRUE(near(at(128, 40), kGround)) << "the trailing side has drawn in";
    EXPECT_TRUE(near(at(60, 22), kGround)) << "the top has drawn in towards the middle";
    EXPECT_TRUE(near(at(60, 52), half));
    stepMotion(1);
    EXPECT_TRUE(Transition::fading(&stage).isEmpty());
    EXPECT_TRUE(near(at(60, 40), kGround));
}

TEST_F(TransitionTest, AChangeInPlaceFadesTheOldLookOverTheNew)
{
    auto* piece = new Block(Qt::red, &stage);
    piece->setGeometry(10, 10, 60, 30);
    stage.show();
    // Has to run before the colour changes, because it takes the old look as a picture.
    Transition::crossFade(piece, TimedCurve::linear(1));
    piece->colour = Qt::blue;
    piece->update();
    stepMotion(0.25);
    // The new look is at full strength underneath while the old one has faded to 0.75: red is
    // about 191 and blue about 64.
    EXPECT_TRUE(near(at(40, 20), blend(Qt::red, Qt::blue, 0.75))) << at(40, 20).name().toStdString();
    stepMotion(1);
    EXPECT_TRUE(Transition::fading(&stage).isEmpty());
    EXPECT_TRUE(near(at(40, 20), Qt::blue));
}

TEST_F(TransitionTest, UnderReducedMotionPiecesComeGoAndChangeAtOnce)
{
    // Set before the transitions start, as they are expected to land within the call itself.
    ViewEnvironment::at(&stage)->setReduceMotion(true);
    auto* coming = new Block(Qt::red, &stage);
    coming->setGeometry(0, 0, 40, 40);
    auto* going = new Block(Qt::green, &stage);
    going->setGeometry(50, 0, 40, 40);
    auto* changing = new Block(Qt::blue, &stage);
    changing->setGeometry(100, 0, 40, 40);
    stage.show();
    Transition::enter(coming, Motion::glide(), QPointF(0, Transition::rise));
    Transition::leave(going, Motion::glide());
    Transition::crossFade(changing, Motion::crisp());
    EXPECT_FALSE(Transition::entering(coming));
    EXPECT_EQ(coming->graphicsEffect(), nullptr);
    EXPECT_TRUE(going->isHidden());
    EXPECT_TRUE(Transition::fading(&stage).isEmpty());

    auto* box = new FoldBox(new Block(Qt::red, nullptr), Motion::glide(), false, FoldBox::fadingInPlace, &stage);
    box->content()->setFixedHeight(60);
    box->setGeometry(150, 0, 80, 0);
    box->setOpen(true);
    // The clock has not been stepped since setOpen, so the box is already at its end value and
    // asks for the content's full 60 points.
    EXPECT_DOUBLE_EQ(box->unfolded(), 1);
    EXPECT_EQ(box->heightForWidth(80), 60);
}

TEST_F(TransitionTest, AFoldUnfoldsAndFoldsOnTheGlideSpringFadingItsContent)
{
    auto* column = new QVBoxLayout(&stage);
    column->setContentsMargins(0, 0, 0, 0);
    auto* content = new Block(Qt::red, nullptr);
    content->setFixedHeight(100);
    auto* box = new FoldBox(content, Motion::glide(), false, FoldBox::fadingInPlace, &stage);
    column->addWidget(box);
    // The stretch takes the spare height, so the box gets just the height it asks for.
    column->addStretch(1);
    stage.show();
    // Showing and laying out widgets goes through posted events, so they have to be handled before
    // sizes and visibility are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(box->heightForWidth(240), 0);
    EXPECT_FALSE(content->isVisibleTo(&stage)) << "folded away, nothing of it takes a click";
    QSignalSpy settled(box, &FoldBox::settled);

    box->setOpen(true);
    stepMotion(0.1);
    // The expected value comes from the same spring, starting at rest at 0 and heading for 1, so
    // the test holds if the glide's settings are tuned.
    const double out = springAt(Motion::glide(), {0, 0}, 1, 0.1).position;
    // Both bounds make sure the spring is in mid-flight; near either end the checks below could
    // pass without any animation.
    ASSERT_GT(out, 0.1);
    ASSERT_LT(out, 0.9);
    EXPECT_EQ(box->heightForWidth(240), int(std::lround(100 * out)));
    EXPECT_EQ(box->height(), int(std::lround(100 * out))) << "the layout gives the box its height as it moves";
    auto* fade = qobject_cast<PresenceEffect*>(content->graphicsEffect());
    ASSERT_NE(fade, nullptr);
    // The opacity follows the same position as the height, so the two cannot drift apart.
    EXPECT_NEAR(fade->opacity(), out, 1e-9);
    EXPECT_EQ(content->height(), 100) << "the content keeps its height and is cut at the box's edge";

    stepMotion(3);
    EXPECT_EQ(box->height(), 100);
    EXPECT_EQ(content->graphicsEffect(), nullptr);
    // One signal for the whole run, carrying true for open; the steps in between send none.
    ASSERT_EQ(settled.size(), 1);
    EXPECT_TRUE(settled.first().first().toBool());

    // Content that grows while open takes the box with it.
    content->setFixedHeight(140);
    // A new height travels up through the nested layouts by posted events, which can post further
    // ones, so a single pass may not reach the column.
    for (int round = 0; round < 3; ++round)
        QCoreApplication::processEvents();
    EXPECT_EQ(box->height(), 140);

    box->setOpen(false);
    stepMotion(0.1);
    // Folding runs from 1 to 0 and scales the content's present height of 140, not the 100 it had
    // when it was opened.
    const double back = springAt(Motion::glide(), {1, 0}, 0, 0.1).position;
    EXPECT_EQ(box->height(), int(std::lround(140 * back)));
    stepMotion(3);
    EXPECT_EQ(box->height(), 0);
    EXPECT_FALSE(content->isVisibleTo(&stage));
    // Folding adds a second signal, this time carrying false.
    ASSERT_EQ(settled.size(), 2);
    EXPECT_FALSE(settled.last().first().toBool());
}
