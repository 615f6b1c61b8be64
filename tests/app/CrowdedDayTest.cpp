#include "ScreensFixture.h"

#include "support/ShotMoment.h"
#include "support/WidgetFit.h"
#include "ui/controls/Buttons.h"
#include "ui/controls/ChipRow.h"
#include "ui/day/BriefingCardView.h"
#include "ui/day/NowCardView.h"
#include "ui/day/PostflightView.h"
#include "ui/day/PreflightCardView.h"
#include "ui/day/ProposalsView.h"
#include "ui/day/ScheduleContentView.h"
#include "ui/day/ScheduleView.h"
#include "ui/shell/PanelWindow.h"
#include "ui/task/SheetHost.h"
#include "ui/task/TaskCardView.h"
#include "ui/task/VaultNoticeView.h"
#include "ui/today/AddTaskView.h"
#include "ui/today/BoardView.h"
#include "ui/today/CardList.h"
#include "ui/today/StaleSweepView.h"

#include <QAbstractScrollArea>
#include <QScrollArea>
#include <QScrollBar>

using namespace corvantis;
using namespace corvantis::test;

// A day crowded above its plan, as a person meets it: a notice about the files, the morning card,
// the briefing, three things the agents asked and three tasks carried for days, over five tasks
// for today and a long tomorrow and backlog. The Today screen, the tray panel and the close-out sheet each scroll as one: no
// list scrolls inside another that scrolls, every task and button can be brought whole into
// view, and no card is cut while room stays empty under it.
namespace {

class CrowdedDay : public ScreensFixture {
protected:
    void SetUp() override
    {
        ScreensFixture::SetUp();
        // Both clocks the screens move by stand still until settle() steps them.
        MotionClock::freeze(100);
        WaitClock::pin();
        QByteArray todos = "# Todos\n\n"
                           "- [ ] Review the quarterly plan with the finance team before Thursday | project: Atlas | effort: 45m\n"
                           "- [ ] Book the dentist | effort: 10m\n"
                           "- [ ] Draft the onboarding email sequence for the spring launch | project: Beacon | effort: 1h | priority: 1\n"
                           "- [ ] Reply to the landlord about the heating | effort: 15m | carried: 4\n"
                           "- [ ] Sort the photo archive | effort: 30m\n";
        for (int i = 1; i <= 6; ++i)
            todos += QStringLiteral("- [ ] Tomorrow's task number %1 | effort: 15m | defer: 2026-03-11\n").arg(i).toUtf8();
        for (int i = 1; i <= 9; ++i)
            todos += QStringLiteral("- [ ] Someday task number %1 | project: Beacon | effort: 30m | defer: 2026-03-14\n")
                         .arg(i)
                         .toUtf8();
        // Carried day after day: the sweep asks about them.
        for (int i = 1; i <= 3; ++i)
            todos += QStringLiteral("- [ ] Long-carried chore %1 | effort: 20m | carried: 8 | defer: 2026-03-14\n").arg(i).toUtf8();
        todos += "- [?] Add a changelog page | project: Beacon | effort: 30m | by: claude\n"
                 "  Agents keep asking where release notes live.\n"
                 "- [?] Split the billing module into two services | project: Atlas | effort: 2h | by: claude\n"
                 "- [ ] Old landing experiment | project: Beacon | effort: 30m | defer: 2026-03-14 | remove: claude\n"
                 "  Nobody has opened it since January.\n";
        put("todos.md", todos);
        put("memory.md", "# Memory\n\n## Projects\n- Atlas | priority: 1\n- Beacon | priority: 2\n\n"
                         "## Settings\ndaily_capacity: 6h\n");
        put("briefing.md", "# Briefing 2026-03-10\nA **deadline** day: the pricing page ships before noon.\n"
                           "Keep the afternoon for taxes.\n");
    }

    void TearDown() override
    {
        ScreensFixture::TearDown();
        WaitClock::unpin();
        MotionClock::unfreeze();
    }

    // The screens at rest, brought there as the galleries bring a shot's moment: the screens'
    // waits and the motion clock stepped by hand, every animation caught up to the clock and the
    // layouts it asked for done; twice, so what one step's changes start ends too. How busy the
    // machine is never changes what is measured.
    static void settle()
    {
        for (int round = 0; round < 2; ++round)
            ShotMoment::step(1, 5);
    }

