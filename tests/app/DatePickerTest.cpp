#include "ScreensFixture.h"

#include "ui/controls/Buttons.h"
#include "ui/controls/DateChips.h"
#include "ui/controls/MonthGrid.h"
#include "ui/design/SurfaceSpec.h"
#include "ui/kit/Defaults.h"
#include "ui/kit/ViewEnvironment.h"
#include "ui/task/TaskCardView.h"
#include "ui/task/TaskEditorSheet.h"

#include <QCalendarWidget>
#include <QHash>
#include <QScreen>
#include <QTimeEdit>

using namespace corvantis;
using namespace corvantis::test;

// The date and time pickers as a person meets them: opened from the task editor of a task on
// the Today tab, in each of the three styles, at the size the window first opens at (its
// smallest).
namespace {

class DatePicker : public ScreensFixture, public ::testing::WithParamInterface<AppStyle> {
protected:
    void SetUp() override
    {
        ScreensFixture::SetUp();
        Defaults::shared().setValue("appStyle", toText(GetParam()));
    }

    TaskEditorSheet* openEditor()
    {
        MainWindow* main = launch();
        if (!main)
            return nullptr;
        main->selectTab(SidebarTab::today);
        main->activateWindow();
        if (!QTest::qWaitForWindowActive(main))
            return nullptr;
        for (TaskCardView* card : main->findChildren<TaskCardView*>()) {
            if (card->item().title == "Review the quarterly plan" && card->isVisible()) {
                card->openEditor();
                return card->editor();
            }
        }
        return nullptr;
    }

    static bool openPicker(CalendarChip* chip)
    {
        QTest::mouseClick(chip->face(), Qt::LeftButton);
        return waitFor([&] { return chip->isPicking(); });
    }

