/*
 * Exercises the behaviour of buttons, tick boxes, chip rows and step dials through simulated
 * input, signal spies and rendered pixels. Tests mostly build a control, drive it by mouse, key or
 * setter, and compare its state with the number of signals it sent, so that a silent change and a
 * needless report both show up. Edge cases get the most attention: values past their range,
 * repeated options, disabled controls and a row too narrow for its chips.
 */
#include "ui/controls/Buttons.h"
#include "ui/controls/ChipRow.h"
#include "ui/controls/StepDial.h"
#include "ui/controls/TickBox.h"
#include "ui/design/DotMatrixText.h"
#include "ui/design/OV.h"
#include "ui/design/StyleEnvironment.h"
#include "ui/design/Surface.h"
#include "ui/design/SurfacePainter.h"
#include "ui/kit/MotionClock.h"
#include "ui/kit/RenderHarness.h"
#include "ui/kit/ViewEnvironment.h"

#include <cmath>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace corvantis;

TEST(PressScale, FaceShrinksWhileHeldAndSpringsBack)
{
    // With motion time frozen, the animation moves on only when the test advances it.
    MotionClock::freeze(0);
    QWidget stage;
    auto* b = new TechButton("Save", TechButton::Tone::secondary, true, false, &stage);
    b->resize(b->sizeHint());
    stage.show();
    // The face follows on the animation's next frame, which a loaded machine may run late.
    const auto settlesAt = [b](double scale) {
        // Keeps the event loop running until the scale is reached, for at most 2000 ms. A fixed
        // sleep would be either slow or unreliable.
        return QTest::qWaitFor([&] { return std::abs(b->pressScale() - scale) < 1e-3; }, 2000);
    };
    QTest::mousePress(b, Qt::LeftButton, {}, b->rect().center());
    MotionClock::advance(1);
    EXPECT_TRUE(settlesAt(0.93)) << b->pressScale();
    // The surface must use the same scale as the button reports, or the face and its background
    // would shrink apart.
    EXPECT_NEAR(Surface::scaleOf(b), 0.93, 1e-3);
    QTest::mouseRelease(b, Qt::LeftButton, {}, b->rect().center());
    MotionClock::advance(1);
    EXPECT_TRUE(settlesAt(1)) << b->pressScale();
    MotionClock::unfreeze();
}

TEST(TickBox, FillDrivesDiscAndMark)
{
    EXPECT_EQ(TickBox::discDiameter(0), 0);
    EXPECT_EQ(TickBox::discDiameter(-1), 0);
    // The disc reaches its full 18 pixels at a fill of 0.7 and grows evenly up to there: 0.35 /
    // 0.7 * 18 = 9. Values outside the range are clamped, so -1 gives 0 and 1.4 gives 18.
    EXPECT_DOUBLE_EQ(TickBox::discDiameter(0.35), 9);
    EXPECT_DOUBLE_EQ(TickBox::discDiameter(0.7), 18);
    EXPECT_DOUBLE_EQ(TickBox::discDiameter(1.4), 18);
    EXPECT_EQ(TickBox::markFraction(0.55), 0);
    // The mark starts at a fill of 0.55 and is complete at 1, so at 0.7 it is (0.7 - 0.55) / 0.45
    // = 1/3 drawn. It begins before the disc has finished growing.
    EXPECT_NEAR(TickBox::markFraction(0.7), 1.0 / 3, 1e-12);
    EXPECT_EQ(TickBox::markFraction(1.2), 1);
    // Three cases: an opaque, strongly coloured orange passes, a grey without hue fails, and pure
    // red fails when its alpha is only 40 of 255.
    EXPECT_TRUE(TickBox::speaks(QColor(0xF5, 0x81, 0x3F)));
    EXPECT_FALSE(TickBox::speaks(QColor(0x80, 0x80, 0x80)));
    EXPECT_FALSE(TickBox::speaks(QColor(255, 0, 0, 40)));

    QWidget stage;
    ViewEnvironment::install(&stage)->setDarkOverride(true);
    auto* box = new TickBox(true, 0, OV::ash(), TickBox::Tone::ink, &stage);
    box->resize(box->sizeHint());
    const QImage empty = RenderHarness::render(box, 1);
    EXPECT_EQ(empty.pixelColor(14, 14).alpha(), 0); // checked, but the drawing follows fill
    box->setFill(1);
    const QImage full = RenderHarness::render(box, 1);
    EXPECT_EQ(full.pixelColor(14, 8), OV::bone().resolve(true)); // disc above the mark
    box->setFill(3);
    // A fill of 3 must give exactly the image of a fill of 1, which shows that the drawing clamps
    // it as well.
    EXPECT_EQ(RenderHarness::render(box, 1), full);
}

