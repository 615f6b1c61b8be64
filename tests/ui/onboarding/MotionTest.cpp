#include "OnboardingFixture.h"
#include "support/MotionSteps.h"

#include "ui/controls/Buttons.h"
#include "ui/controls/Fields.h"
#include "ui/controls/Indicators.h"
#include "ui/controls/StepDial.h"
#include "ui/design/AgentMark.h"
#include "ui/design/Transition.h"
#include "ui/design/InkLabel.h"
#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/design/Presence.h"
#include "ui/kit/Animator.h"
#include "ui/kit/ViewEnvironment.h"
#include "ui/onboarding/AgentScan.h"
#include "ui/onboarding/AgentsBeat.h"
#include "ui/onboarding/PlanBeats.h"
#include "ui/onboarding/PowerOnBeat.h"

#include <QDir>
#include <cmath>

using namespace corvantis;
using namespace corvantis::test;
using B = OnboardingFlow::Beat;

// The motion inside the beats, frame by frame on the pinned motion clock: each moment is
// checked against the curve it runs on and against what is drawn.
namespace {

double springed(const SpringCurve& spring, double seconds)
{
    return springAt(spring, {0, 0}, 1, seconds).position;
}

double swept(double seconds)
{
    return Motion::sweep().progressAt(seconds / Motion::sweep().duration);
}

// The summed alpha of what a widget draws within `area` (all of it when empty).
double inkOf(QWidget* widget, QRect area = {})
{
    const QImage image = RenderHarness::render(widget, 1).convertToFormat(QImage::Format_ARGB32);
    if (area.isEmpty())
        area = image.rect();
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            sum += qAlpha(image.pixel(x, y));
    return sum;
}

// The left edges of the drawn segments along the strip's middle row, in pixels.
QList<int> segmentEdges(GlyphStrip* strip)
{
    const QImage image = RenderHarness::render(strip, 1).convertToFormat(QImage::Format_ARGB32);
    QList<int> edges;
    bool inside = false;
    for (int x = 0; x < image.width(); ++x) {
        const bool drawn = qAlpha(image.pixel(x, image.height() / 2)) > 60;
        if (drawn && !inside)
            edges << x;
        inside = drawn;
    }
    return edges;
}

class BeatMotion : public OnboardingFixture {
protected:
    // The beat's fade-in and its title's sweep are over: what follows starts from rest.
    void rest() { stepMotion(3); }
    void reduceMotion() { ViewEnvironment::install(view.get())->setReduceMotion(true); }
};

} // namespace

// The caption lights on the crisp spring: what it draws grows with the spring from nothing.
TEST_F(BeatMotion, ThePowerOnCaptionFadesInOnTheCrispSpring)
{
    open(B::powerOn, true);
    rest();
    InkLabel* caption = beat<PowerOnBeat>()->caption();
    EXPECT_EQ(inkOf(caption), 0) << "dark, yet in its place";
    wait(PowerOnBeat::captionAt);
    ASSERT_TRUE(beat<PowerOnBeat>()->captionLit());
    stepMotion(0.08);
    const double mid = inkOf(caption);
    stepMotion(3);
    const double full = inkOf(caption);
    ASSERT_GT(full, 0);
    EXPECT_NEAR(mid / full, springed(Motion::crisp(), 0.08), 0.01);
}

// The capacity strip's segments slide on the sweep curve as the dial moves: measured in the
// picture, the segments stand where the curve puts them at each moment; a second press midway
// goes on from there, and a step down fades the last segment out where it stood.
TEST_F(BeatMotion, TheCapacityStripSlidesToTheDialsHalfHours)
{
    open(B::capacity, true);
    rest();
    auto* capacity = beat<CapacityBeat>();
    GlyphStrip* strip = capacity->strip();
    const int width = strip->width();
    ASSERT_GT(width, 300);
    const auto eight = GlyphStrip::evenFrames(8, 0.34);
    const auto nine = GlyphStrip::evenFrames(9, 0.34);

    press(capacity->dial()->plusButton());
    EXPECT_EQ(capacity->segments(), 9);
    stepMotion(0.15);
    const double p = swept(0.15);
    const QList<int> edges = segmentEdges(strip);
    // The first seven stand apart; the eighth and the ninth, coming in, may overlap midway.
    ASSERT_GE(edges.size(), 7);
    for (int i = 0; i < 7; ++i)
        EXPECT_NEAR(edges[i], (eight[i].x + (nine[i].x - eight[i].x) * p) * width, 1.5) << i;
    const auto mid = strip->shownFrames();
    EXPECT_NEAR(mid[8].alpha, p, 1e-9);

    press(capacity->dial()->plusButton());
    EXPECT_EQ(strip->shownFrames().size(), 10u);
    for (std::size_t i = 0; i < 9; ++i)
        EXPECT_NEAR(strip->shownFrames()[i].x, mid[i].x, 1e-9) << "no jump at " << i;
    stepMotion(1);
    EXPECT_EQ(segmentEdges(strip).size(), 10);

    press(capacity->dial()->minusButton());
    stepMotion(0.15);
    const auto ten = GlyphStrip::evenFrames(10, 0.34);
    const auto going = strip->shownFrames();
    ASSERT_EQ(going.size(), 10u);
    EXPECT_DOUBLE_EQ(going[9].x, ten[9].x);
    EXPECT_NEAR(going[9].alpha, 1 - p, 1e-9);
    stepMotion(1);
    EXPECT_EQ(segmentEdges(strip).size(), 9);
}

