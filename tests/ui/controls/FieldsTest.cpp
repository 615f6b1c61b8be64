/*
 * Drives small input controls through real or hand-sent events and checks what they show and emit:
 * a text field, a menu button, a sheet and the date chips. Animated tests freeze MotionClock at 0,
 * then pair each advance with Animator::tickAll before reading an opacity, so nothing waits on
 * real time. The picker test pins Clock instead, because its labels, limits and default time are
 * reckoned from now. Both clocks are shared state, so a test that sets one puts it back on its
 * last line.
 */
#include "ui/controls/DateChips.h"
#include "ui/controls/MonthGrid.h"
#include "ui/controls/TimeField.h"
#include "ui/controls/Fields.h"
#include "ui/design/Motion.h"
#include "ui/design/StyleEnvironment.h"
#include "ui/design/Surface.h"
#include "ui/kit/Animator.h"
#include "ui/kit/MotionClock.h"
#include "util/Clock.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace corvantis;

TEST(TechField, SubmitKeepsTextAndFocusRingFollowsFocus)
{
    MotionClock::freeze(0);
    QWidget stage;
    auto* field = new TechField("Add a task", 13, false, &stage);
    auto* other = new TechField("", 12, true, &stage);
    other->move(0, 40);
    stage.show();
    stage.activateWindow();
    // Focus moves only inside the active window; exposed alone can still be a moment early.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&stage));
    QSignalSpy submits(field, &TechField::submitted);
    field->setFocus();
    QTest::keyClicks(field, "call bob");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(submits.count(), 1);
    // Return reports the text but leaves it in the field; clearing it is up to the listener.
    EXPECT_EQ(field->text(), "call bob");
    EXPECT_EQ(field->placeholderText(), "Add a task");
    // The ring's spring is stepped here rather than by its frame timer, which a busy machine
    // may not fire within any wait.
    MotionClock::advance(2);
    Animator::tickAll();
    // After two seconds the spring has settled: a focused ring rests at 0.25, not 1, and the
    // tolerance absorbs the spring's tail.
    EXPECT_NEAR(field->ringOpacity(), 0.25, 1e-3);
    other->setFocus();
    MotionClock::advance(2);
    Animator::tickAll();
    EXPECT_NEAR(field->ringOpacity(), 0, 1e-3);
    EXPECT_EQ(other->font().family(), "DejaVu Sans Mono");
    MotionClock::unfreeze();
}

TEST(MoreMenu, HoverShowsASurfaceOnlyWhenBorderlessFadingOnTheCrispSpring)
{
    MotionClock::freeze(0);
    QWidget stage;
    auto* plain = new MoreMenu("More actions", false, &stage);
    auto* bordered = new MoreMenu("More actions", true, &stage);
    EXPECT_EQ(Surface::roleOf(plain), std::nullopt);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    // Sent directly, the enter event needs neither a shown window nor a moved pointer.
    QCoreApplication::sendEvent(plain, &enter);
    QCoreApplication::sendEvent(bordered, &enter);
    EXPECT_TRUE(plain->isHovering());
    EXPECT_EQ(Surface::roleOf(plain), SurfaceRole::selected);
    EXPECT_EQ(Surface::roleOf(bordered), SurfaceRole::control);
    // The surface and the brighter ellipsis come in together on the crisp spring.
    MotionClock::advance(0.05);
    Animator::tickAll();
    // The expected value comes from the same spring, from rest at 0 towards 1 after 0.05 s, so
    // retuning the crisp spring does not break the test.
    const double in = springAt(Motion::crisp(), {0, 0}, 1, 0.05).position;
    EXPECT_NEAR(plain->hoverLook(), in, 1e-9);
    EXPECT_NEAR(Surface::opacityOf(plain), in, 1e-9);
    EXPECT_EQ(Surface::opacityOf(bordered), 1) << "a bordered menu keeps its surface whole";
    MotionClock::advance(2);
    Animator::tickAll();
    EXPECT_DOUBLE_EQ(Surface::opacityOf(plain), 1);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(plain, &leave);
    MotionClock::advance(0.05);
    Animator::tickAll();
    EXPECT_EQ(Surface::roleOf(plain), SurfaceRole::selected) << "it fades out rather than vanishing";
    MotionClock::advance(2);
    Animator::tickAll();
    // The role goes only once the fade has run out: 0.05 s after the leave it is still there, two
    // seconds later it is cleared.
    EXPECT_EQ(Surface::roleOf(plain), std::nullopt);
    EXPECT_EQ(plain->accessibleName(), "More actions");
    MotionClock::unfreeze();
}

