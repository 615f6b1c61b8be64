#include "DiagramFixtures.h"
#include "support/MotionSteps.h"

#include "ui/design/Transition.h"
#include "ui/design/Motion.h"
#include "ui/diagrams/BodyText.h"
#include "ui/diagrams/DiagramCard.h"
#include "ui/diagrams/DiagramContent.h"
#include "ui/diagrams/DiagramViewer.h"
#include "ui/diagrams/DiagramViewport.h"
#include "ui/kit/Animator.h"
#include "ui/kit/MotionClock.h"
#include "ui/kit/RenderHarness.h"
#include "ui/kit/ViewEnvironment.h"
#include "ui/kit/WaitClock.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <gtest/gtest.h>

using namespace corvantis;
using namespace corvantis::test;
using namespace corvantis::diagramfixtures;

namespace {

void hover(QWidget* w, bool inside)
{
    if (inside) {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(w, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(w, &leave);
    }
}

} // namespace

TEST(DiagramCard, OpensOnlyWhenItsOwnerLetsIt)
{
    MotionClock::freeze(0);
    QWidget stage;
    int opened = 0;
    auto* open = new DiagramCard(parsed(groupedFlowText()), false, [&] { ++opened; }, &stage);
    auto* closed = new DiagramCard(parsed(groupedFlowText()), false, {}, &stage);
    open->setGeometry(0, 0, 400, open->heightForWidth(400));
    closed->setGeometry(0, open->height() + 10, 400, closed->heightForWidth(400));
    stage.resize(400, closed->geometry().bottom() + 1);
    stage.show();
    // Showing the window can bring its own enter and leave events; let them pass first.
    QTest::qWait(30);

    hover(open, true);
    MotionClock::advance(2);
    EXPECT_TRUE(open->hovering());
    // The tag follows on the animation's next frame, which a loaded machine may run late.
    EXPECT_TRUE(QTest::qWaitFor([&] { return open->tagOpacity() > 0.999; }, 2000)) << open->tagOpacity();
    QTest::mouseClick(open, Qt::LeftButton, {}, QPoint(390, open->height() - 5));  // anywhere on it
    EXPECT_EQ(opened, 1);
    hover(open, false);
    MotionClock::advance(2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return open->tagOpacity() < 0.001; }, 2000)) << open->tagOpacity();

    hover(closed, true);
    EXPECT_FALSE(closed->hovering());
    EXPECT_EQ(closed->tagOpacity(), 0);
    QTest::mouseClick(closed, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(opened, 1);
    MotionClock::unfreeze();
}

TEST(DiagramCard, CollapsedCardsStopAtTheCap)
{
    const Diagram tall = parsed(sequenceText());
    ASSERT_GT(DiagramContent::naturalSize(tall).height(), 400);
    DiagramCard collapsed(tall, true, {});
    DiagramCard full(tall, false, {});
    const int w = int(DiagramContent::naturalSize(tall).width());
    EXPECT_EQ(collapsed.heightForWidth(w), 220);
    EXPECT_TRUE(collapsed.content()->drawing()->viewportLayout().fades(w));
    EXPECT_EQ(full.heightForWidth(w), int(std::ceil(DiagramContent::naturalSize(tall).height())));
}

