#include "support/LaunchFrameFolder.h"
#include "ui/art/LaunchSplash.h"
#include "ui/kit/DebugLaunch.h"
#include "ui/kit/MotionClock.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace corvantis;
using corvantis::test::LaunchFrameFolder;

namespace {

struct Args {
    explicit Args(QStringList list)
    {
        list.prepend("corvantis");
        DebugLaunch::overrideArguments(list);
    }
    ~Args() { DebugLaunch::overrideArguments(std::nullopt); }
};

} // namespace

TEST(LaunchTimeline, FramesAndTheFlightFollowTheClock)
{
    using namespace LaunchTimeline;
    EXPECT_EQ(frame(0.2, 11), -1);
    EXPECT_EQ(frame(std::nan(""), 11), -1);
    EXPECT_EQ(frame(0.34, 11), 0);
    EXPECT_EQ(frame(0.34 + 0.075 * 3.5, 11), 3);
    EXPECT_EQ(frame(99, 11), 11);
    // With twelve frames the last shows at 1.165 s and the splash ends at 2.085 s.
    EXPECT_NEAR(lastAt(11), 1.165, 1e-9);
    EXPECT_NEAR(endAt(11), 2.085, 1e-9);
    // With one frame the flight runs from 0.7 s to 1.26 s.
    EXPECT_EQ(leave(0.69, 0), 0);
    EXPECT_GT(leave(0.71, 0), 0);
    EXPECT_EQ(leave(1.26, 0), 1);
    EXPECT_NEAR(endAt(0), 1.26, 1e-9);
    EXPECT_NEAR(easeInOutCubic(0.25), 0.0625, 1e-9);
    EXPECT_NEAR(easeInOutCubic(0.75), 0.9375, 1e-9);
}

TEST(LaunchTimeline, SceneAtKnownMoments)
{
    using namespace LaunchTimeline;
    const QSizeF area(980, 600);
    // Frozen at 0.2 s: the empty frame under a full veil, popping in 12 pt above the middle.
    const Scene early = scene(0.2, 11, area, std::nullopt);
    EXPECT_EQ(early.frame, -1);
    EXPECT_EQ(early.veilOpacity, 1);
    EXPECT_NEAR(early.opacity, 0.963, 0.001);
    EXPECT_NEAR(early.scale, 0.998, 0.001);
    EXPECT_EQ(early.centre, QPointF(490, 288));

    // Past the end with a target: on the target, at its width, invisible; the veil gone.
    const QRectF target(20, 40, 28, 28);
    const Scene done = scene(endAt(11) + 1, 11, area, target);
    EXPECT_EQ(done.centre, target.center());
    EXPECT_NEAR(done.scale, 28.0 / 176, 1e-9);
    EXPECT_EQ(done.opacity, 0);
    EXPECT_EQ(done.veilOpacity, 0);

    // Without a target the mark shrinks to 0.6 in place and fades with the flight.
    const Scene mid = scene(lastAt(11) + 0.36 + 0.28, 11, area, std::nullopt);
    EXPECT_EQ(mid.centre, QPointF(490, 288));
    EXPECT_NEAR(mid.opacity, 0.5, 1e-9);
    EXPECT_NEAR(mid.scale, 0.5 * 1 + 0.5 * 0.6, 1e-9);
    // With a target the mark keeps full opacity until the final 0.1 s.
    EXPECT_EQ(scene(lastAt(11) + 0.8, 11, area, target).opacity, 1);
    EXPECT_LT(scene(lastAt(11) + 0.87, 11, area, target).opacity, 1);

    // The sheen runs from lastAt + 0.06 to lastAt + 0.52 across ±123.2 pt.
    EXPECT_FALSE(scene(lastAt(11) + 0.05, 11, area, target).sheenShown);
    EXPECT_TRUE(scene(lastAt(11) + 0.2, 11, area, target).sheenShown);
    EXPECT_FALSE(scene(lastAt(11) + 0.53, 11, area, target).sheenShown);
    EXPECT_NEAR(scene(lastAt(11) + 0.06 + 0.23, 11, area, target).sheenShift, 0, 1e-9);
    EXPECT_NEAR(scene(lastAt(11) + 0.06, 11, area, target).sheenShift, -123.2, 1e-9);
}