    // The app with the crowded day on screen, its window at `size` (empty: its smallest).
    MainWindow* crowded(QSize size)
    {
        MainWindow* main = launch();
        if (!main || !ShotMoment::ready(main))
            return nullptr;
        app->store().setVaultNotice(
            QStringLiteral("couldn't open the local index — your files are fine and Corvantis is reading them directly"));
        main->resize(size.isEmpty() ? main->minimumSize() : size);
        settle();
        return main;
    }

    static QString sizeName(const QWidget* w) { return QStringLiteral("%1x%2").arg(w->width()).arg(w->height()); }

    // Where `w` stands in its window.
    static QRect inWindow(const QWidget* w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); }

    // What a person sees of `w`: its rect cut by the viewport of every scrolling area it stands in.
    static QRect seen(const QWidget* w)
    {
        QRect r = inWindow(w);
        for (const QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget()) {
            auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget());
            if (area && area->viewport() == p)
                r &= inWindow(p);
        }
        return r;
    }

    // Every scrolling area under `root` that has something to scroll while one it stands in has too.
    static QStringList scrollingInsideScrolling(QWidget* root)
    {
        QStringList out;
        for (auto* inner : root->findChildren<QAbstractScrollArea*>()) {
            if (!inner->isVisibleTo(root) || inner->verticalScrollBar()->maximum() <= 0)
                continue;
            for (QWidget* p = inner->parentWidget(); p && p != root->parentWidget(); p = p->parentWidget()) {
                auto* outer = qobject_cast<QAbstractScrollArea*>(p);
                if (outer && outer->verticalScrollBar()->maximum() > 0)
                    out << WidgetFit::describe(inner) + QStringLiteral(" scrolls inside ") + WidgetFit::describe(outer);
            }
        }
        return out;
    }

    // Scrolls `area` alone until `w` shows whole above the last `fade` points of its view, when it
    // can; says how `w` shows then, empty when whole and clear of `cover`.
    static QString bringIntoView(QScrollArea* area, QWidget* w, int fade, const QRect& cover, const QString& what)
    {
        area->ensureWidgetVisible(w, 0, fade + 4);
        settle();
        const QRect whole = inWindow(w);
        const QRect shown = seen(w);
        const QRect port = inWindow(area->viewport()).adjusted(0, 0, 0, -fade);
        if (shown != whole || !port.contains(whole) || whole.intersects(cover))
            return QStringLiteral("%1 at %2,%3 %4x%5 shows as %6,%7 %8x%9 in a view %10,%11 %12x%13")
                .arg(what)
                .arg(whole.x()).arg(whole.y()).arg(whole.width()).arg(whole.height())
                .arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height())
                .arg(port.x()).arg(port.y()).arg(port.width()).arg(port.height());
        return {};
    }
};

// The window at the size it opens at (its smallest) and at 1440 by 900.
class CrowdedDaySizes : public CrowdedDay, public ::testing::WithParamInterface<QSize> {};

// The tray panel on a screen of the size given, dropped from a tray at its top right under a
// 28-point bar.
class CrowdedPanel : public CrowdedDay, public ::testing::WithParamInterface<QSize> {
protected:
    QRect area() const { return QRect(0, 28, GetParam().width(), GetParam().height() - 28); }
    QRect anchor() const { return QRect(GetParam().width() - 120, 2, 24, 24); }
    // The height between the tray and the screen's foot.
    int room() const { return area().bottom() - anchor().bottom() - 6; }
    static QString sizeName(const QSize& s) { return QStringLiteral("%1x%2").arg(s.width()).arg(s.height()); }
    ScheduleView* drop(PanelWindow& panel)
    {
        panel.showAt(anchor(), area());
        settle();
        return panel.findChild<ScheduleView*>();
    }
};

} // namespace

