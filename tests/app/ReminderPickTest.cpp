#include "ScreensFixture.h"

#include "ui/controls/DateChips.h"
#include "ui/controls/Fields.h"
#include "ui/controls/MonthGrid.h"
#include "ui/controls/TimeField.h"
#include "ui/task/TaskCardView.h"
#include "ui/task/TaskEditorSheet.h"


using namespace corvantis;
using namespace corvantis::test;

namespace {

class ReminderPick : public ScreensFixture {
protected:
    // The task editor of the vault's one task, opened from its card on the Today tab.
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
                m_card = card;
                return card->editor();
            }
        }
        return nullptr;
    }

    // Opens the reminder's picker with a click, as a person does.
    static bool openPicker(MomentChip* chip)
    {
        QTest::mouseClick(chip->face(), Qt::LeftButton);
        return waitFor([&] { return chip->isPicking(); });
    }

    TaskCardView* m_card = nullptr;
};

} // namespace

// The reminder's picker in the task editor: a time typed into its field is taken, a pick closes
// the picker and leaves the editor with its edits, Escape closes only the picker, and Save then
// writes the moment picked.
TEST_F(ReminderPick, TypingPickingAndEscapeStayInsideThePicker)
{
    TaskEditorSheet* editor = openEditor();
    ASSERT_TRUE(editor);
    QPointer<TaskEditorSheet> alive(editor);
    MomentChip* chip = editor->remindChip();
    ASSERT_TRUE(chip);

    // An edit elsewhere in the sheet, which Escape in the picker must not throw away.
    editor->titleField()->setText("Review the quarterly plan again");

    ASSERT_TRUE(openPicker(chip));
    shoot(chip->calendar()->window(), "reminder-picker-open");
    TimeField* time = chip->timeField();
    QTest::mouseClick(time, Qt::LeftButton, {}, QPoint(8, time->height() / 2));
    EXPECT_EQ(QApplication::focusWidget(), time);
    QTest::keyClicks(QApplication::focusWidget(), "16:45");
    EXPECT_EQ(time->text(), "16:45");
    ASSERT_TRUE(chip->date());
    EXPECT_EQ(chip->date()->time(), QTime(16, 45));

    // Return in the time field takes the moment and closes the picker, not the editor.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(chip->isPicking());
    ASSERT_TRUE(alive);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(chip->face()->shownText(), "Mar 10 \u00b7 16:45");

    // A day picked in the calendar is a pick too, keeping the time typed.
    ASSERT_TRUE(openPicker(chip));
    MonthGrid* calendar = chip->calendar();
    calendar->setFocus();
    calendar->setSelectedDate(QDate(2026, 3, 11));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(chip->isPicking());
    ASSERT_TRUE(chip->date());
    EXPECT_EQ(*chip->date(), QDateTime(QDate(2026, 3, 11), QTime(16, 45)));

    // Escape closes the picker alone.
    ASSERT_TRUE(openPicker(chip));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(chip->isPicking());
    ASSERT_TRUE(alive) << "Escape in the picker closed the editor";
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->titleField()->text(), "Review the quarterly plan again");
    // The next Escape is the editor's own.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return !alive || !alive->isVisible(); }));
    EXPECT_EQ(get("todos.md").toStdString(), "# Todos\n\n- [ ] Review the quarterly plan | effort: 45m\n");
}

// Saved after a pick, the task's line carries the moment picked.
TEST_F(ReminderPick, APickedMomentIsSaved)
{
    TaskEditorSheet* editor = openEditor();
    ASSERT_TRUE(editor);
    MomentChip* chip = editor->remindChip();
    ASSERT_TRUE(openPicker(chip));
    TimeField* time = chip->timeField();
    QTest::mouseClick(time, Qt::LeftButton, {}, QPoint(8, time->height() / 2));
    QTest::keyClicks(QApplication::focusWidget(), "18");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_FALSE(chip->isPicking());
    editor->save();
    EXPECT_EQ(get("todos.md").toStdString(),
              "# Todos\n\n- [ ] Review the quarterly plan | effort: 45m | remind: 2026-03-10 18:30\n");
}