TEST(DiagramViewer, StepsFitAndPercentages)
{
    const struct {
        qreal zoom;
        qreal up;
        qreal down;
    } rows[] = {
        {1.0, 1.25, 0.8}, {0.9, 1.0, 0.8},   {1.0005, 1.25, 0.8}, {4.0, 4.0, 3.0},
        {0.5, 0.65, 0.5}, {5.0, 4.0, 4.0},   {0.3, 0.5, 0.5},     {0.2, 0.5, 0.5},
    };
    for (const auto& r : rows) {
        EXPECT_DOUBLE_EQ(DiagramViewer::stepped(r.zoom, 1), r.up) << r.zoom;
        EXPECT_DOUBLE_EQ(DiagramViewer::stepped(r.zoom, -1), r.down) << r.zoom;
    }
    DiagramViewer viewer(parsed(selfLoopText()), selfLoopText());
    viewer.pinch(0.65);
    viewer.endPinch();
    EXPECT_EQ(viewer.zoomText(), QStringLiteral("65%"));
    viewer.step(1);
    viewer.step(1);
    EXPECT_EQ(viewer.zoomText(), QStringLiteral("100%"));
    viewer.step(1);
    EXPECT_EQ(viewer.zoomText(), QStringLiteral("125%"));
    // A pinch shows at once, commits at its end, and keeps within 25 % to 600 %.
    viewer.pinch(2);
    EXPECT_DOUBLE_EQ(viewer.zoom(), 1.25);
    EXPECT_DOUBLE_EQ(viewer.live(), 2);
    viewer.endPinch();
    EXPECT_DOUBLE_EQ(viewer.zoom(), 2.5);
    EXPECT_DOUBLE_EQ(viewer.live(), 1);
    viewer.pinch(10);
    viewer.endPinch();
    EXPECT_DOUBLE_EQ(viewer.zoom(), 6);
    viewer.step(1);
    EXPECT_DOUBLE_EQ(viewer.zoom(), 4) << "past the last step, + comes back to it";
    viewer.fit();
    EXPECT_DOUBLE_EQ(viewer.zoom(), 1);
    EXPECT_EQ(viewer.caption(), QStringLiteral("flowchart \u00B7 3 nodes \u00B7 4 links"));
    EXPECT_EQ(DiagramViewer(parsed(groupedFlowText()), {}).caption().left(19), QStringLiteral("flowchart \u00B7 grouped"));
    EXPECT_TRUE(DiagramViewer(parsed(sequenceText()), {}).caption().startsWith(QStringLiteral("sequence \u00B7 3 participants")));
}

