/*
 * Launches the app on a vault of five tasks, shrinks the main window to its minimum size and
 * measures what is laid out there. The fixture's checks return text instead of asserting: an empty
 * string is a pass, anything else names the place and its geometry, so a failed comparison
 * explains itself. Each test opens a screen, waits for it, settles, measures and saves a picture,
 * in that order, since measuring earlier could read positions still moving. One sheet is closed
 * before the next is looked up, because lookups go by type or name through the window's tree.
 */
#include "ScreensFixture.h"

#include "support/WidgetFit.h"
#include "ui/kit/Animator.h"
#include "ui/kit/DebugLaunch.h"
#include "ui/kit/MotionClock.h"
#include "ui/settings/SettingsView.h"
#include "ui/task/SheetHost.h"
#include "ui/task/TaskCardView.h"
#include "ui/task/TaskEditorSheet.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>

using namespace corvantis;
using namespace corvantis::test;

// The main window at its smallest size, which is also the size it first opens at: every tab,
// every settings category, the task editor, the close-out sheet and the walkthrough keep their
// controls whole, and the sheets keep their margins from the window's edges.
namespace {

class SmallestWindow : public ScreensFixture {
protected:
    void SetUp() override
    {
        ScreensFixture::SetUp();
        put("todos.md", "# Todos\n\n"
                        "- [ ] Review the quarterly plan with the finance team before Thursday | project: Atlas | effort: 45m | deadline: 2026-03-12\n"
                        "- [ ] Book the dentist | effort: 10m\n"
                        "- [ ] Draft the onboarding email sequence for the spring launch | project: Beacon | effort: 2h | priority: P1\n"
                        "- [ ] Call the landlord about the heating | effort: 15m | when: tomorrow\n"
                        "- [ ] Sort the photo archive | effort: 1h | when: backlog\n");
    }