TEST(Buttons, TonesSurfacesAndDisabling)
{
    QWidget stage;
    auto* primary = new TechButton("Add Task", TechButton::Tone::primary, true, false, &stage);
    EXPECT_EQ(primary->shownTitle(), "Add Task");
    EXPECT_EQ(Surface::roleOf(primary), SurfaceRole::primary);
    // Disabling moves the button off the primary surface. The mouse click and the space key that
    // follow must both be ignored, and the same spy then counts the single click made after
    // enabling it again.
    primary->setEnabled(false);
    EXPECT_EQ(Surface::roleOf(primary), SurfaceRole::control);
    QSignalSpy clicks(primary, &QAbstractButton::clicked);
    stage.show();
    primary->resize(primary->sizeHint());
    QTest::mouseClick(primary, Qt::LeftButton);
    primary->setFocus();
    QTest::keyClick(primary, Qt::Key_Space);
    EXPECT_EQ(clicks.count(), 0);
    primary->setEnabled(true);
    QTest::mouseClick(primary, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);

    // Both buttons carry the same title, so the 16 pixels between their widths come from the
    // compact form alone. The title in capitals is shown as "Save all", whereas the mixed case
    // "Add Task" above was left as written.
    TechButton wide("SAVE ALL", TechButton::Tone::secondary);
    TechButton compact("SAVE ALL", TechButton::Tone::secondary, true, true);
    EXPECT_EQ(wide.shownTitle(), "Save all");
    EXPECT_EQ(wide.sizeHint().width() - compact.sizeHint().width(), 16);
    EXPECT_EQ(compact.sizeHint().height(), 30);

    // A destructive commit button gives up the primary surface that an ordinary one has.
    CommitButton destructive("Close the day", true, true);
    EXPECT_EQ(Surface::roleOf(&destructive), SurfaceRole::control);
    CommitButton commit("Close the day");
    EXPECT_EQ(Surface::roleOf(&commit), SurfaceRole::primary);
    EXPECT_EQ(commit.height(), 48);
    // Five arrows are far wider than one, yet the button has to keep its fixed 30 by 30 size.
    TechIconButton arrow(QStringLiteral("\u2192\u2192\u2192\u2192\u2192"));
    EXPECT_EQ(arrow.size(), QSize(30, 30));
}

namespace {
ChipRow::Config projects(bool clearable)
{
    ChipRow::Config c;
    c.label = "Project";
    // The first and third options share the value "work" under different texts, so tests can check
    // how duplicate values behave.
    c.options = {{"work", "WORK"}, {"home", "home"}, {"work", "job"}};
    c.clearable = clearable;
    return c;
}
} // namespace

TEST(ChipRow, ClickSelectsAndClearsOnlyWhereAllowed)
{
    ChipRow row(projects(true));
    QSignalSpy spy(&row, &ChipRow::selectionWritten);
    row.show();
    // Fatal, because the lines below index into the chips.
    ASSERT_EQ(row.chips().size(), 3);
    EXPECT_EQ(row.chips()[0]->shownText(), "Work");
    EXPECT_EQ(row.chips()[0]->accessibleName(), "Project WORK");
    QTest::mouseClick(row.chips()[1], Qt::LeftButton);
    EXPECT_EQ(row.selection(), QVariant("home"));
    QTest::mouseClick(row.chips()[0], Qt::LeftButton);
    EXPECT_TRUE(row.chips()[0]->isSelected());
    EXPECT_TRUE(row.chips()[2]->isSelected()); // equal values show together
    EXPECT_FALSE(row.chips()[1]->isSelected());
    // The third chip was not the one clicked before, but it holds the selected value, so clicking
    // it clears the selection.
    QTest::mouseClick(row.chips()[2], Qt::LeftButton);
    EXPECT_EQ(row.selection(), std::nullopt);
    // One write for each click: "home", "work" and the clearing.
    EXPECT_EQ(spy.count(), 3);

    ChipRow fixed(projects(false), QVariant("home"));
    QSignalSpy fixedSpy(&fixed, &ChipRow::selectionWritten);
    fixed.show();
    // The chip is already chosen and the row may not be cleared, so the click changes nothing and
    // must not be reported.
    QTest::mouseClick(fixed.chips()[1], Qt::LeftButton);
    EXPECT_EQ(fixed.selection(), QVariant("home"));
    EXPECT_EQ(fixedSpy.count(), 0);
    // A value that matches no option is accepted and simply leaves every chip unselected.
    fixed.setSelection(QVariant("nobody"));
    for (auto* chip : fixed.chips())
        EXPECT_FALSE(chip->isSelected());

    ChipRow::Config empty;
    empty.emptyText = "No projects yet";
    ChipRow none(empty);
    EXPECT_TRUE(none.chips().isEmpty());
}

