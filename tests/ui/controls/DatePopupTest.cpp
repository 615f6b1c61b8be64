#include "ui/controls/DateChips.h"
#include "ui/controls/DatePopup.h"
#include "ui/controls/MonthGrid.h"
#include "ui/controls/TimeField.h"
#include "ui/design/OV.h"
#include "ui/design/StyleEnvironment.h"
#include "ui/design/Surface.h"
#include "ui/design/SurfaceSpec.h"
#include "ui/kit/MotionClock.h"
#include "ui/kit/RenderHarness.h"
#include "ui/kit/ViewEnvironment.h"
#include "util/Clock.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLayout>
#include <QSignalSpy>
#include <QTest>
#include <QTimeEdit>
#include <gtest/gtest.h>

using namespace corvantis;

namespace {

QString text(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The clock pinned to a Tuesday, 10 March 2026, for the length of a test.
struct PinnedClock {
    FixedClock clock{QDateTime(QDate(2026, 3, 10), QTime(9, 30))};
    PinnedClock() { Clock::setCurrent(&clock); }
    ~PinnedClock() { Clock::setCurrent(nullptr); }
};

} // namespace

// Where the picker stands, on a 1440×900 screen (a 25-point menu bar on top) with a sheet's
// action row across its foot, and on a small screen: below its chip when there is room, else
// above, else beside; always whole on the screen; never over the action row while any place
// beside the chip is clear of it.
TEST(DatePopupPlacement, BesideTheChipOnTheScreenAndClearOfTheActions)
{
    const QRect screen(0, 25, 1440, 875);
    const QRect actions(470, 714, 500, 46); // a 500-wide sheet's bar, 130 px above the screen's foot
    const QSize popup(262, 306);
    struct Case {
        const char* name;
        QRect chip;
        QRect bounds;
        QList<QRect> keep;
        QRect expected;
    };
    const std::vector<Case> cases{
        {"room below", {560, 200, 90, 24}, screen, {actions}, {560, 230, 262, 306}},
        {"below would cover the actions", {560, 420, 90, 24}, screen, {actions}, {560, 108, 262, 306}},
        {"below leaves the screen", {560, 700, 90, 24}, screen, {}, {560, 388, 262, 306}},
        {"near the right edge, slid back on", {1300, 200, 90, 24}, screen, {actions}, {1178, 230, 262, 306}},
        // 600 high: neither below (covers the bar) nor above (off the top) will do; to the right,
        // as high as the screen lets it.
        {"short screen: to the right", {560, 260, 90, 24}, QRect(0, 0, 1000, 600), {QRect(470, 540, 500, 46)},
         {656, 0, 262, 306}},
        {"short screen near its right edge: to the left", {900, 260, 90, 24}, QRect(0, 0, 1000, 600),
         {QRect(470, 540, 500, 46)}, {632, 0, 262, 306}},
    };
    for (const Case& c : cases) {
        const QRect at = DatePopup::placement(c.chip, popup, c.bounds, c.keep);
        EXPECT_EQ(at, c.expected) << c.name << ": " << text(at).toStdString();
        EXPECT_TRUE(c.bounds.contains(at)) << c.name;
        EXPECT_FALSE(at.intersects(c.chip)) << c.name;
        for (const QRect& k : c.keep)
            EXPECT_FALSE(at.intersects(k)) << c.name;
    }
    // Nowhere clear of the actions: the place that covers the least of them, still on screen.
    const QRect tight(0, 0, 400, 420);
    const QRect bar(0, 380, 400, 40);
    const QRect at = DatePopup::placement(QRect(20, 60, 200, 24), popup, tight, {bar});
    EXPECT_TRUE(tight.contains(at)) << text(at).toStdString();
    EXPECT_EQ(at.top(), 90);
}

// The keyboard moves the chosen day by a day, a week, a month or to the month's ends, the
// month shown follows it, Return picks it; the step buttons and the wheel move a month; the
// lower limit holds against every one of them.
TEST(MonthGrid, KeyboardAndMonthSteps)
{
    PinnedClock pinned;
    MonthGrid grid;
    grid.setFirstWeekday(Qt::Monday);
    grid.setSelectedDate(QDate(2026, 3, 10));
    QSignalSpy picks(&grid, &MonthGrid::activated);
    struct Step {
        Qt::Key key;
        QDate expected;
    };
    const std::vector<Step> steps{
        {Qt::Key_Right, {2026, 3, 11}}, {Qt::Key_Down, {2026, 3, 18}},    {Qt::Key_PageDown, {2026, 4, 18}},
        {Qt::Key_End, {2026, 4, 30}},   {Qt::Key_Right, {2026, 5, 1}},    {Qt::Key_Up, {2026, 4, 24}},
        {Qt::Key_Home, {2026, 4, 1}},   {Qt::Key_Left, {2026, 3, 31}},    {Qt::Key_PageUp, {2026, 2, 28}},
    };
    for (const Step& s : steps) {
        QTest::keyClick(&grid, s.key);
        EXPECT_EQ(grid.selectedDate(), s.expected) << QTest::toString(s.key);
        EXPECT_EQ(grid.shownMonth(), s.expected.month());
    }
    EXPECT_EQ(grid.title(), "February 2026");
    EXPECT_EQ(picks.count(), 0);
    QTest::keyClick(&grid, Qt::Key_Return);
    ASSERT_EQ(picks.count(), 1);
    EXPECT_EQ(picks.at(0).at(0).toDate(), QDate(2026, 2, 28));

    grid.show();
    QTest::mouseClick(grid.nextButton(), Qt::LeftButton);
    EXPECT_EQ(grid.selectedDate(), QDate(2026, 3, 28));
    QWheelEvent back(QPointF(40, 100), grid.mapToGlobal(QPointF(40, 100)), {}, {0, 120}, Qt::NoButton, {},
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(&grid, &back);
    EXPECT_EQ(grid.selectedDate(), QDate(2026, 2, 28));

    // A day is clicked where it is drawn, and picked.
    const QRect cell = grid.cellRect(QDate(2026, 2, 12));
    ASSERT_FALSE(cell.isEmpty());
    EXPECT_EQ(grid.dateAt(cell.center()), QDate(2026, 2, 12));
    QTest::mouseClick(&grid, Qt::LeftButton, {}, cell.center());
    ASSERT_EQ(picks.count(), 2);
    EXPECT_EQ(picks.at(1).at(0).toDate(), QDate(2026, 2, 12));
    // February 2026 starts on a Sunday: with Monday first, the grid opens on 26 January.
    EXPECT_EQ(grid.firstShownDay(), QDate(2026, 1, 26));

    // From today on only: the keys, the step back and a click on an earlier day stop at the limit.
    grid.setMinimumDate(QDate(2026, 3, 10));
    EXPECT_EQ(grid.selectedDate(), QDate(2026, 3, 10));
    EXPECT_FALSE(grid.previousButton()->isEnabled());
    for (Qt::Key key : {Qt::Key_Left, Qt::Key_Up, Qt::Key_PageUp, Qt::Key_Home})
        QTest::keyClick(&grid, key);
    EXPECT_EQ(grid.selectedDate(), QDate(2026, 3, 10));
    QTest::mouseClick(&grid, Qt::LeftButton, {}, grid.cellRect(QDate(2026, 3, 9)).center());
    EXPECT_EQ(picks.count(), 2);
    QTest::keyClick(&grid, Qt::Key_PageDown);
    EXPECT_TRUE(grid.previousButton()->isEnabled());
    QTest::mouseClick(grid.previousButton(), Qt::LeftButton);
    EXPECT_EQ(grid.selectedDate(), QDate(2026, 3, 10));
}

// Times typed as people type them, from a field showing 10:30: each row's keys and the time
// and part in hand after them.
TEST(TimeField, TypingAndStepping)
{
    struct Case {
        const char* keys;
        QTime expected;
        TimeField::Part part;
    };
    const std::vector<Case> cases{
        {"16:45", {16, 45}, TimeField::Part::minute},
        {"1645", {16, 45}, TimeField::Part::minute},
        {"18", {18, 30}, TimeField::Part::minute},
        {"9", {9, 30}, TimeField::Part::minute},
        {"930", {9, 30}, TimeField::Part::minute},
        {"07:5", {7, 5}, TimeField::Part::minute},
        {"0:07", {0, 7}, TimeField::Part::minute},
        {"25", {2, 5}, TimeField::Part::minute},
        {"1", {1, 30}, TimeField::Part::hour},
        {":8", {10, 8}, TimeField::Part::minute},
    };
    for (const Case& c : cases) {
        TimeField field;
        field.setTime(QTime(10, 30));
        QSignalSpy edits(&field, &TimeField::timeEdited);
        QTest::keyClicks(&field, c.keys);
        EXPECT_EQ(field.time(), c.expected) << c.keys;
        EXPECT_EQ(field.part(), c.part) << c.keys;
        EXPECT_EQ(edits.isEmpty() ? QTime() : edits.last().at(0).toTime(), c.expected) << c.keys;
    }

    TimeField field;
    field.setTime(QTime(23, 59));
    QSignalSpy submits(&field, &TimeField::submitted);
    QTest::keyClick(&field, Qt::Key_Up);
    EXPECT_EQ(field.time(), QTime(0, 59));
    QTest::keyClick(&field, Qt::Key_Right);
    QTest::keyClick(&field, Qt::Key_Up);
    EXPECT_EQ(field.time(), QTime(0, 0));
    QTest::keyClick(&field, Qt::Key_Down);
    QTest::keyClick(&field, Qt::Key_Down);
    EXPECT_EQ(field.time(), QTime(0, 58));
    QTest::keyClick(&field, Qt::Key_Left);
    QTest::keyClick(&field, Qt::Key_Down);
    EXPECT_EQ(field.time(), QTime(23, 58));
    EXPECT_EQ(field.text(), "23:58");
    QTest::keyClick(&field, Qt::Key_Backspace);
    EXPECT_EQ(field.text(), "00:58");
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_EQ(submits.count(), 1);

    // A click takes the part under it, so the digits typed next replace that part.
    field.show();
    field.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&field));
    QTest::mouseClick(&field, Qt::LeftButton, {}, field.partRect(TimeField::Part::minute).center());
    EXPECT_EQ(field.part(), TimeField::Part::minute);
    QTest::keyClicks(&field, "15");
    EXPECT_EQ(field.text(), "00:15");
}

