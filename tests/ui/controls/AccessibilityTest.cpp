/*
 * Checks what assistive technology is told about the custom controls, by asking Qt for their
 * accessibility interfaces and comparing role, name, value and state. Most cases are table rows
 * holding a factory and the expected answers, run through one loop. The factory that supplies the
 * interfaces has to be installed before the first query, which faceOf takes care of. The tests
 * also act on controls through the action interface and watch the controls' own signals to see
 * that the action took effect.
 */
#include "ui/controls/Accessibility.h"
#include "ui/controls/Buttons.h"
#include "ui/controls/ChipRow.h"
#include "ui/controls/DateChips.h"
#include "ui/controls/DayBandStrip.h"
#include "ui/controls/Fields.h"
#include "ui/controls/MetaTags.h"
#include "ui/controls/MonthGrid.h"
#include "ui/controls/SpanStrip.h"
#include "ui/controls/StepDial.h"
#include "ui/controls/TickBox.h"
#include "ui/controls/TimeField.h"
#include "ui/controls/YearGrid.h"
#include "ui/design/OV.h"
#include "util/Clock.h"

#include <QAccessible>
#include <QLabel>
#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>

using namespace corvantis;

TEST(ControlAccessibility, DialIsOneAdjustableElement)
{
    installControlAccessibility();
    // The dial starts one step below its upper bound: 465 + 15 = 480. The first increase therefore
    // commits, and the second has nowhere to go.
    StepDial dial("Capacity", 465, 0, 480, 15, [](int v) { return QString("%1 min").arg(v); });
    QSignalSpy commits(&dial, &StepDial::committed);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&dial);
    ASSERT_NE(a, nullptr);
    // No children means that the dial's buttons and readout are not offered as separate stops.
    EXPECT_EQ(a->childCount(), 0);
    EXPECT_EQ(a->text(QAccessible::Name), "Capacity");
    EXPECT_EQ(a->text(QAccessible::Value), "465 min");
    ASSERT_NE(a->actionInterface(), nullptr);
    a->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(a->text(QAccessible::Value), "480 min");
    a->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(commits.count(), 1); // at the bound nothing more happens

    // The chip starts selected and is cleared further down, where its state is queried again, so
    // both the initial value and the change are covered.
    ChoiceChip chip("work", true, std::nullopt, false);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(&chip)->state().checked);

    // A picker's time field is one element read as its time.
    TimeField time;
    // A single-digit hour and minute show that the spoken time is padded to "07:05".
    time.setTime(QTime(7, 5));
    QAccessibleInterface* t = QAccessible::queryAccessibleInterface(&time);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->role(), QAccessible::SpinBox);
    EXPECT_EQ(t->text(QAccessible::Name), "Time");
    EXPECT_EQ(t->text(QAccessible::Value), "07:05");
    chip.setSelected(false);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(&chip)->state().checked);
}

namespace {
// The install call is repeated before every query, so a test that goes through this helper cannot
// ask for an interface ahead of the factory. The returned pointer belongs to Qt's accessibility
// cache: callers must not delete it, nor use it after the widget is gone.
QAccessibleInterface* faceOf(QWidget* w)
{
    installControlAccessibility();
    return QAccessible::queryAccessibleInterface(w);
}

// The null check has to come first, because an element without actions returns no action
// interface. Such an element counts as not pressable instead of crashing the test.
bool offersPress(QAccessibleInterface* a)
{
    return a->actionInterface() &&
           a->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction());
}
} // namespace