// The sideways row sits in line with its inline caption and keeps room for the chips' shadows
// below them and past the last chip, at rest and scrolled to the end.
TEST(ChipRow, ScrollingRowDoesNotCutChipShadows)
{
    ChipRow::Config c;
    c.label = "Effort";
    c.inlineLabel = true;
    c.wraps = false;
    c.options = {{15, "15m"}, {30, "30m"}, {60, "1h"}, {120, "2h"}, {240, "4h"}};
    ChipRow row(c);
    row.resize(150, row.sizeHint().height()); // narrower than its chips, so it scrolls
    row.show();
    // Lets pending layout work run, since the chip positions and the scroll range are read next.
    QCoreApplication::processEvents();
    auto* scroll = row.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    QWidget* view = scroll->viewport();
    // The distance a chip's shadow reaches beyond its face in the soft style, which is the room
    // the row has to keep free.
    const double reach =
        SurfacePainter::spill(SurfaceSpec::of(SurfaceRole::chip, AppStyle::soft, false));
    ASSERT_GT(reach, 0);
    EXPECT_EQ(row.chips().first()->mapTo(&row, QPoint(0, 0)).y(), 0);
    // The bar is declared in the loop header so that its maximum can be the second position; the
    // body runs once at rest and once scrolled to the end.
    for (QScrollBar* bar = scroll->horizontalScrollBar(); int at : {0, bar->maximum()}) {
        SCOPED_TRACE(at);
        bar->setValue(at);
        // Chip geometry is relative to the scrolled content, so shifting it by the scroll position
        // gives viewport coordinates.
        const QRect first = row.chips().first()->geometry().translated(-at, 0);
        const QRect last = row.chips().last()->geometry().translated(-at, 0);
        // bottom() is the last row inside the chip, hence the + 1 to get its outer edge before the
        // shadow is added.
        EXPECT_LE(first.bottom() + 1 + reach, view->height());
        // At rest the last chip may lie beyond the right edge, so the room after it is only
        // checked at the end of the scroll.
        if (at > 0) {
            EXPECT_LE(last.right() + 1 + reach, view->width());
        }
    }
    // Guards the test itself: with a maximum of 0 both passes would be at rest and the check past
    // the last chip would be skipped.
    EXPECT_GT(scroll->horizontalScrollBar()->maximum(), 0);
}

TEST(StepDial, StepsWithinTheRange)
{
    StepDial dial("Capacity", 470, 0, 480, 15, [](int v) { return QString("%1m").arg(v); });
    QSignalSpy spy(&dial, &StepDial::committed);
    dial.show();
    EXPECT_TRUE(dial.plusButton()->isEnabled());
    // A full step would give 470 + 15 = 485, so the dial stops at 480 and reports the clamped
    // value.
    QTest::mouseClick(dial.plusButton(), Qt::LeftButton);
    EXPECT_EQ(dial.value(), 480);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.first().at(0).toInt(), 480);
    EXPECT_FALSE(dial.plusButton()->isEnabled());
    dial.increment(); // at the bound: nothing, no report
    EXPECT_EQ(spy.count(), 1);
    // The spoken value keeps the formatter's text, while the readout shows it in capitals.
    EXPECT_EQ(dial.accessibleValue(), "480m");
    EXPECT_EQ(dial.readout()->text(), "480M");

    // setValue keeps 500 as it is, but stepping clamps: 500 - 15 = 485 is still too high, so one
    // click down lands on 480.
    dial.setValue(500); // held outside the range by the caller
    EXPECT_FALSE(dial.plusButton()->isEnabled());
    EXPECT_TRUE(dial.minusButton()->isEnabled());
    QTest::mouseClick(dial.minusButton(), Qt::LeftButton);
    EXPECT_EQ(dial.value(), 480);

    // Steps count from the current value and do not snap to multiples of five: 7, 12, 17, and then
    // 22 is cut to 20.
    StepDial fives("Every", 7, 0, 20, 5, [](int v) { return QString::number(v); });
    for (int expected : {12, 17, 20}) {
        fives.increment();
        EXPECT_EQ(fives.value(), expected);
    }
    // A step of 0 cannot change the value, so nothing may be reported.
    StepDial still("Still", 5, 0, 20, 0, [](int v) { return QString::number(v); });
    QSignalSpy stillSpy(&still, &StepDial::committed);
    still.increment();
    EXPECT_EQ(stillSpy.count(), 0);
    // Adding 10 to a value one below the largest int would overflow, which is undefined for signed
    // integers. The dial has to reach the bound without forming that sum as an int.
    StepDial edge("Edge", std::numeric_limits<int>::max() - 1, 0, std::numeric_limits<int>::max(),
                  10, [](int v) { return QString::number(v); });
    edge.increment();
    EXPECT_EQ(edge.value(), std::numeric_limits<int>::max());
}
