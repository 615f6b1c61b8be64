/*
 * Checks the small indicator controls at two levels: static helpers are called directly with
 * numbers, and painters or widgets are drawn so that single pixels can be read back. The animated
 * tests freeze MotionClock at zero, advance it by hand, tick the animators and compare what is
 * shown with the spring or curve worked out at the same moment. An advance alone moves nothing on
 * screen; the tick after it does. The clock and ScrollActivity::shared() outlive a single test, so
 * the animated tests unfreeze the clock as their last step.
 */
#include "ui/controls/DayBandStrip.h"
#include "ui/controls/Indicators.h"
#include "ui/controls/MetaTags.h"
#include "ui/controls/ScrollActivity.h"
#include "ui/controls/SpanStrip.h"
#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/kit/Animator.h"
#include "ui/kit/MotionClock.h"
#include "ui/kit/RenderHarness.h"
#include "ui/kit/ViewEnvironment.h"

#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace corvantis;

TEST(GlyphStrip, SegmentsLightLeftToRight)
{
    // Half of 12 segments is 6, so indices 0 to 5 are fully lit and the rest dark. The last
    // argument picks the full brightness: 0.72 when true, 0.86 when false.
    for (int i = 0; i < 12; ++i)
        EXPECT_DOUBLE_EQ(GlyphStrip::light(i, 12, 0.5, std::nullopt, true).lit, i < 6 ? 0.72 : 0)
            << i;
    // 0.55 of 10 segments is 5.5: index 4 is fully lit, while index 5 holds the remaining half and
    // gets half the brightness.
    EXPECT_NEAR(GlyphStrip::light(5, 10, 0.55, std::nullopt, false).lit, 0.86 * 0.5, 1e-9);
    EXPECT_DOUBLE_EQ(GlyphStrip::light(4, 10, 0.55, std::nullopt, false).lit, 0.86);
    // The sheen: centred on the first segment early in the cycle, with a glint on lit ones.
    const double early = (0.12) / 1.25; // phase whose centre is at u = 0
    // With one segment at full value the sheen sits right on it, adding 0.28 to the lit level of
    // 0.72 and giving a glint of 0.14.
    const auto lit = GlyphStrip::light(0, 1, 1, early, true);
    EXPECT_NEAR(lit.lit, 0.72 + 0.28, 1e-9);
    EXPECT_NEAR(lit.glint, 0.14, 1e-9);
    // One cycle takes 2.6 seconds, so three whole cycles plus 1.3 seconds is phase 0.5.
    EXPECT_DOUBLE_EQ(GlyphStrip::phaseAt(2.6 * 3 + 1.3), 0.5);

    // Past 100 % every segment is solid ignition; a strip of no segments draws nothing.
    QImage img(QSize(120, 4), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    GlyphStrip::paint(p, QRectF(0, 0, 120, 4), 1, 12, 0, true, std::nullopt, true);
    // Painted over the finished strip on purpose: if a count of zero drew anything, or cleared the
    // area, the pixel read below could change.
    GlyphStrip::paint(p, QRectF(0, 0, 120, 4), 1, 0, 0, false, std::nullopt, true);
    p.end();
    const QColor mid = img.pixelColor(60, 2);
    EXPECT_GT(mid.red(), 180);
    EXPECT_LT(mid.green(), 90);
}

TEST(Pips, BreathAndHalo)
{
    // The breath runs from 0.35 up to 1 and back in 1.2 seconds, with the peak at 0.6. Seven whole
    // periods land on the low point again, within a looser tolerance for the floating-point
    // remainder.
    EXPECT_NEAR(SyncPip::breathAt(0), 0.35, 1e-12);
    EXPECT_NEAR(SyncPip::breathAt(0.6), 1, 1e-12);
    EXPECT_NEAR(SyncPip::breathAt(1.2 * 7), 0.35, 1e-9);
    auto halo = [](bool dark) {
        QImage img(QSize(30, 30), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        // A size of 6 around (15, 15) puts the disc's edge at y = 18, so any alpha at y = 21 comes
        // from the halo, which is drawn only in the dark appearance.
        GlyphPip::paint(p, QPointF(15, 15), true, DotInk::solid(OV::phosphor()), 6, dark);
        p.end();
        return img.pixelColor(15, 21).alpha(); // 3 points below the disc's edge
    };
    EXPECT_GT(halo(true), 0);
    EXPECT_EQ(halo(false), 0);
}

TEST(Pips, LightingUpAndGoingDarkFadeOnTheCrispSpring)
{
    MotionClock::freeze(0);
    QWidget stage;
    ViewEnvironment::install(&stage)->setDarkOverride(false);
    auto* pip = new GlyphPip(false, DotInk::solid(OV::ignition()), 6, &stage);
    pip->resize(pip->sizeHint());
    stage.show();
    const QPoint middle = pip->rect().center();
    // Rendered before the change as the reference for the unlit colour; the later comparisons need
    // both this and the resolved ink.
    const QColor dark = RenderHarness::render(pip, 1).pixelColor(middle);
    pip->setLit(true);
    EXPECT_TRUE(pip->isLit());
    MotionClock::advance(0.05);
    Animator::tickAll();
    const double in = springAt(Motion::crisp(), {0, 0}, 1, 0.05).position;
    // Guards the colour checks below: too near 0 or 1, the blended colour could round to one of
    // its two ends and the inequalities would say nothing about the fade.
    ASSERT_GT(in, 0.1);
    ASSERT_LT(in, 0.9);
    EXPECT_NEAR(pip->shownLight(), in, 1e-9);
    // Half way the disc is between ash and its ink.
    const QColor between = RenderHarness::render(pip, 1).pixelColor(middle);
    const QColor ink = OV::ignition().resolve(false);
    EXPECT_NE(between, dark);
    EXPECT_NE(between, ink);
    // Two more seconds let the spring settle, so the pixel must equal the ink exactly and not just
    // come close.
    MotionClock::advance(2);
    Animator::tickAll();
    EXPECT_EQ(RenderHarness::render(pip, 1).pixelColor(middle), ink);
    // Under reduced motion it changes at once.
    ViewEnvironment::at(&stage)->setReduceMotion(true);
    pip->setLit(false);
    EXPECT_DOUBLE_EQ(pip->shownLight(), 0);
    MotionClock::unfreeze();
}

TEST(MetaTags, SpokenAndSized)
{
    // The spoken value is not clamped, so 130 and -10 percent are both read out. A half rounds up:
    // 0.005 is 0.5 percent, spoken as 1.
    EXPECT_EQ(CapsuleGauge::spokenValue(1.3), "130 percent");
    EXPECT_EQ(CapsuleGauge::spokenValue(-0.1), "-10 percent");
    EXPECT_EQ(CapsuleGauge::spokenValue(0.005), "1 percent");
    const struct {
        int percent, height;
    } bars[] = {{50, 11}, {3, 1}, {2, 0}, {140, 22}, {-5, 0}};
    // A full bar is 22 high. 3 percent is 0.66 and rounds to 1, 2 percent is 0.44 and rounds to 0;
    // unlike the spoken gauge value, the bar clamps, so 140 stays at 22 and -5 at 0.
    for (const auto& b : bars)
        EXPECT_EQ(LoadBar::filledHeight(b.percent), b.height) << b.percent;
    EXPECT_EQ(NoteCountTag::spoken(1), "1 note");
    EXPECT_EQ(NoteCountTag::spoken(0), "0 notes");
    ProvenanceTag known("Claude Code");
    ProvenanceTag by("codex");
    ProvenanceTag unknown("bob's script");
    EXPECT_TRUE(known.hasMark());
    EXPECT_TRUE(by.hasMark());
    // An unknown source is still shown, with its first letter raised, but gets no mark.
    EXPECT_FALSE(unknown.hasMark());
    EXPECT_EQ(unknown.shownName(), "Bob's script");
    EXPECT_EQ(known.accessibleName(), "Added by Claude Code");
}

TEST(SpanStrip, CellsAndColours)
{
    const struct {
        double width;
        int cells;
    } widths[] = {{0, 1}, {1, 1}, {29, 10}, {30, 10}, {31, 11}};
    // A cell and its gap take 3 points and a started cell counts: 29 / 3 and 30 / 3 both give 10,
    // 31 / 3 gives 11. Even a width of zero keeps one cell.
    for (const auto& w : widths)
        EXPECT_EQ(SpanStrip::cellCount(w.width), w.cells) << w.width;
    QWidget stage;
    ViewEnvironment::install(&stage)->setDarkOverride(true);
    auto* strip = new SpanStrip(MeasuredSpan{90, 60}, 29, &stage);
    EXPECT_EQ(strip->size(), QSize(29, 2));
    const QImage img = RenderHarness::render(strip, 1);
    for (int i = 0; i < 10; ++i) {
        // 60 of 90 is two thirds, or 6.67 of ten cells, which rounds to seven in chalk and leaves
        // three in ignition.
        const QColor expected = (i < 7 ? OV::chalk() : OV::ignition()).resolve(true);
        EXPECT_EQ(img.pixelColor(3 * i, 0), expected) << i;
        // Cell 9 covers x = 27 and 28, the last columns of a strip 29 wide, so no gap follows it.
        if (i < 9) {
            EXPECT_EQ(img.pixelColor(3 * i + 2, 0).alpha(), 0) << i; // the gap
        }
    }
}

TEST(DayBandStrip, CellsBandsAndTexts)
{
    // The end hour is excluded, and a range that is empty or runs backwards still yields its start
    // hour.
    EXPECT_EQ(DayBandStrip::hours(0, 24).size(), 24);
    EXPECT_EQ(DayBandStrip::hours(5, 5), QList<int>{5});
    EXPECT_EQ(DayBandStrip::hours(9, 8), QList<int>{9});
    const QList<DayBandStrip::Band> bands{
        {"deep", 5, 12, DotInk::burnInk()},
        {"light", 10, 17, DotInk::solid(OV::bone())},
        {"admin", 17, 17, DotInk::solid(OV::smoke())},
    };
    EXPECT_EQ(DayBandStrip::bandAt(bands, 11), 0); // the earlier band wins
    // Bands are half-open: hour 12 is past "deep" and falls to "light". Hour 17 belongs to none,
    // since "light" ends there and "admin" from 17 to 17 is empty, which is also why it is spoken
    // as unset.
    EXPECT_EQ(DayBandStrip::bandAt(bands, 12), 1);
    EXPECT_EQ(DayBandStrip::bandAt(bands, 17), std::nullopt);
    EXPECT_EQ(DayBandStrip::bandAt(bands, 4), std::nullopt);
    EXPECT_EQ(DayBandStrip::spoken(bands), "deep 5 to 12, light 10 to 17, admin unset");
    EXPECT_EQ(DayBandStrip::spoken({}), "");
    EXPECT_EQ(DayBandStrip::scaleTexts(0, 24), (QStringList{"00", "12", "24"}));
    // The middle label is the midpoint rounded down: 6 to 21 has its middle at 13.5, shown as 13.
    EXPECT_EQ(DayBandStrip::scaleTexts(6, 21), (QStringList{"06", "13", "21"}));
    EXPECT_EQ(DayBandStrip::legendText(bands[2]), QString::fromUtf8("admin 17\u201317"));
}

TEST(ScrollActivity, ClearsAfterTheLastWheelEvent)
{
    ScrollActivity& s = ScrollActivity::shared();
    QSignalSpy spy(&s, &ScrollActivity::scrollingChanged);
    s.touch();
    EXPECT_TRUE(s.isScrolling());
    // Each touch must restart the wait. The four pauses add up to 400 ms, yet the state must hold
    // throughout and signal only once, for the start.
    for (int i = 0; i < 4; ++i) {
        QTest::qWait(100);
        s.touch();
        EXPECT_TRUE(s.isScrolling());
    }
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !s.isScrolling(); }, 1000));
    EXPECT_EQ(spy.count(), 2);
}