// Composite indicators are read as one element with a name and a spoken value; their parts stay
// silent, and the span strip is hidden altogether.
TEST(ControlAccessibility, IndicatorsAreSingleElements)
{
    // As in the app: the factory is in place before any control is shown, since Qt caches the
    // interface it made for a widget the first time anything asks.
    installControlAccessibility();
    // The two days add up to the total the year grid row expects: 3 + 2 = 5 cleared.
    QHash<QString, int> counts{{"2026-12-16", 3}, {"2026-12-01", 2}};
    // Rows hold factories, so a widget is created only when its row runs. The gauge rows pin down
    // two rules: 1.3 is spoken as 130 percent and not capped at 100, and 0.125, which is 12.5
    // percent, is rounded up to 13.
    const struct {
        const char* what;
        std::function<QWidget*()> make;
        QString name, value;
        bool hidden;
    } rows[] = {
        {"gauge past capacity", [] { return new CapsuleGauge(1.3, 6); }, "Day committed",
         "130 percent", false},
        {"gauge half way", [] { return new CapsuleGauge(0.125, 6); }, "Day committed",
         "13 percent", false},
        {"one note", [] { return new NoteCountTag(1, OV::smoke()); }, "1 note", "", false},
        {"no notes", [] { return new NoteCountTag(0, OV::smoke()); }, "0 notes", "", false},
        {"provenance", [] { return new ProvenanceTag("Claude Code"); }, "Added by Claude Code", "",
         false},
        {"day bands",
         [] {
             // The second band starts and ends at 17. An empty span like this must be spoken as
             // "unset", not as "17 to 17".
             return new DayBandStrip({{"deep", 5, 12, DotInk::burnInk()},
                                      {"admin", 17, 17, DotInk::solid(OV::smoke())}},
                                     0, 24, 10, 0.34, true, true);
         },
         "day bands", "deep 5 to 12, admin unset", false},
        {"year grid",
         [&counts] {
             auto* grid = new YearGrid(counts, YearGrid::Feed::corvantis, 53, 11, 0.22);
             // The grid is given its date explicitly, so the yearly total does not depend on the
             // day the test runs.
             grid->setCalendar(QDate(2026, 12, 16), Qt::Sunday);
             return grid;
         },
         "contribution grid", "5 cleared in the last year", false},
        {"span strip", [] { return new SpanStrip(MeasuredSpan{90, 60}, 60); }, "", "", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The widgets are made without a parent, so this pointer owns them and destroys each one
        // at the end of its row.
        std::unique_ptr<QWidget> w(row.make());
        w->show();
        QAccessibleInterface* a = faceOf(w.get());
        // A fatal assertion inside the loop ends the whole test, so later rows are not checked
        // once an interface is missing.
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->childCount(), 0);
        EXPECT_EQ(a->text(QAccessible::Name), row.name);
        EXPECT_EQ(a->text(QAccessible::Value), row.value);
        EXPECT_TRUE(a->text(QAccessible::Description).isEmpty()); // not read twice
        EXPECT_EQ(a->state().invisible, row.hidden);
    }

    // The value is read after the setter has run, so it has to follow the current progress: 50
    // percent, not the 20 the gauge was built with.
    CapsuleGauge gauge(0.2, 6);
    gauge.setProgress(0.5);
    EXPECT_EQ(faceOf(&gauge)->text(QAccessible::Value), "50 percent");
}