TEST(LaunchFrames, BothSetsMustLoadWithTheSameLength)
{
    {
        LaunchFrameFolder folder(3, 3);
        const auto frames = LaunchFrames::load();
        ASSERT_TRUE(frames);
        EXPECT_EQ(frames->last(), 2);
    }
    {
        LaunchFrameFolder folder(3, 2);
        EXPECT_FALSE(LaunchFrames::load());
    }
    {
        // A gap ends the light set after frame 0, so the sets differ.
        LaunchFrameFolder folder(3, 3, true);
        EXPECT_FALSE(LaunchFrames::load());
    }
    {
        LaunchFrameFolder folder(0, 0);
        EXPECT_FALSE(LaunchFrames::load());
    }
    // The bundled frames load.
    const auto bundled = LaunchFrames::load();
    ASSERT_TRUE(bundled);
    EXPECT_GE(bundled->last(), 1);
    EXPECT_EQ(bundled->image(-1, true).size(), bundled->image(99, false).size());
}

TEST(LaunchSplash, FinishesOnceWhateverEndsIt)
{
    MotionClock::freeze(50);
    QWidget host;
    host.resize(400, 300);
    auto* splash = new LaunchSplash(std::nullopt, &host);
    splash->setGeometry(host.rect());
    QSignalSpy finished(splash, &LaunchSplash::finished);
    host.show();
    ASSERT_TRUE(splash->frames());
    QTest::mouseClick(splash, Qt::LeftButton);
    EXPECT_EQ(finished.count(), 1);
    // The timer running out afterwards calls nothing more.
    QTest::qWait(int(LaunchTimeline::endAt(splash->frames()->last()) * 1000) + 100);
    EXPECT_EQ(finished.count(), 1);
    MotionClock::unfreeze();
}

TEST(LaunchSplash, WithoutFramesItFinishesAtOnce)
{
    LaunchFrameFolder broken(2, 1);
    QWidget host;
    auto* splash = new LaunchSplash(std::nullopt, &host);
    QSignalSpy finished(splash, &LaunchSplash::finished);
    host.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, 1000));
}

TEST(LaunchSplash, AFrozenMomentWaitsForAClick)
{
    {
        Args args({"-cv-launch-at", "0.8"});
        QWidget host;
        auto* splash = new LaunchSplash(std::nullopt, &host);
        QSignalSpy finished(splash, &LaunchSplash::finished);
        host.show();
        EXPECT_EQ(splash->elapsed(), 0.8);
        QTest::qWait(int(LaunchTimeline::endAt(splash->frames()->last()) * 1000) + 100);
        EXPECT_EQ(finished.count(), 0);
        QTest::mouseClick(splash, Qt::LeftButton);
        EXPECT_EQ(finished.count(), 1);
    }
    {
        // A value that is no number is ignored: the splash runs in real time.
        Args args({"-cv-launch-at", "soon"});
        QWidget host;
        auto* splash = new LaunchSplash(std::nullopt, &host);
        EXPECT_EQ(splash->frozenAt(), std::nullopt);
    }
}

// The splash covers the window (and the window beneath goes undrawn) only while its veil hides
// all of it: from the first frame until a moment before the veil starts to fade, never after the
// splash has ended or when it has nothing to show.
TEST(LaunchSplash, TheWindowBeneathGoesUndrawnOnlyWhileTheVeilHidesIt)
{
    const auto bundled = LaunchFrames::load();
    ASSERT_TRUE(bundled);
    const double fadeStarts = LaunchTimeline::lastAt(bundled->last()) + 0.36;
    struct Row {
        const char* name;
        double at;
        bool covers;
    };
    const Row rows[] = {
        {"the first moment", 0.05, true},
        {"the mark drawn", LaunchTimeline::leadIn + 0.1, true},
        {"just before the fade", fadeStarts - 0.05, false},
        {"fading", fadeStarts + 0.2, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Args args({"-cv-launch-at", QString::number(row.at)});
        QWidget host;
        host.resize(400, 300);
        auto* splash = new LaunchSplash(std::nullopt, &host);
        splash->setGeometry(host.rect());
        host.show();
        ASSERT_TRUE(splash->frames());
        EXPECT_EQ(splash->testAttribute(Qt::WA_OpaquePaintEvent), row.covers);
        if (row.covers) {
            // Ended by a click: from then on it may fade, so the window is drawn again.
            QTest::mouseClick(splash, Qt::LeftButton);
            EXPECT_FALSE(splash->testAttribute(Qt::WA_OpaquePaintEvent));
        }
    }
    {
        SCOPED_TRACE("no frames");
        LaunchFrameFolder broken(2, 1);
        QWidget host;
        host.resize(400, 300);
        auto* splash = new LaunchSplash(std::nullopt, &host);
        splash->setGeometry(host.rect());
        host.show();
        EXPECT_FALSE(splash->testAttribute(Qt::WA_OpaquePaintEvent));
    }
}