// The picker's window as each chip opens it: a month grid and, for a moment, a time field,
// neither a stock calendar nor a stock time field; focus where the keys are wanted; digits typed
// on the grid go to the time. Escape drops the day chip's moved choice unwritten (it writes only
// a pick), and puts back the moment chip's moment from before the picker opened.
TEST(DateChips, PickerPartsFocusAndEscape)
{
    PinnedClock pinned;
    QWidget root;
    root.resize(400, 120);
    auto* day = new DateChip(QDateTime(QDate(2026, 3, 9), QTime(8, 0)), true, "Deadline", &root);
    auto* moment = new MomentChip(std::nullopt, true, "Remind", &root);
    moment->move(0, 40);
    root.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
    for (CalendarChip* chip : std::initializer_list<CalendarChip*>{day, moment}) {
        EXPECT_TRUE(chip->popup()->findChildren<QCalendarWidget*>().isEmpty());
        EXPECT_TRUE(chip->popup()->findChildren<QTimeEdit*>().isEmpty());
    }
    EXPECT_EQ(day->popup()->timeField(), nullptr);

    QSignalSpy dayWritten(day, &CalendarChip::dateWritten);
    QSignalSpy dayRestored(day, &CalendarChip::dateRestored);
    QTest::mouseClick(day->face(), Qt::LeftButton);
    ASSERT_TRUE(day->isPicking());
    EXPECT_EQ(QApplication::focusWidget(), day->calendar());
    EXPECT_EQ(day->calendar()->selectedDate(), QDate(2026, 3, 9));
    QTest::keyClick(day->calendar(), Qt::Key_Down);
    ASSERT_EQ(day->calendar()->selectedDate(), QDate(2026, 3, 16));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(day->isPicking());
    EXPECT_EQ(day->date(), QDateTime(QDate(2026, 3, 9), QTime(8, 0)));
    // Nothing was written, so there is nothing to put back either.
    EXPECT_EQ(dayWritten.count(), 0);
    EXPECT_EQ(dayRestored.count(), 0);

    QSignalSpy restored(moment, &CalendarChip::dateRestored);
    QTest::mouseClick(moment->face(), Qt::LeftButton);
    ASSERT_TRUE(moment->isPicking());
    EXPECT_EQ(QApplication::focusWidget(), moment->timeField());
    EXPECT_EQ(moment->timeField()->text(), "10:30");
    // Tab goes to the grid; a digit typed there is the time's.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), moment->calendar());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClicks(QApplication::focusWidget(), "1415");
    EXPECT_EQ(QApplication::focusWidget(), moment->timeField());
    EXPECT_EQ(moment->date(), QDateTime(QDate(2026, 3, 11), QTime(14, 15)));
    EXPECT_EQ(moment->face()->shownText(), "Mar 11 \u00b7 14:15");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(moment->isPicking());
    EXPECT_EQ(moment->date(), std::nullopt);
    EXPECT_EQ(moment->face()->shownText(), "Pick a time");
    ASSERT_EQ(restored.count(), 1);
    EXPECT_EQ(restored.at(0).at(0).value<std::optional<QDateTime>>(), std::nullopt);
}