// Button faces read their own label; chips and the tick box carry the selected state, while a
// date or time chip reads its name and held value without it.
TEST(ControlAccessibility, ButtonsReadLabelsAndSelection)
{
    FixedClock clock(QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
    Clock::setCurrent(&clock);
    const QDateTime ninth(QDate(2026, 3, 9), QTime(8, 0));
    ChipRow::Config projects;
    projects.label = "Project";
    // "WORK" stays in capitals in the expected name, because the spoken name uses the option text
    // as written even where the chip displays it in another case.
    projects.options = {{"work", "WORK"}, {"home", "home"}};
    // The three flags are independent expectations. The chip in a row is checkable but unchecked,
    // since its row has no selection. Date and moment chips report no checkable state whether
    // selected or not. The ticked box is checkable and checked, yet is expected to offer no press
    // action.
    const struct {
        const char* what;
        std::function<QWidget*(QWidget*)> make; // returns the element to query
        QString name;
        bool checkable, checked, pressable;
    } rows[] = {
        {"more menu", [](QWidget* s) { return new MoreMenu("More actions", false, s); },
         "More actions", false, false, true},
        {"sheet close",
         [](QWidget* s) { return (new SheetScaffold("Settings", new QLabel, s))->closeButton(); },
         "Close", false, false, true},
        {"icon button", [](QWidget* s) { return new TechIconButton("\u2192", s); }, "\u2192",
         false, false, true},
        {"chip in a row",
         [&projects](QWidget* s) { return (new ChipRow(projects, std::nullopt, s))->chips()[0]; },
         "Project WORK", true, false, true},
        {"selected date chip",
         [&](QWidget* s) { return (new DateChip(ninth, true, "Deadline", s))->face(); },
         "Deadline Mar 9", false, false, true},
        {"unselected date chip keeps its date",
         [&](QWidget* s) { return (new DateChip(ninth, false, "Deadline", s))->face(); },
         "Deadline Mar 9", false, false, true},
        {"empty date chip",
         [](QWidget* s) { return (new DateChip(std::nullopt, true, "Deadline", s))->face(); },
         "Deadline Pick a day", false, false, true},
        {"empty moment chip",
         [](QWidget* s) { return (new MomentChip(std::nullopt, true, "Remind", s))->face(); },
         "Remind Pick a time", false, false, true},
        {"unselected moment chip keeps its moment",
         [&](QWidget* s) { return (new MomentChip(ninth, false, "Remind", s))->face(); },
         QString::fromUtf8("Remind Mar 9 \u00B7 08:00"), false, false, true},
        {"month step", [](QWidget* s) { return (new MonthGrid(s))->nextButton(); }, "Next month", false, false,
         true},
        {"ticked box",
         [](QWidget* s) { return new TickBox(true, 1, OV::bone(), TickBox::Tone::burn, s); }, "",
         true, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The stage is the parent of whatever the row builds, so all of it is destroyed with the
        // stage at the end of the iteration. The interface must not be kept beyond that.
        QWidget stage;
        QAccessibleInterface* a = faceOf(row.make(&stage));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->role(), QAccessible::Button);
        EXPECT_EQ(a->text(QAccessible::Name), row.name);
        EXPECT_EQ(a->state().checkable, row.checkable);
        EXPECT_EQ(a->state().checked, row.checked);
        EXPECT_EQ(offersPress(a), row.pressable);
    }
    // Clock::setCurrent was given the address of a local, so it is unhooked before that local goes
    // out of scope.
    Clock::setCurrent(nullptr);

    // Pressing through assistive technology is a click: the chip is chosen, the sheet closes once.
    QWidget stage;
    // Starting without a selection makes the press on the second chip exactly one write, and
    // leaves the first chip as the control case that must stay unchecked.
    auto* chips = new ChipRow(projects, std::nullopt, &stage);
    QSignalSpy written(chips, &ChipRow::selectionWritten);
    QAccessibleInterface* chip = faceOf(chips->chips()[1]);
    chip->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(written.count(), 1);
    EXPECT_TRUE(chip->state().checked);
    EXPECT_FALSE(faceOf(chips->chips()[0])->state().checked);

    auto* sheet = new SheetScaffold("Settings", new QLabel, &stage);
    QSignalSpy closes(sheet, &SheetScaffold::closeRequested);
    faceOf(sheet->closeButton())->actionInterface()->doAction(
        QAccessibleActionInterface::pressAction());
    EXPECT_EQ(closes.count(), 1);

    TickBox box(true, 1, OV::bone(), TickBox::Tone::burn);
    // The box was built checked and fully filled; the reported state has to follow setChecked and
    // not the value from construction.
    box.setChecked(false);
    EXPECT_FALSE(faceOf(&box)->state().checked);
}
