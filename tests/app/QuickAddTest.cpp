#include "ScreensFixture.h"

#include "support/MotionSteps.h"
#include "ui/controls/Buttons.h"
#include "ui/controls/ChipRow.h"
#include "ui/controls/Fields.h"
#include "ui/design/FoldBox.h"
#include "ui/kit/MotionClock.h"
#include "ui/task/TaskCardView.h"
#include "ui/today/AddTaskView.h"
#include "ui/today/BoardView.h"
#include "ui/today/CardList.h"

#include <QHash>
#include <QScopeGuard>
#include <QScrollArea>

using namespace corvantis;
using namespace corvantis::test;

namespace {

using QuickAddOnToday = ScreensFixture;

// Where `w` stands in its window.
QRect inWindow(const QWidget* w)
{
    return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
}

// The share of the pixels in `area` of `picture` that have the colour most of `sample` has.
double shareOfCommonColour(const QImage& picture, const QRect& sample, const QRect& area)
{
    QHash<QRgb, int> counts;
    for (int y = sample.top(); y <= sample.bottom(); ++y)
        for (int x = sample.left(); x <= sample.right(); ++x)
            ++counts[picture.pixel(x, y)];
    QRgb common = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            common = it.key();
        }
    }
    int same = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            same += picture.pixel(x, y) == common;
    return area.isEmpty() ? 0 : double(same) / double(area.width() * area.height());
}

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

// At the window's smallest size the composer's rows, unfolded while the title is typed, leave the
// page only a sliver of view, and the card of the task Return adds belongs below it. Once the rows
// fold away that card stands in view: made, shown and drawn as the card above it is, not an empty
// row holding its place until the page is scrolled.
TEST_F(QuickAddOnToday, AtTheSmallestWindowTheAddedTaskIsDrawnOnceTheComposerFolds)
{
    put("todos.md", "# Todos\n\n- [ ] Call the bank | effort: 15m\n");
    MainWindow* main = launch();
    ASSERT_TRUE(main);
    main->selectTab(SidebarTab::today);
    main->resize(main->minimumSize());
    ASSERT_EQ(main->size(), QSize(980, 600));
    MotionClock::freeze(0);
    const auto thaw = qScopeGuard([] { MotionClock::unfreeze(); });
    stepMotion(2);
    auto* add = main->findChild<AddTaskView*>();
    auto* board = main->findChild<BoardView*>();
    ASSERT_TRUE(add && board);
    CardList* list = board->column(ScheduleStore::Section::today)->list();
    ASSERT_EQ(list->cards().size(), 1);
    TaskCardView* first = list->cards().first();

    add->titleField()->setText("Buy milk");
    stepMotion(2);
    ASSERT_TRUE(add->detailArea()->isOpen());
    QTest::keyClick(add->titleField(), Qt::Key_Return);
    ASSERT_TRUE(get("todos.md").endsWith("- [ ] Buy milk\n")) << get("todos.md").toStdString();
    stepMotion(2);
    ASSERT_FALSE(add->detailArea()->isVisible());

    ASSERT_EQ(list->items().size(), 2);
    TaskCardView* added = nullptr;
    for (TaskCardView* card : list->cards()) {
        if (card->item().title == "Buy milk")
            added = card;
    }
    ASSERT_TRUE(added) << "the added task's row in view holds no card";
    EXPECT_TRUE(added->isVisible());
    EXPECT_EQ(added->shownOpacity(), 1.0);
    EXPECT_EQ(added->graphicsEffect(), nullptr);
    // In view, whole, and drawn with the card's own face: most of it the colour most of the card
    // above it has, not the lane showing through.
    QScrollArea* page = main->findChild<TodayView*>()->deck();
    ASSERT_TRUE(page);
    const QRect shown = inWindow(added);
    ASSERT_TRUE(inWindow(page->viewport()).contains(shown));
    const QImage picture = main->grab().toImage();
    const double share = shareOfCommonColour(picture, inWindow(first).adjusted(4, 4, -4, -4), shown.adjusted(4, 4, -4, -4));
    EXPECT_GT(share, 0.5);
    shoot(main, "quick-add-smallest-window");
}