// A new number of segments: they slide from where they stand to the even spread of the new
// count; one that comes fades in at its own place, one that goes fades out where it stood, and a
// change midway starts from what is drawn then.
TEST(GlyphStrip, SegmentsSlideToANewCount)
{
    MotionClock::freeze(0);
    QWidget root;
    root.resize(300, 20);
    auto* strip = new GlyphStrip(0, 8, 9, 0.34, false, &root);
    strip->setGeometry(0, 0, 300, 9);
    root.show();
    // Ticks only the strip's own animators, after moving the clock they read.
    const auto tick = [strip](double seconds) {
        MotionClock::advance(seconds);
        for (Animator* a : strip->findChildren<Animator*>())
            a->tick();
    };
    const auto eight = GlyphStrip::evenFrames(8, 0.34);
    const auto nine = GlyphStrip::evenFrames(9, 0.34);
    EXPECT_EQ(strip->shownFrames(), eight);

    strip->setSegments(9, Motion::sweep());
    ASSERT_EQ(strip->shownFrames().size(), 9u);
    // The ninth frame exists from the start but is invisible, so the list has its new length
    // before anything moves.
    EXPECT_DOUBLE_EQ(strip->shownFrames()[8].alpha, 0);
    tick(0.2);
    // The sweep lasts 0.55 seconds, so 0.2 seconds is about 0.36 of its time; progressAt turns
    // that into eased progress.
    const double p = Motion::sweep().progressAt(0.2 / 0.55);
    const auto mid = strip->shownFrames();
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_NEAR(mid[i].x, eight[i].x + (nine[i].x - eight[i].x) * p, 1e-9) << i;
        EXPECT_NEAR(mid[i].width, eight[i].width + (nine[i].width - eight[i].width) * p, 1e-9) << i;
        EXPECT_DOUBLE_EQ(mid[i].alpha, 1);
    }
    EXPECT_DOUBLE_EQ(mid[8].x, nine[8].x);
    EXPECT_NEAR(mid[8].alpha, p, 1e-9);

    // Back to eight midway: nothing jumps; the ninth fades out from where it is.
    strip->setSegments(8, Motion::sweep());
    EXPECT_EQ(strip->shownFrames(), mid);
    tick(0.2);
    const auto leaving = strip->shownFrames();
    // A departing segment stays in the list until its fade is over, so the size is still nine here
    // although eight were asked for.
    ASSERT_EQ(leaving.size(), 9u);
    EXPECT_DOUBLE_EQ(leaving[8].x, mid[8].x);
    // The fade starts from the partial alpha it had at the turn, not from 1, hence the product.
    EXPECT_NEAR(leaving[8].alpha, mid[8].alpha * (1 - p), 1e-9);
    tick(1);
    EXPECT_FALSE(strip->isResegmenting());
    EXPECT_EQ(strip->shownFrames(), eight);

    // Reduced motion: the new count stands at once.
    ViewEnvironment::install(&root)->setReduceMotion(true);
    strip->setSegments(12, Motion::sweep());
    EXPECT_EQ(strip->shownFrames(), GlyphStrip::evenFrames(12, 0.34));
    MotionClock::unfreeze();
}
