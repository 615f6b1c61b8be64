#include "ScreensFixture.h"

#include "ui/settings/SettingsView.h"

#include <QAbstractButton>
#include <QLabel>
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

// The sheet over the main window is the settings window: 940 by 640 where the window has room,
// smaller with the same margins where it has not, titled once (by its index column) and closed
// by its own cross.
TEST_F(SettingsSheetInTheWindow, TheSheetIsTitledOnceAndAsLargeAsTheWindowAllows)
{
    MainWindow* main = launch();
    ASSERT_TRUE(main);
    const struct {
        QSize window;
        QSize sheet;
    } cases[] = {
        {QSize(1440, 900), QSize(940, 640)},
        {QSize(980, 600), QSize(932, 552)},
        {QSize(1200, 660), QSize(940, 612)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window.width());
        main->resize(c.window);
        app->settingsRoute().open(SettingsCategory::application);
        ASSERT_TRUE(waitFor([&] { return main->settingsShown(); }));
        QWidget* overlay = main->findChild<QWidget*>("settingsSheet");
        ASSERT_TRUE(overlay);
        auto* view = overlay->findChild<SettingsView*>();
        ASSERT_TRUE(view);
        QWidget* sheet = view->parentWidget();
        const QRect frame(sheet->mapTo(main, QPoint()), sheet->size());
        EXPECT_EQ(frame.size(), c.sheet);
        EXPECT_EQ(frame.center(), QRect(QPoint(), c.window).center());
        int titles = 0;
        for (QLabel* label : overlay->findChildren<QLabel*>()) {
            if (label->isVisibleTo(overlay) && label->text() == "Settings")
                ++titles;
        }
        EXPECT_EQ(titles, 1);
        QAbstractButton* close = nullptr;
        for (auto* b : overlay->findChildren<QAbstractButton*>()) {
            if (b->accessibleName() == "Close settings")
                close = b;
        }
        ASSERT_TRUE(close);
        // The cross sits in the sheet's top trailing corner.
        EXPECT_LE(sheet->width() - close->mapTo(sheet, QPoint(close->width(), 0)).x(), 16);
        close->click();
        EXPECT_FALSE(app->settingsRoute().isPresented());
        EXPECT_FALSE(main->settingsShown());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