TEST(SheetScaffold, CloseReportsOnceAndWindowReadsAsHorizon)
{
    QWidget app;
    setAppStyle(&app, AppStyle::window);
    auto* content = new QWidget();
    auto* sheet = new SheetScaffold("Settings", content, &app);
    QSignalSpy closes(sheet, &SheetScaffold::closeRequested);
    app.show();
    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    EXPECT_EQ(closes.count(), 1);
    EXPECT_EQ(sheet->closeButton()->accessibleName(), "Close");
    // The sheet gives its content the horizon style although the app around it is set to window,
    // and the app's own style must not change with it.
    EXPECT_EQ(appStyleOf(content), AppStyle::horizon);
    EXPECT_EQ(appStyleOf(&app), AppStyle::window);
}

TEST(DateChips, Labels)
{
    const QDateTime now(QDate(2026, 1, 1), QTime(9, 0));
    EXPECT_EQ(DateChip::label(std::nullopt, now), "Pick a day");
    EXPECT_EQ(DateChip::label(QDateTime(QDate(2026, 1, 5), QTime(8, 0)), now), "Jan 5");
    EXPECT_EQ(DateChip::label(QDateTime(QDate(2027, 1, 5), QTime(8, 0)), now), "Jan 5, 2027");
    // The year shows whenever it differs from the year of now, however near the day is: this one
    // is the day before now and still carries 2025.
    EXPECT_EQ(DateChip::label(QDateTime(QDate(2025, 12, 31), QTime(8, 0)), now), "Dec 31, 2025");
    EXPECT_EQ(MomentChip::words(QDateTime(QDate(2026, 1, 5), QTime(14, 30))),
              QString::fromUtf8("Jan 5 \u00B7 14:30"));
}

TEST(DateChips, FaceFollowsSelectionAndAPickWritesAtOnceAndClosesThePicker)
{
    FixedClock clock(QDateTime(QDate(2026, 3, 2), QTime(10, 0)));
    Clock::setCurrent(&clock);
    DateChip chip(QDateTime(QDate(2026, 3, 9), QTime(8, 0)), false, "Deadline");
    EXPECT_EQ(chip.face()->shownText(), "Pick a day");
    // An unselected chip hides its stored date behind the prompt, yet its accessible name still
    // carries it.
    EXPECT_EQ(chip.face()->accessibleName(), "Deadline Mar 9");
    chip.setSelected(true);
    EXPECT_EQ(chip.face()->shownText(), "Mar 9");
    chip.show();
    QSignalSpy writes(&chip, &DateChip::dateWritten);
    QTest::mouseClick(chip.face(), Qt::LeftButton);
    EXPECT_TRUE(chip.isPicking());
    // Emitting the grid's signal stands in for a click on a day; the write and the closing happen
    // before emit returns, so they can be checked straight away.
    emit chip.calendar()->activated(QDate(2026, 3, 12));
    ASSERT_EQ(writes.count(), 1);
    EXPECT_EQ(chip.date()->date(), QDate(2026, 3, 12));
    EXPECT_FALSE(chip.isPicking());

    MomentChip moment(std::nullopt, true, "Remind");
    EXPECT_EQ(moment.face()->shownText(), "Pick a time");
    moment.show();
    QTest::mouseClick(moment.face(), Qt::LeftButton);
    EXPECT_EQ(moment.calendar()->minimumDate(), std::optional<QDate>(QDate(2026, 3, 2)));
    // With no moment stored, the picker proposes an hour from now: 10:00 gives 11:00.
    EXPECT_EQ(moment.timeField()->time(), QTime(11, 0));
    // Clock was handed the address of a local, so it must be cleared before that local is
    // destroyed.
    Clock::setCurrent(nullptr);
}