    // Lets what was just asked for come to rest: springs finish, layouts settle.
    static void settle()
    {
        // Four rounds of 80 ms give animations at least 320 ms of event loop. Handling one
        // LayoutRequest can post another for the parent, so each round delivers them several times
        // over to let a size change climb through nested layouts.
        for (int round = 0; round < 4; ++round) {
            QTest::qWait(80);
            for (int level = 0; level < 8; ++level)
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
    }

    MainWindow* smallest()
    {
        // Null when the window or the store's first read does not come in time, so callers assert
        // on the result before using it.
        MainWindow* main = launch();
        if (!main)
            return nullptr;
        main->resize(main->minimumSize());
        settle();
        return main;
    }

    // The sheet's own buttons (those not scrolling in a list) stand `inset` inside its edges.
    static QString padding(QWidget* sheet, int inset, const QString& where)
    {
        QStringList out;
        for (auto* button : sheet->findChildren<QAbstractButton*>()) {
            // A child can also be a window of its own, such as a popup, whose place says nothing
            // about this sheet's edges.
            if (!button->isVisibleTo(sheet) || button->window() != sheet->window())
                continue;
            bool scrolling = false;
            // The walk stops at the sheet, so a scroll area around the sheet itself does not
            // excuse its buttons. One in between does, since scrolling may carry its buttons up to
            // or past the edge.
            for (QWidget* p = button->parentWidget(); p && p != sheet; p = p->parentWidget())
                scrolling = scrolling || qobject_cast<QAbstractScrollArea*>(p);
            const QRect at(button->mapTo(sheet, QPoint(0, 0)), button->size());
            // With an inset of 16 a button at x 12 is listed, and one at x 16 passes on that side.
            if (!scrolling && !sheet->rect().adjusted(inset, inset, -inset, -inset).contains(at))
                out << QStringLiteral("%1 at %2,%3 %4x%5").arg(WidgetFit::describe(button)).arg(at.x()).arg(at.y()).arg(at.width()).arg(at.height());
        }
        if (out.isEmpty())
            return {};
        return QStringLiteral("%1: nearer than %2 to the %3x%4 sheet's edge: ").arg(where).arg(inset).arg(sheet->width()).arg(sheet->height())
               + out.join(QStringLiteral("; "));
    }

    // A sheet's frame stands clear of the window's edges by at least `margin` on every side.
    static QString margins(QWidget* sheet, QWidget* window, int margin, const QString& where)
    {
        const QRect frame(sheet->mapTo(window, QPoint(0, 0)), sheet->size());
        // In a 980x600 window a margin of 16 leaves 948x568 for the frame, so a centred 932x552
        // sheet passes with 24 clear on each side.
        if (window->rect().adjusted(margin, margin, -margin, -margin).contains(frame))
            return {};
        return QStringLiteral("%1: the sheet at %2,%3 %4x%5 comes nearer than %6 to the %7x%8 window's edge")
            .arg(where)
            .arg(frame.x())
            .arg(frame.y())
            .arg(frame.width())
            .arg(frame.height())
            .arg(margin)
            .arg(window->width())
            .arg(window->height());
    }
};

} // namespace

TEST_F(SmallestWindow, EveryTabKeepsItsControlsWhole)
{
    MainWindow* main = smallest();
    ASSERT_TRUE(main);
    // Pins the minimum itself, so a change to it fails here instead of quietly moving what the
    // other checks measure.
    ASSERT_EQ(main->size(), QSize(980, 600));
    for (SidebarTab tab : allSidebarTabs()) {
        main->selectTab(tab);
        settle();
        const QString where = QStringLiteral("tab ") + rawValue(tab);
        EXPECT_EQ(WidgetFit::report(main, where).toStdString(), "");
        shoot(main, QStringLiteral("smallest-tab-") + rawValue(tab));
    }
}

TEST_F(SmallestWindow, EverySettingsCategoryKeepsItsControlsWholeAndTheSheetItsMargins)
{
    MainWindow* main = smallest();
    ASSERT_TRUE(main);
    for (SettingsCategory category : SettingsCategories::all()) {
        app->settingsRoute().open(category);
        ASSERT_TRUE(waitFor([&] { return main->settingsShown(); }));
        settle();
        auto* view = main->findChild<SettingsView*>();
        ASSERT_TRUE(view);
        // The sheet's paper: the scrim around it covers the whole window.
        QWidget* sheet = view->parentWidget();
        ASSERT_TRUE(sheet);
        const QString where = QStringLiteral("settings, ") + SettingsCategories::title(category);
        EXPECT_EQ(WidgetFit::report(sheet, where).toStdString(), "");
        EXPECT_EQ(margins(sheet, main, 16, where).toStdString(), "");
        shoot(main, QStringLiteral("smallest-settings-") + SettingsCategories::title(category));
        app->settingsRoute().setPresented(false);
        ASSERT_FALSE(main->settingsShown());
        // An object released with deleteLater() lives until its DeferredDelete event is handled.
        // Delivering those now keeps the next round's findChild from returning this category's
        // view.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(SmallestWindow, TheTaskEditorAndTheCloseOutSheetKeepTheirControlsWholeAndTheirMargins)
{
    MainWindow* main = smallest();
    ASSERT_TRUE(main);
    auto* today = main->findChild<TodayView*>();
    ASSERT_TRUE(today);

    TaskCardView* card = nullptr;
    // Cards may appear after launch has returned, so the search is polled. The last visible card
    // wins, and any card will do.
    ASSERT_TRUE(waitFor([&] {
        for (auto* c : today->findChildren<TaskCardView*>()) {
            if (c->isVisible())
                card = c;
        }
        return card != nullptr;
    }));
    card->openEditor();
    TaskEditorSheet* editor = nullptr;
    // The assignment inside the condition keeps the editor found by the poll that succeeds.
    ASSERT_TRUE(waitFor([&] { return (editor = main->findChild<TaskEditorSheet*>()) != nullptr; }));
    settle();
    SheetHost* editorHost = SheetHost::of(editor);
    ASSERT_TRUE(editorHost);
    EXPECT_EQ(WidgetFit::report(editorHost->sheet(), "the task editor").toStdString(), "");
    EXPECT_EQ(margins(editorHost->sheet(), main, 16, "the task editor").toStdString(), "");
    EXPECT_EQ(padding(editorHost->sheet(), 16, "the task editor").toStdString(), "");
    shoot(main, "smallest-task-editor");
    // The host may be deleted while it closes, so a guarded pointer watches it, and either gone or
    // hidden counts as closed.
    QPointer<SheetHost> leaving(editorHost);
    editorHost->dismiss();
    ASSERT_TRUE(waitFor([&] { return !leaving || leaving->isHidden(); }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    today->closeTheDay();
    SheetHost* closeOut = nullptr;
    ASSERT_TRUE(waitFor([&] {
        // Only a visible host counts, which passes over one that is hidden but not yet deleted.
        for (auto* host : main->findChildren<SheetHost*>()) {
            if (host->isVisible())
                closeOut = host;
        }
        return closeOut != nullptr;
    }));
    settle();
    EXPECT_EQ(WidgetFit::report(closeOut->sheet(), "the close-out sheet").toStdString(), "");
    EXPECT_EQ(margins(closeOut->sheet(), main, 16, "the close-out sheet").toStdString(), "");
    EXPECT_EQ(padding(closeOut->sheet(), 16, "the close-out sheet").toStdString(), "");
    shoot(main, "smallest-close-out");
    closeOut->dismiss();
}

// The walkthrough as the window shows it on a first run, on its tallest beat.
TEST_F(SmallestWindow, TheWalkthroughKeepsItsControlsWhole)
{
    // This and the arguments must be in place before smallest() launches the app.
    Defaults::shared().remove("onboarding.completedOn");
    DebugLaunch::overrideArguments(QStringList{"corvantis", "-cv-onboarding", "tasks"});
    MainWindow* main = smallest();
    // Cleared before the assertion, because a failed ASSERT returns from the test at once and
    // would leave the override to later tests.
    DebugLaunch::overrideArguments(std::nullopt);
    ASSERT_TRUE(main);
    ASSERT_TRUE(waitFor([&] { return main->findChild<QWidget*>("beat:tasks") != nullptr; }));
    settle();
    QWidget* walkthrough = main->findChild<QWidget*>("onboarding");
    ASSERT_TRUE(walkthrough);
    EXPECT_EQ(WidgetFit::report(walkthrough, "the walkthrough's tasks beat").toStdString(), "");
    shoot(main, "smallest-walkthrough-tasks");
}