// Shown, the canvas shrinks a large diagram to the area and leaves a small one at 100 %; the
// shortcuts zoom, and while the source shows they and the zoom buttons do nothing.
TEST(DiagramViewer, FitsOnAppearingAndKeysFollowTheSourceToggle)
{
    QString big = QStringLiteral("flowchart LR\n");
    for (int i = 0; i < 40; ++i)
        big += QStringLiteral("n%1[A rather long node label %1] --> n%2\n").arg(i).arg(i + 1);
    DiagramViewer large(parsed(big), big);
    large.resize(1040, 720);
    large.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return large.zoom() < 1; }, 2000));
    EXPECT_GT(large.zoom(), 0);
    const qreal fitted = large.zoom();

    DiagramViewer small(parsed(selfLoopText()), selfLoopText());
    small.resize(1040, 720);
    small.show();
    QTest::qWait(50);
    EXPECT_DOUBLE_EQ(small.zoom(), 1);

    large.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&large));
    large.setFocus();
    QTest::keyClick(&large, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(large.zoom(), DiagramViewer::stepped(fitted, 1));
    QTest::keyClick(&large, Qt::Key_0, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(large.zoom(), 1);
    large.toggleSource();
    EXPECT_TRUE(large.showingSource());
    QTest::keyClick(&large, Qt::Key_Minus, Qt::ControlModifier);
    large.step(-1);
    large.fit();
    EXPECT_DOUBLE_EQ(large.zoom(), 1);
    // Back to the drawing: fitted again, the earlier zoom gone.
    large.toggleSource();
    EXPECT_TRUE(QTest::qWaitFor([&] { return large.zoom() == fitted; }, 2000)) << large.zoom();
    int done = 0;
    QObject::connect(&large, &DiagramViewer::doneRequested, [&] { ++done; });
    QTest::keyClick(&large, Qt::Key_Escape);
    EXPECT_EQ(done, 1);
}

// The toggle between drawing and source glides: the panes cross-fade (the one going leaves a
// picture of itself fading over the one coming) and the zoom controls dim to 0.35 and back, frame
// by frame on the pinned motion clock; under reduced motion all of it lands at once.
TEST(DiagramViewer, TheSourceToggleCrossFadesAndDimsTheZoomOnTheGlideSpring)
{
    MotionClock::freeze(0);
    DiagramViewer viewer(parsed(stateText()), stateText());
    viewer.resize(1040, 720);
    viewer.show();
    stepMotion(3);
    const auto glide = [](double seconds) { return springAt(Motion::glide(), {0, 0}, 1, seconds).position; };

    viewer.toggleSource();
    QWidget* ghost = viewer.findChild<TransitionGhost*>();
    ASSERT_NE(ghost, nullptr) << "the drawing fades out in place";
    QWidget* sourcePane = viewer.findChild<BodyText*>()->parentWidget()->parentWidget();
    EXPECT_TRUE(Transition::entering(sourcePane)) << "the source comes in over it";
    stepMotion(0.12);
    const double g = glide(0.12);
    EXPECT_NEAR(viewer.zoomControlsOpacity(), 1 - (1 - DiagramViewer::dimmedZoomControls) * g, 1e-6);
    // The picture left behind is as faint as what is left of the glide.
    const QImage alone = RenderHarness::render(ghost, 1).convertToFormat(QImage::Format_ARGB32);
    int strongest = 0;
    for (int y = 0; y < alone.height(); y += 4)
        for (int x = 0; x < alone.width(); x += 4)
            strongest = std::max(strongest, qAlpha(alone.pixel(x, y)));
    EXPECT_NEAR(strongest, 255 * (1 - g), 3);
    stepMotion(3);
    EXPECT_FALSE(viewer.findChild<TransitionGhost*>());
    EXPECT_NEAR(viewer.zoomControlsOpacity(), DiagramViewer::dimmedZoomControls, 1e-6);

    viewer.toggleSource();
    stepMotion(0.12);
    EXPECT_NEAR(viewer.zoomControlsOpacity(),
                DiagramViewer::dimmedZoomControls + (1 - DiagramViewer::dimmedZoomControls) * g, 1e-6);
    stepMotion(3);
    EXPECT_DOUBLE_EQ(viewer.zoomControlsOpacity(), 1);

    ViewEnvironment::install(&viewer)->setReduceMotion(true);
    viewer.toggleSource();
    EXPECT_FALSE(viewer.findChild<TransitionGhost*>());
    EXPECT_DOUBLE_EQ(viewer.zoomControlsOpacity(), DiagramViewer::dimmedZoomControls);
    MotionClock::unfreeze();
}

// A copy puts the picture on the clipboard at 2 pixels per point with 24 points around it,
// and says "Copied" for 1.6 seconds, on the pinned wait clock.
TEST(DiagramViewer, CopyImageSizesAndFeedback)
{
    EXPECT_DOUBLE_EQ(DiagramViewer::copyScale({400, 300}), 2);
    const QSize small = ((QSizeF(400, 300) + QSizeF(48, 48)) * DiagramViewer::copyScale({400, 300})).toSize();
    EXPECT_EQ(small, QSize(896, 696));
    // Past 8192 pixels the longer side is exactly 8192.
    const qreal s = DiagramViewer::copyScale({5000, 1000});
    EXPECT_DOUBLE_EQ(s, 8192.0 / 5048);
    EXPECT_NEAR(5048 * s, 8192, 1e-9);
    EXPECT_NEAR(1048 * s, 1700.8, 0.1);

    QWidget stage;
    ViewEnvironment::install(&stage)->setDarkOverride(true);
    auto* viewer = new DiagramViewer(parsed(stateText()), stateText(), &stage);
    const QSizeF natural = viewer->natural();
    QApplication::clipboard()->clear();
    WaitClock::pin();
    viewer->copyImage();
    EXPECT_TRUE(viewer->copied());
    const QImage copied = QApplication::clipboard()->image();
    ASSERT_FALSE(copied.isNull());
    EXPECT_EQ(copied.width(), int(std::ceil((natural.width() + 48) * 2)));
    EXPECT_EQ(copied.height(), int(std::ceil((natural.height() + 48) * 2)));
    // On the page ground, corner to corner.
    EXPECT_EQ(copied.pixelColor(1, 1).rgb(), QColor(0x0F, 0x12, 0x18).rgb());
    // A second copy does not put off the first one's reset: "Copied" goes 1.6 s after the
    // first copy, before the second copy's own reset is due.
    WaitClock::advance(1.0);
    viewer->copyImage();
    WaitClock::advance(0.59);
    EXPECT_TRUE(viewer->copied());
    WaitClock::advance(0.01);
    EXPECT_FALSE(viewer->copied());
    WaitClock::unpin();
}
