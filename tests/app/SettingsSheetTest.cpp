#include "ScreensFixture.h"

#include "ui/settings/SettingsView.h"

#include <QScrollArea>
#include <QScrollBar>

using namespace corvantis;
using namespace corvantis::test;

namespace {

using SettingsSheetInTheWindow = ScreensFixture;

} // namespace

// The settings sheet as the main window presents it: every category's panel runs down to the
// sheet's bottom edge, in the window's first size and in a large one, and the gallery holds
// each for a person to look at.
TEST_F(SettingsSheetInTheWindow, EveryPanelReachesTheSheetsBottomInTheDefaultAndALargeWindow)
{
    MainWindow* main = launch();
    ASSERT_TRUE(main);
    struct Size {
        const char* name;
        QSize size;
    };
    for (const Size& window : {Size{"default", QSize(980, 600)}, Size{"large", QSize(1440, 900)}}) {
        main->resize(window.size);
        for (SettingsCategory category : SettingsCategories::all()) {
            app->settingsRoute().open(category);
            ASSERT_TRUE(waitFor([&] { return main->settingsShown(); }));
            auto* view = main->findChild<SettingsView*>();
            ASSERT_TRUE(view);
            QWidget* sheet = main->findChild<QWidget*>("settingsSheet");
            ASSERT_TRUE(sheet);
            // The heading's dots have drawn in.
            QTest::qWait(600);
            QWidget* paper = view->parentWidget();
            ASSERT_TRUE(paper);
            const QString at = QString("%1 window, %2").arg(window.name, SettingsCategories::title(category));
            // The view (its index rail and its scrolling pane) fills the sheet to the bottom.
            const int viewBottom = view->mapTo(paper, QPoint(0, view->height())).y();
            EXPECT_GE(viewBottom, paper->height() - 1) << at.toStdString();
            for (auto* scroll : view->findChildren<QScrollArea*>(Qt::FindDirectChildrenOnly)) {
                const int bottom = scroll->viewport()->mapTo(paper, QPoint(0, scroll->viewport()->height())).y();
                EXPECT_GE(bottom, paper->height() - 1) << at.toStdString();
            }
            shoot(main, QString("settings-%1-%2").arg(window.name, SettingsCategories::title(category)));
            // Scrolled to its end, the pane shows the panel's last card whole.
            QScrollArea* pane = view->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
            ASSERT_TRUE(pane);
            pane->verticalScrollBar()->setValue(pane->verticalScrollBar()->maximum());
            QWidget* content = pane->widget();
            int lowest = 0; // in the viewport's frame
            for (QWidget* child : content->findChildren<QWidget*>()) {
                if (!child->isWindow() && content->isAncestorOf(child) && child->isVisibleTo(content) &&
                    !child->findChildren<QWidget*>().isEmpty())
                    lowest = std::max(lowest, child->mapTo(pane->viewport(), QPoint(0, child->height())).y());
            }
            EXPECT_GE(pane->viewport()->height(), lowest) << at.toStdString();
            shoot(main, QString("settings-%1-%2-end").arg(window.name, SettingsCategories::title(category)));
            app->settingsRoute().setPresented(false);
            ASSERT_FALSE(main->settingsShown());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}