// Today at the size it opens at and at 1440 by 900: the page is the one scroll. A column shows
// all its cards while the page scrolls (or scrolls on its own where the page does not), the
// proposals' rows stand in their card, and at the page's end the board reaches the bar below it.
TEST_P(CrowdedDaySizes, TodayScrollsAsOne)
{
    {
        MainWindow* main = crowded(GetParam());
        ASSERT_TRUE(main);
        auto* today = main->findChild<TodayView*>();
        ASSERT_TRUE(today);
        const QString where = QStringLiteral("Today at ") + sizeName(main);
        SCOPED_TRACE(where.toStdString());
        ASSERT_TRUE(today->notice()->isVisible());
        ASSERT_NE(main->findChild<ProposalsView*>(), nullptr);
        ASSERT_EQ(today->staleSweep()->candidates().size(), 3);

        QScrollArea* page = today->deck();
        EXPECT_EQ(scrollingInsideScrolling(page).join("\n").toStdString(), "");
        EXPECT_EQ(WidgetFit::report(today, where).toStdString(), "");

        // Every task of the board can be brought whole into view by the page, or by its column
        // where the page stands still.
        for (ScheduleStore::Section section :
             {ScheduleStore::Section::today, ScheduleStore::Section::tomorrow, ScheduleStore::Section::backlog}) {
            BoardColumnView* column = today->board()->column(section);
            for (const TodoItem& task : column->config().items) {
                TaskCardView* card = column->list()->cardFor(task.id);
                ASSERT_TRUE(card);
                QScrollArea* area = page->verticalScrollBar()->maximum() > 0 ? page : column->scrollArea();
                EXPECT_EQ(bringIntoView(area, card, 0, QRect(), task.title).toStdString(), "");
            }
        }

        // At the page's end the board stands on the bar below it, with no room left empty.
        page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
        settle();
        const int under = inWindow(page->viewport()).bottom() - inWindow(today->board()).bottom();
        EXPECT_LE(under, 24) << "room under the board: " << under;
        shoot(main, QStringLiteral("crowded-today-") + sizeName(main));
    }
}

// With room under the cards the page stands still and a long column scrolls on its own: the board
// fills the view down to the bar, and each card can be brought whole into view by its column.
TEST_F(CrowdedDay, WithRoomAColumnScrollsAndThePageStandsStill)
{
    put("briefing.md", "");
    QByteArray todos = "# Todos\n\n- [ ] Book the dentist | effort: 10m\n";
    for (int i = 1; i <= 14; ++i)
        todos += QStringLiteral("- [ ] Someday task number %1 | effort: 30m | defer: 2026-03-14\n").arg(i).toUtf8();
    put("todos.md", todos);
    MainWindow* main = crowded(QSize(1440, 900));
    ASSERT_TRUE(main);
    app->store().setVaultNotice(std::nullopt);
    settle();
    auto* today = main->findChild<TodayView*>();
    ASSERT_TRUE(today);
    QScrollArea* page = today->deck();
    BoardColumnView* backlog = today->board()->column(ScheduleStore::Section::backlog);
    EXPECT_EQ(page->verticalScrollBar()->maximum(), 0) << "the page scrolls";
    EXPECT_GT(backlog->scrollArea()->verticalScrollBar()->maximum(), 0) << "the backlog shows all its cards";
    EXPECT_EQ(scrollingInsideScrolling(page).join("\n").toStdString(), "");
    EXPECT_EQ(WidgetFit::report(today, "Today with room").toStdString(), "");
    const int under = inWindow(page->viewport()).bottom() - inWindow(today->board()).bottom();
    EXPECT_LE(under, 24) << "room under the board: " << under;
    for (const TodoItem& task : backlog->config().items) {
        TaskCardView* card = backlog->list()->cardFor(task.id);
        ASSERT_TRUE(card);
        // Clear of the lane's fading foot.
        EXPECT_EQ(bringIntoView(backlog->scrollArea(), card, 22, QRect(), task.title).toStdString(), "");
    }
    shoot(main, "roomy-today-1440x900");
}