// The picker drawn in each style and appearance: its ground is the page token, the step
// buttons the control surface, the month's name in bone, the chosen day the accent under the
// knockout ink, today ringed in the accent.
TEST(DateChips, PickerTakesTheStylesTokens)
{
    ASSERT_TRUE(RenderHarness::useBundledFonts());
    PinnedClock pinned;
    MotionClock::freeze(0);
    for (AppStyle style : {AppStyle::horizon, AppStyle::window, AppStyle::soft}) {
        for (bool dark : {false, true}) {
            const std::string look = toText(style).toStdString() + (dark ? " dark" : " light");
            SCOPED_TRACE(look);
            QWidget root;
            ViewEnvironment::install(&root)->setDarkOverride(dark);
            setAppStyle(&root, style);
            auto* chip = new DateChip(QDateTime(QDate(2026, 3, 20), QTime(8, 0)), true, "Deadline", &root);
            chip->calendar()->setFirstWeekday(Qt::Monday);
            chip->calendar()->setSelectedDate(QDate(2026, 3, 20));
            DatePopup* popup = chip->popup();
            popup->adjustSize();
            popup->layout()->activate();
            const QImage image = RenderHarness::render(popup, 2).convertToFormat(QImage::Format_RGB32);
            MonthGrid* grid = chip->calendar();
            const QPoint origin = grid->mapTo(popup, QPoint(0, 0));
            auto at = [&](QPointF p) { return QColor(image.pixel((p * 2).toPoint())); };
            auto near = [](const QColor& a, const QColor& b, int tolerance) {
                return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
                       std::abs(a.blue() - b.blue()) <= tolerance;
            };
            const QColor page = SurfaceSpec::of(SurfaceRole::page, style, dark).material.ink.color();
            // The ground: the popup's margin, and the header between the month's name and the steps.
            for (QPointF p : {QPointF(6, 6), QPointF(origin) + QPointF(grid->titleRect().right() - 2, 4)})
                EXPECT_TRUE(near(at(p), page, 1)) << at(p).name().toStdString() << " is not " << page.name().toStdString();
            // The step button's face, half way between its chevron and its edge.
            const SurfaceSpec control = SurfaceSpec::of(SurfaceRole::control, style, dark);
            const QColor fill = control.material.ink.color();
            const double a = fill.alphaF();
            const QColor face = QColor::fromRgbF(fill.redF() * a + page.redF() * (1 - a), fill.greenF() * a + page.greenF() * (1 - a),
                                                 fill.blueF() * a + page.blueF() * (1 - a));
            const QRect next = grid->nextButton()->geometry().translated(origin);
            const QPointF onFace(next.left() + 5, next.center().y());
            EXPECT_TRUE(near(at(onFace), face, 2)) << at(onFace).name().toStdString() << " is not " << face.name().toStdString();
            // The chosen day: the accent around its number.
            const QRect chosen = grid->cellRect(QDate(2026, 3, 20)).translated(origin);
            const QColor accent = OV::afterburner().resolve(dark);
            EXPECT_TRUE(near(at(QPointF(chosen.left() + 5, chosen.center().y())), accent, 1));
            // Today's ring, on the cell's edge inside its margin.
            const QRect today = grid->cellRect(QDate(2026, 3, 10)).translated(origin);
            EXPECT_TRUE(near(at(QPointF(today.center().x(), today.top() + 2.6)), accent, 40));
            // The month's name: its most inked pixel is bone.
            const QColor bone = OV::bone().resolve(dark);
            const QRect title = grid->titleRect().translated(origin);
            int best = -1;
            QColor inked;
            for (int y = title.top() * 2; y < title.bottom() * 2; ++y) {
                for (int x = title.left() * 2; x < title.right() * 2; ++x) {
                    const QColor c(image.pixel(x, y));
                    const int d = std::abs(c.lightness() - page.lightness());
                    if (d > best) {
                        best = d;
                        inked = c;
                    }
                }
            }
            EXPECT_TRUE(near(inked, bone, 12)) << inked.name().toStdString() << " is not " << bone.name().toStdString();
        }
    }
    MotionClock::unfreeze();
}