// A typed title: the row's line cross-fades into the task line on the crisp spring, its ink
// passing from the placeholder's colour to the line's; the day's strip sweeps to the new load.
TEST_F(BeatMotion, ADraftsLineBlendsAndTheDaysStripSweeps)
{
    open(B::tasks, false);
    rest();
    auto* tasks = beat<TasksBeat>();
    DraftRow* row = tasks->rows()[0];
    InkLabel* line = row->line();
    const bool dark = ViewEnvironment::isDarkFor(line);
    const int tail = line->fontMetrics().horizontalAdvance(QStringLiteral("- [ ] ")) + 2;
    const QRect tailArea(tail, 0, line->width() - tail, line->height());
    ASSERT_EQ(inkOf(line, tailArea), 0);

    row->field()->setText("Tea");
    EXPECT_TRUE(line->isBlending());
    stepMotion(0.08);
    const double q = springed(Motion::crisp(), 0.08);
    EXPECT_NEAR(line->blendProgress(), q, 1e-9);
    const double mid = inkOf(line, tailArea);
    EXPECT_NEAR(tasks->strip()->shownFill(), 30.0 / 240 * swept(0.08), 1e-9);
    stepMotion(3);
    const double full = inkOf(line, tailArea);
    ASSERT_GT(full, 0);
    // Past "- [ ] " only the new text draws: at its share of opacity, in the ink as mixed then.
    const double inkAlpha = mixColors(OV::placeholder().resolve(dark), OV::whisper().resolve(dark), q).alphaF()
                            / OV::whisper().resolve(dark).alphaF();
    EXPECT_NEAR(mid / full, q * inkAlpha, 0.02);
    EXPECT_EQ(row->shownLine(), "- [ ] Tea | effort: 30m");
    EXPECT_DOUBLE_EQ(tasks->strip()->shownFill(), 30.0 / 240);
}

// Two agents: each row lights on the crisp spring at its moment; at the settle the pitch opens
// its room and comes in rising from 8 points below while "not now" and "connect" fade in;
// "connect" brings the phrase the same way, and "continue" fades in.
TEST_F(BeatMotion, TheAgentsRowsLightAndWhatTheScanBringsComesIn)
{
    ASSERT_TRUE(writeFile(dir() + "/.claude.json", "{}"));
    ASSERT_TRUE(QDir().mkpath(dir() + "/.cursor"));
    open(B::agents, true);
    rest();
    auto* agents = beat<AgentsBeat>();
    const QString claude = "claude code";
    const QString cursor = "cursor";
    EXPECT_DOUBLE_EQ(agents->rowMark(claude)->shownOpacity(), 0.35);
    const double dimInk = inkOf(agents->rowMark(claude));

    wait(0.45);
    stepMotion(0.08);
    const double q = springed(Motion::crisp(), 0.08);
    EXPECT_NEAR(agents->rowMark(claude)->shownOpacity(), 0.35 + 0.65 * q, 1e-9);
    EXPECT_NEAR(agents->rowPip(claude)->shownLight(), q, 1e-9);
    EXPECT_NEAR(agents->rowName(claude)->blendProgress(), q, 1e-9);
    EXPECT_NEAR(agents->rowLabel(claude)->blendProgress(), q, 1e-9);
    EXPECT_EQ(agents->rowLabel(claude)->text(), "Found");
    EXPECT_NEAR(inkOf(agents->rowMark(claude)) / dimInk, (0.35 + 0.65 * q) / 0.35, 0.03);
    EXPECT_DOUBLE_EQ(agents->rowMark(cursor)->shownOpacity(), 0.35) << "its moment has not come";
    stepMotion(3);
    EXPECT_DOUBLE_EQ(agents->rowMark(claude)->shownOpacity(), 1);

    Presence* pitch = agents->pitch();
    ASSERT_FALSE(pitch->isVisible());
    wait(AgentScan::settleAt({claude, cursor}) - 0.45);
    ASSERT_TRUE(agents->settled());
    QCoreApplication::processEvents();
    EXPECT_TRUE(pitch->isShown());
    EXPECT_EQ(pitch->height(), 0);
    for (TechButton* button : agents->shownControls())
        EXPECT_TRUE(Transition::entering(button)) << button->shownTitle().toStdString();

    // The pitch's first line of text, found below the rows' halos (which reach into its gap; the
    // content never stands above it): where it is drawn within the room, and how strongly.
    const auto firstInk = [&] {
        const QImage image = RenderHarness::render(view.get(), 1).convertToFormat(QImage::Format_ARGB32);
        const QRect room(pitch->mapTo(view.get(), QPoint(0, 0)), pitch->size());
        const QColor ground = image.pixelColor(room.right() - 2, room.top() + 2);
        for (int y = room.top() + 12; y <= room.bottom(); ++y)
            for (int x = room.left(); x <= room.right(); ++x) {
                const int contrast = std::abs(image.pixelColor(x, y).lightness() - ground.lightness());
                if (contrast > 20)
                    return std::pair<int, int>{y - room.top(), contrast};
            }
        return std::pair<int, int>{-1, 0};
    };
    stepMotion(0.1);
    const double r = springed(Motion::crisp(), 0.1);
    const int midRoom = pitch->height();
    const auto [midTop, midContrast] = firstInk();
    stepMotion(3);
    const int fullRoom = pitch->height();
    const auto [restTop, restContrast] = firstInk();
    EXPECT_NEAR(midRoom, fullRoom * r, 1.0);
    // Lower by what is left of the rise, fainter by what is left of the fade.
    ASSERT_GE(restTop, 20);
    EXPECT_NEAR(midTop - restTop, (1 - r) * 8, 1.5);
    EXPECT_GT(midContrast, 0);
    EXPECT_LT(midContrast, restContrast);

    press(agents->shownControls()[1]);
    EXPECT_TRUE(agents->phrase()->isShown());
    EXPECT_TRUE(agents->phrase()->isMoving());
    ASSERT_EQ(agents->shownControls().size(), 1);
    EXPECT_TRUE(Transition::entering(agents->shownControls()[0]));
    stepMotion(3);
    EXPECT_FALSE(agents->phrase()->isMoving());
    EXPECT_EQ(agents->phrase()->height(), agents->phrase()->heightForWidth(agents->phrase()->width()));
}