// The tray panel dropped from a tray at the top of a 1920 by 1080, a 1440 by 900 and a 1024 by 600
// screen, each under a 28-point bar, in the same state: it grows down to the screen's edge (on the small screen
// it is shorter than its usual 600); its cards and its schedule share the one scroll, which shows
// that it scrolls; nothing lies past its parent or under quick add; up next, every proposal's
// button and every task of today can be brought whole into view above the fade.
TEST_P(CrowdedPanel, ThePanelScrollsAsOneAndReachesEverything)
{
    ASSERT_TRUE(crowded(QSize(1440, 900)));
    PanelWindow panel(app->context());
    ScheduleView* view = drop(panel);
    ASSERT_TRUE(view);
    const QString where = QStringLiteral("the panel on a screen of ") + sizeName(GetParam());
    SCOPED_TRACE(where.toStdString());
    ASSERT_TRUE(view->notice()->isVisible());
    ASSERT_TRUE(view->proposalsCard()->isVisible());
    EXPECT_EQ(panel.geometry(), QRect(QPoint(panel.x(), anchor().bottom() + 7), QSize(380, room())))
        << "not down to the screen's edge";
    EXPECT_TRUE(area().contains(panel.geometry()));
    EXPECT_EQ(view->size(), panel.size());

    QScrollArea* deck = view->deck();
    EXPECT_EQ(scrollingInsideScrolling(view).join("\n").toStdString(), "");
    EXPECT_EQ(WidgetFit::report(view, where).toStdString(), "");
    ASSERT_GT(deck->verticalScrollBar()->maximum(), 0);
    EXPECT_TRUE(deck->verticalScrollBar()->isVisible()) << "the deck does not show that it scrolls";

    const QRect quickAdd = inWindow(view->quickAdd()->parentWidget());
    EXPECT_FALSE(inWindow(deck->viewport()).intersects(quickAdd)) << "the deck runs under quick add";
    EXPECT_FALSE(quickAdd.intersects(inWindow(view->bottomBar()))) << "quick add runs under the bottom bar";
    const int fade = ScheduleView::deckFade;
    EXPECT_EQ(bringIntoView(deck, view->nowCard()->upNextView(), fade, quickAdd, "up next").toStdString(), "");
    const QList<TechButton*> buttons = view->proposalsCard()->buttons();
    ASSERT_EQ(buttons.size(), 6);
    for (TechButton* button : buttons)
        EXPECT_EQ(bringIntoView(deck, button, fade, quickAdd, button->shownTitle()).toStdString(), "");
    for (const TodoItem& task : app->store().queue().today) {
        QWidget* card = nullptr;
        for (TaskCardView* c : view->list()->findChildren<TaskCardView*>()) {
            if (c->item().id == task.id && c->isVisibleTo(view))
                card = c;
        }
        ASSERT_TRUE(card) << task.title.toStdString();
        EXPECT_EQ(bringIntoView(deck, card, fade, quickAdd, task.title).toStdString(), "");
    }
    shoot(&panel, QStringLiteral("crowded-panel-") + sizeName(GetParam()));
}

// One notice and the agents' three requests, the day begun: the proposals' buttons are a scroll
// away on every screen; where the screen is tall enough (1920 by 1080) the panel opens with up next
// and the first of today's tasks in sight, and at 1440 by 900 one short scroll shows them together
// (here the notice takes three lines and the now card a caution); settled, the proposals give
// their room back and the panel follows its content down.
TEST_P(CrowdedPanel, ANoticeAndProposalsLeaveThePlanInSight)
{
    put("briefing.md", "");
    put("done.md", "## 2026-03-10\n> started 09:00\n");
    ASSERT_TRUE(crowded(QSize(1440, 900)));
    PanelWindow panel(app->context());
    ScheduleView* view = drop(panel);
    ASSERT_TRUE(view);
    const QString where = QStringLiteral("the panel on a screen of ") + sizeName(GetParam());
    SCOPED_TRACE(where.toStdString());
    ASSERT_TRUE(view->notice()->isVisible());
    ASSERT_FALSE(view->morningCard()->isVisible());
    ASSERT_FALSE(view->briefingCard()->isVisible());
    ASSERT_EQ(view->proposalsCard()->count(), 3);
    EXPECT_TRUE(area().contains(panel.geometry()));
    EXPECT_EQ(panel.height(), std::min(room(), view->sizeHint().height()));
    EXPECT_EQ(WidgetFit::report(view, where).toStdString(), "");

    QScrollArea* deck = view->deck();
    const QRect port = inWindow(deck->viewport()).adjusted(0, 0, 0, -ScheduleView::deckFade);
    const QRect quickAdd = inWindow(view->quickAdd()->parentWidget());
    const auto inSight = [&](QWidget* w) { return seen(w) == inWindow(w) && port.contains(inWindow(w)); };
    QWidget* upNext = view->nowCard()->upNextView();
    EXPECT_TRUE(inSight(upNext)) << "up next needs a scroll";
    QWidget* firstTask = nullptr;
    for (TaskCardView* c : view->list()->findChildren<TaskCardView*>()) {
        if (c->isVisibleTo(view) && c->item().id == app->store().queue().today.value(0).id)
            firstTask = c;
    }
    ASSERT_TRUE(firstTask);
    if (GetParam().height() >= 1080) {
        EXPECT_TRUE(inSight(firstTask)) << "no task of the plan in sight";
    }
    shoot(&panel, QStringLiteral("notice-and-proposals-panel-") + sizeName(GetParam()));
    if (GetParam().height() >= 900) {
        deck->ensureWidgetVisible(firstTask, 0, ScheduleView::deckFade + 4);
        settle();
        EXPECT_TRUE(inSight(firstTask) && inSight(upNext)) << "up next and the plan never in sight together";
    }
    for (TechButton* button : view->proposalsCard()->buttons())
        EXPECT_EQ(bringIntoView(deck, button, ScheduleView::deckFade, quickAdd, button->shownTitle()).toStdString(), "");

    const int asked = view->sizeHint().height();
    const int before = panel.height();
    while (!view->proposalsCard()->buttons().isEmpty()) {
        view->proposalsCard()->buttons().constLast()->click();
        settle();
    }
    app->store().setVaultNotice(std::nullopt);
    settle();
    EXPECT_LT(view->sizeHint().height(), asked - 200) << "the proposals' room is still asked for";
    EXPECT_EQ(panel.height(), std::min(room(), view->sizeHint().height()));
    EXPECT_LE(panel.height(), before);
    EXPECT_EQ(panel.y(), anchor().bottom() + 7);
    EXPECT_TRUE(area().contains(panel.geometry()));
    EXPECT_EQ(WidgetFit::report(view, where + " settled").toStdString(), "");
}