    static QRect onScreen(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

    static QString rectText(const QRect& r)
    {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
};

} // namespace

// Each picker of the editor opens where the sheet's action row (Delete, Cancel, Save) stays in
// view, whole on the screen, and beside the chip that opened it rather than over it.
TEST_P(DatePicker, OpensClearOfTheSheetsActionsAndOnTheScreen)
{
    TaskEditorSheet* editor = openEditor();
    ASSERT_TRUE(editor);
    QPointer<TaskEditorSheet> alive(editor);
    const QRect actions = onScreen(editor->saveButton()->parentWidget());
    ASSERT_TRUE(onScreen(editor->saveButton()->parentWidget()).contains(onScreen(editor->cancelButton())));
    const std::vector<std::pair<const char*, CalendarChip*>> chips{
        {"deadline", editor->deadlineChip()}, {"snooze", editor->snoozeChip()}, {"remind", editor->remindChip()}};
    for (const auto& [name, chip] : chips) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(chip);
        ASSERT_TRUE(openPicker(chip));
        QWidget* popup = chip->calendar()->window();
        const QRect at = popup->geometry();
        const QRect screen = popup->screen()->availableGeometry();
        shoot(popup->parentWidget()->window(), QStringLiteral("date-picker-%1-%2-sheet").arg(toText(GetParam()), name));
        EXPECT_FALSE(at.intersects(actions))
            << "the picker at " << rectText(at).toStdString() << " covers the action row at "
            << rectText(actions).toStdString() << " (its chip at " << rectText(onScreen(chip)).toStdString()
            << ", the screen " << rectText(screen).toStdString() << ")";
        EXPECT_TRUE(screen.contains(at)) << "the picker at " << rectText(at).toStdString()
                                         << " leaves the screen " << rectText(screen).toStdString();
        EXPECT_FALSE(at.intersects(onScreen(chip->face()))) << "the picker covers its own chip";
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        ASSERT_TRUE(alive) << "Escape in the picker closed the editor";
        EXPECT_TRUE(waitFor([&] { return !chip->isPicking(); }));
        ASSERT_TRUE(editor->isVisible()) << "Escape in the picker closed the editor";
    }
}

// Escape takes back what was typed while the picker stood open: the reminder goes back to the
// value it had when the picker opened (none, then the moment picked before), and Save writes that.
TEST_P(DatePicker, EscapeRestoresTheValueFromBeforeThePickerOpened)
{
    TaskEditorSheet* editor = openEditor();
    ASSERT_TRUE(editor);
    QPointer<TaskEditorSheet> alive(editor);
    MomentChip* chip = editor->remindChip();

    ASSERT_TRUE(openPicker(chip));
    QTest::keyClicks(QApplication::focusWidget(), "16:45");
    ASSERT_TRUE(chip->date());
    EXPECT_EQ(chip->date()->time(), QTime(16, 45));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(chip->isPicking());
    ASSERT_TRUE(alive && editor->isVisible());
    EXPECT_EQ(chip->date(), std::nullopt);
    EXPECT_EQ(chip->face()->shownText(), "Pick a time");
    EXPECT_EQ(editor->draft().remind, std::nullopt) << "the typed time stayed in the draft";

    // A moment taken with Return, then another typed and taken back: the first one stays.
    ASSERT_TRUE(openPicker(chip));
    QTest::keyClicks(QApplication::focusWidget(), "16:45");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_FALSE(chip->isPicking());
    ASSERT_TRUE(openPicker(chip));
    QTest::keyClicks(QApplication::focusWidget(), "18:05");
    EXPECT_EQ(chip->date()->time(), QTime(18, 5));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(chip->date());
    EXPECT_EQ(*chip->date(), QDateTime(QDate(2026, 3, 10), QTime(16, 45)));
    EXPECT_EQ(chip->face()->shownText(), "Mar 10 \u00b7 16:45");
    editor->save();
    EXPECT_EQ(get("todos.md").toStdString(),
              "# Todos\n\n- [ ] Review the quarterly plan | effort: 45m | remind: 2026-03-10 16:45\n");
}

// The picker is the app's own, drawn in the style's colours: its ground is the sheet's page
// colour of the style and appearance, the chosen day carries the accent, and no stock calendar
// or time field is inside it.
TEST_P(DatePicker, IsDrawnInTheStylesColours)
{
    TaskEditorSheet* editor = openEditor();
    ASSERT_TRUE(editor);
    QPointer<TaskEditorSheet> alive(editor);
    for (CalendarChip* chip : std::initializer_list<CalendarChip*>{editor->deadlineChip(), editor->remindChip()}) {
        ASSERT_TRUE(openPicker(chip));
        QWidget* popup = chip->calendar()->window();
        EXPECT_TRUE(popup->findChildren<QCalendarWidget*>().isEmpty());
        EXPECT_TRUE(popup->findChildren<QTimeEdit*>().isEmpty());
        const QImage image = popup->grab().toImage().convertToFormat(QImage::Format_RGB32);
        shoot(popup, QStringLiteral("date-picker-%1-%2").arg(toText(GetParam()), chip == editor->remindChip() ? "moment" : "day"));
        QHash<QRgb, int> counts;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                ++counts[image.pixel(x, y) & 0xFFFFFF];
        }
        QRgb ground = 0;
        for (auto it = counts.begin(); it != counts.end(); ++it) {
            if (!counts.contains(ground) || it.value() > counts[ground])
                ground = it.key();
        }
        const bool dark = ViewEnvironment::isDarkFor(popup);
        // Inside a sheet the window style reads as horizon.
        const AppStyle sheetStyle = GetParam() == AppStyle::soft ? AppStyle::soft : AppStyle::horizon;
        const QRgb page = SurfaceSpec::of(SurfaceRole::page, sheetStyle, dark).material.ink.hex;
        EXPECT_EQ(QColor(ground).name().toStdString(), QColor(page).name().toStdString());
        const QRgb accent = (dark ? Tokens::afterburner.emissive : Tokens::afterburner.reflective).hex;
        EXPECT_GT(counts.value(accent), 200) << "no day lit in the accent";
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        ASSERT_TRUE(alive) << "Escape in the picker closed the editor";
        ASSERT_TRUE(waitFor([&] { return !chip->isPicking(); }));
    }
}

INSTANTIATE_TEST_SUITE_P(Styles, DatePicker, ::testing::Values(AppStyle::horizon, AppStyle::window, AppStyle::soft),
                         [](const auto& info) { return toText(info.param).toStdString(); });