// Under reduced motion every change of the beats lands at once: the caption, the strip, the
// line, the rows, the pitch, the controls and the change of beat itself.
TEST_F(BeatMotion, UnderReducedMotionEveryChangeLandsAtOnce)
{
    open(B::powerOn, true);
    reduceMotion();
    rest();
    wait(PowerOnBeat::captionAt);
    QCoreApplication::processEvents();
    EXPECT_FALSE(beat<PowerOnBeat>()->caption()->isBlending());
    QTest::mouseClick(beat<PowerOnBeat>(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return at() != B::powerOn; }, 2000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->findChild<QWidget*>("leaving")) << "the beats swap without a cross-fade";
    EXPECT_EQ(view->beatView()->graphicsEffect(), nullptr);

    view.reset();
    state.reset();
    open(B::capacity, true);
    reduceMotion();
    auto* capacity = beat<CapacityBeat>();
    press(capacity->dial()->plusButton());
    EXPECT_FALSE(capacity->strip()->isResegmenting());
    EXPECT_EQ(capacity->strip()->shownFrames(), GlyphStrip::evenFrames(9, 0.34));

    view.reset();
    state.reset();
    open(B::tasks, false);
    reduceMotion();
    auto* tasks = beat<TasksBeat>();
    tasks->rows()[0]->field()->setText("Tea");
    EXPECT_FALSE(tasks->rows()[0]->line()->isBlending());
    EXPECT_DOUBLE_EQ(tasks->strip()->shownFill(), 30.0 / 240);
    // The strip's travelling sheen stands still: at a moment it would cross the lit segment and
    // half a cycle later, the strip draws alike.
    const double sinceStart = referenceSeconds();
    clock.set(clock.now().addMSecs(qint64(std::lround((0.26 - std::fmod(sinceStart, 2.6)) * 1000))));
    ASSERT_NEAR(GlyphStrip::phaseAt(referenceSeconds()), 0.1, 1e-3);
    const QImage sheenTime = RenderHarness::render(tasks->strip(), 1);
    clock.set(clock.now().addMSecs(1300));
    EXPECT_EQ(RenderHarness::render(tasks->strip(), 1), sheenTime);
    // The button takes its disabled look at once: nothing is left to move afterwards.
    stepMotion(3);
    tasks->rows()[0]->field()->setText("");
    EXPECT_FALSE(tasks->continueButton()->isEnabled());
    const QImage justDisabled = RenderHarness::render(tasks->continueButton(), 1);
    stepMotion(3);
    EXPECT_EQ(RenderHarness::render(tasks->continueButton(), 1), justDisabled);

    ASSERT_TRUE(writeFile(dir() + "/.claude.json", "{}"));
    view.reset();
    state.reset();
    open(B::agents, true);
    reduceMotion();
    auto* agents = beat<AgentsBeat>();
    wait(AgentScan::settleAt({"claude code"}));
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(agents->rowMark("claude code")->shownOpacity(), 1);
    EXPECT_DOUBLE_EQ(agents->rowPip("claude code")->shownLight(), 1);
    EXPECT_FALSE(agents->pitch()->isMoving());
    EXPECT_TRUE(agents->pitch()->isVisible());
    for (TechButton* button : agents->shownControls())
        EXPECT_FALSE(Transition::entering(button));
}
