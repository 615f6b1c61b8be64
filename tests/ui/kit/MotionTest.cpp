/*
 * Checks spring and timed curves as plain functions of time, then an animator that follows them.
 * The animator cases freeze the clock, advance it by hand and call tick to bring the value up to
 * date, so results do not depend on real time.
 */
#include "ui/kit/Animator.h"
#include "ui/kit/MotionClock.h"

#include <gtest/gtest.h>
#include <cmath>

using namespace corvantis;

namespace {
struct FrozenClock {
    FrozenClock() { MotionClock::freeze(100); }
    ~FrozenClock() { MotionClock::unfreeze(); }
};

// The largest value reached while a spring moves from 0 to 1.
double peak(const SpringCurve& spring)
{
    double best = 0;
    // 400 samples 0.005 apart cover the first two seconds.
    for (int i = 1; i <= 400; ++i)
        best = std::max(best, springAt(spring, {0, 0}, 1, i * 0.005).position);
    return best;
}
} // namespace

TEST(Motion, CriticalSpringNeverOvershootsAndUnderdampedDoes)
{
    EXPECT_LE(peak({0.16, 1.0, 0}), 1.0 + 1e-9);
    // At damping 0.62 the overshoot is about exp(-0.62π / sqrt(1 - 0.62²)), roughly 0.08, so the
    // peak clears 1.05.
    EXPECT_GT(peak({0.34, 0.62, 0}), 1.05);
    // Settles at the target.
    EXPECT_NEAR(springAt({0.26, 0.92, 0}, {0, 0}, 1, 2).position, 1, 1e-6);
}

TEST(Motion, EaseOutCurveEndsAndIsAheadOfLinear)
{
    const TimedCurve ease = TimedCurve::easeOut(0.55);
    EXPECT_DOUBLE_EQ(ease.progressAt(0), 0);
    EXPECT_NEAR(ease.progressAt(1), 1, 1e-9);
    EXPECT_GT(ease.progressAt(0.3), 0.3);
    EXPECT_DOUBLE_EQ(TimedCurve::linear(1).progressAt(0.25), 0.25);
}

TEST(Motion, InterruptedSpringContinuesWithoutAJump)
{
    FrozenClock clock;
    Animator a(0);
    const SpringCurve crisp{0.26, 0.92, 0};
    a.animateTo(1, crisp);
    MotionClock::advance(0.08);
    a.tick();
    const double before = a.value();
    const double velocity = a.velocity();
    ASSERT_GT(before, 0.05);
    ASSERT_LT(before, 0.95);
    // Turning round in mid-flight must keep both position and velocity, even before the next tick.
    a.animateTo(-1, crisp);
    EXPECT_DOUBLE_EQ(a.value(), before);
    EXPECT_DOUBLE_EQ(a.velocity(), velocity);
    // The next frame is close to where the old motion was heading, not a restart from 0.
    MotionClock::advance(0.001);
    a.tick();
    EXPECT_NEAR(a.value(), before + velocity * 0.001, 0.01);
    MotionClock::advance(3);
    a.tick();
    EXPECT_FALSE(a.isRunning());
    EXPECT_DOUBLE_EQ(a.value(), -1);
}

TEST(Motion, TimedAnimationFollowsTheFrozenClock)
{
    FrozenClock clock;
    Animator a(0);
    a.animateTo(1, TimedCurve::linear(2));
    MotionClock::advance(0.5);
    a.tick();
    // Half a second of a two-second linear run is a quarter of the way.
    EXPECT_NEAR(a.value(), 0.25, 1e-9);
    a.jumpTo(0);
    EXPECT_FALSE(a.isRunning());
    EXPECT_DOUBLE_EQ(a.value(), 0);
}
