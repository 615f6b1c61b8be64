#include "ScreensFixture.h"

#include "ui/controls/Buttons.h"
#include "ui/controls/ChipRow.h"
#include "ui/controls/Fields.h"
#include "ui/today/AddTaskView.h"

using namespace corvantis;
using namespace corvantis::test;

namespace {

using QuickAddOnToday = ScreensFixture;

} // namespace

// Typed as a person types on the Today tab: a title, a click on "New project", the project's
// name and Return. The name goes into the field the click opened, Return there names the
// project (the task waits), and the next Return in the title adds the task with its project.
TEST_F(QuickAddOnToday, NewProjectTakesTheTypingAndItsReturnNamesTheProjectNotTheTask)
{
    MainWindow* main = launch();
    ASSERT_TRUE(main);
    main->selectTab(SidebarTab::today);
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    auto* add = main->findChild<AddTaskView*>();
    ASSERT_TRUE(add);
    const QByteArray todos = get("todos.md");

    QTest::mouseClick(add->titleField(), Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), add->titleField());
    QTest::keyClicks(QApplication::focusWidget(), "Write the quarterly report");
    ASSERT_TRUE(waitFor([&] { return add->newProjectButton()->isVisible(); }));
    QTest::mouseClick(add->newProjectButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return add->newProjectField()->isVisible(); }));
    EXPECT_EQ(QApplication::focusWidget(), add->newProjectField());
    shoot(main, "quick-add-new-project-open");
    QTest::keyClicks(QApplication::focusWidget(), "Work");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

    EXPECT_EQ(add->titleField()->text(), "Write the quarterly report");
    EXPECT_EQ(get("todos.md").toStdString(), todos.toStdString()) << "Return in the project's field added the task";
    EXPECT_TRUE(get("memory.md").contains("\n- Work")) << get("memory.md").toStdString();
    EXPECT_FALSE(add->newProjectField()->isVisible());
    ASSERT_TRUE(add->projectRow()->selection());
    EXPECT_EQ(add->projectRow()->selection()->toString(), "Work");
    shoot(main, "quick-add-new-project-named");
    // The typing goes on where it left off.
    EXPECT_EQ(QApplication::focusWidget(), add->titleField());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(get("todos.md").endsWith("- [ ] Write the quarterly report | project: Work\n"))
        << get("todos.md").toStdString();
    EXPECT_EQ(add->titleField()->text(), "");
}