// The close-out sheet with five tasks left over, at the window's first size and at 1440 by 900:
// the list takes the sheet's height down to "Close the day", shows that it scrolls where it
// must, and every row can be brought whole into view; no room stays empty under the button.
TEST_P(CrowdedDaySizes, TheCloseOutSheetsListUsesItsHeight)
{
    {
        MainWindow* main = crowded(GetParam());
        ASSERT_TRUE(main);
        const QString where = QStringLiteral("the close-out sheet at ") + sizeName(main);
        SCOPED_TRACE(where.toStdString());
        auto* today = main->findChild<TodayView*>();
        ASSERT_TRUE(today);
        // The notice would stand in the sheet too (where a refused close is told).
        app->store().setVaultNotice(std::nullopt);
        today->closeTheDay();
        PostflightView* sheet = nullptr;
        ASSERT_TRUE(waitFor([&] { return (sheet = main->findChild<PostflightView*>()) != nullptr; }));
        settle();
        ASSERT_EQ(sheet->rows().size(), 5);
        EXPECT_EQ(WidgetFit::report(sheet, where).toStdString(), "");

        // The scrolling area the rows stand in.
        QScrollArea* list = nullptr;
        for (QWidget* p = sheet->choiceRows().first(); p && p != sheet && !list; p = p->parentWidget())
            list = qobject_cast<QScrollArea*>(p);
        ASSERT_TRUE(list);
        QWidget* commit = sheet->closeDayButton();
        const QRect button = inWindow(commit);
        const QRect paper = inWindow(sheet);
        EXPECT_LE(button.top() - inWindow(list).bottom(), 16) << "room between the list and the button";
        EXPECT_LE(paper.bottom() - button.bottom(), 28) << "room under the button";
        EXPECT_EQ(sheet->size(), PostflightView::sizeFor(5).boundedTo(main->size() - QSize(48, 48)));
        if (list->verticalScrollBar()->maximum() > 0) {
            EXPECT_TRUE(list->verticalScrollBar()->isVisible()) << "the list does not show that it scrolls";
        }
        for (ChipRow* row : sheet->choiceRows()) {
            QWidget* panel = row->parentWidget();
            EXPECT_EQ(bringIntoView(list, panel, 0, button, row->accessibleName()).toStdString(), "");
        }
        shoot(main, QStringLiteral("crowded-close-out-") + sizeName(main));
    }
}

INSTANTIATE_TEST_SUITE_P(Screen, CrowdedPanel, ::testing::Values(QSize(1920, 1080), QSize(1440, 900), QSize(1024, 600)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                             return QStringLiteral("At%1x%2").arg(info.param.width()).arg(info.param.height()).toStdString();
                         });

INSTANTIATE_TEST_SUITE_P(Window, CrowdedDaySizes, ::testing::Values(QSize(), QSize(1440, 900)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                             return info.param.isEmpty() ? std::string("Smallest")
                                                         : QStringLiteral("At%1x%2")
                                                               .arg(info.param.width())
                                                               .arg(info.param.height())
                                                               .toStdString();
                         });
