#include "ui/task/CardHost.h"
#include "support/HeldDrag.h"
#include "support/MotionSteps.h"
#include "ui/task/UiStoreFixture.h"

#include "ui/controls/Buttons.h"
#include "ui/controls/ChipRow.h"
#include "ui/task/TaskAccessibility.h"
#include "ui/task/TaskCardView.h"
#include "ui/task/VaultNoticeView.h"
#include "ui/task/WrappedText.h"
#include "ui/today/BoardView.h"
#include "ui/today/CardList.h"
#include "ui/today/DropMark.h"
#include "ui/today/FaultPanel.h"
#include "ui/today/ProjectFilter.h"
#include "ui/today/TaskDrops.h"
#include "ui/today/TodayHeader.h"
#include "ui/today/TodayView.h"

#include "ui/design/InkLabel.h"
#include "ui/kit/DragAutoScroll.h"
#include "ui/kit/MotionClock.h"
#include "ui/kit/RenderHarness.h"
#include "ui/kit/WaitClock.h"
#include "ui/design/FadePresence.h"

#include <QAccessible>
#include <QScrollArea>
#include <QScrollBar>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QMimeData>
#include <QScopeGuard>
#include <QTest>
#include <QTextDocument>

using namespace corvantis;
using namespace corvantis::test;

namespace {

class TodayViewTest : public UiStoreFixture {
protected:
    void TearDown() override
    {
        m_view.reset();
        UiStoreFixture::TearDown();
    }
    TodayView* show()
    {
        m_view = std::make_unique<TodayView>(store(), TaskServices{nullptr, home()});
        m_view->resize(1200, 800);
        m_view->show();
        return m_view.get();
    }
    QMimeData* drag(const QString& title)
    {
        auto* data = new QMimeData;
        data->setText(TaskCardView::dragText(*planned(store(), title)));
        m_drags.emplace_back(data);
        return data;
    }
    // A drag enters the widget (which makes it the drop's target) and drops; whether it was taken.
    static bool dropOn(QWidget* target, QMimeData* data)
    {
        QDragEnterEvent enter(QPoint(10, 10), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(QPointF(10, 10), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
        return drop.isAccepted();
    }
    BoardColumnView* column(ScheduleStore::Section section) { return m_view->board()->column(section); }

    std::unique_ptr<TodayView> m_view;
    std::vector<std::unique_ptr<QMimeData>> m_drags;
};

} // namespace

// todos.md gone: the header keeps its date and clock, the rest of the screen is the vault notice
// and the fault panel, with no board, quick add, Replan or close-the-day. It comes back as soon as
// the file does.
TEST_F(TodayViewTest, FaultStateWhileTodosIsMissingAndBack)
{
    put("todos.md", "- [ ] Email Bob | effort: 15m\n");
    ScheduleStore& s = startedStore();
    TodayView* view = show();
    EXPECT_FALSE(view->showsFault());
    EXPECT_TRUE(view->bottomBar()->isVisible());
    EXPECT_TRUE(view->header()->showsReadouts());

    ASSERT_TRUE(QFile::remove(vault("todos.md")));
    s.recompute();
    ASSERT_TRUE(view->showsFault());
    EXPECT_TRUE(view->faultPanel()->isVisible());
    EXPECT_TRUE(view->faultPanel()->message().startsWith("no todos.md in ")) << view->faultPanel()->message().toStdString();
    EXPECT_FALSE(view->deck()->isVisible());
    EXPECT_FALSE(view->bottomBar()->isVisible());
    EXPECT_FALSE(view->header()->showsReadouts());
    EXPECT_EQ(view->header()->clockText(), "09:30");
    EXPECT_EQ(view->header()->energyCaption(), "Deep work");

    // Retry while the file is still missing keeps the same message.
    const QString message = view->faultPanel()->message();
    view->faultPanel()->retryButton()->click();
    EXPECT_EQ(view->faultPanel()->message(), message);

    put("todos.md", "- [ ] Email Bob | effort: 15m\n");
    ASSERT_TRUE(waitUntil([&] { return !view->showsFault(); }, 5000));
    EXPECT_FALSE(view->faultPanel()->isVisible());
    EXPECT_TRUE(view->deck()->isVisible());
    EXPECT_TRUE(view->bottomBar()->isVisible());
    EXPECT_EQ(column(ScheduleStore::Section::today)->countText(), "1");
}

// Drops on the board: a reorder the plan can keep moves the line; one it would undo is not
// offered; a task from another column joins the column; a task that changed meanwhile is reported.
TEST_F(TodayViewTest, BoardDropsHonourThePlanAndReportStaleTasks)
{
    put("todos.md", "- [ ] First | effort: 15m\n- [ ] Second | effort: 15m\n- [ ] Urgent | effort: 15m | priority: 1\n"
                    "- [ ] Later | effort: 15m | defer: 2026-03-13\n");
    ScheduleStore& s = startedStore();
    show();
    using Section = ScheduleStore::Section;
    const QList<TodoItem> today = s.queue().today;
    ASSERT_EQ(today.size(), 3);
    ASSERT_EQ(today[0].title, "Urgent");

    // Not a task id: refused.
    QMimeData junk;
    junk.setText("not a task");
    EXPECT_FALSE(TaskDrops::dropOnCard(s, &junk, today[1], Section::today, today, true).accepted);

    // Second onto Urgent: the planner would put Urgent first again, so the drop is taken only to
    // say why nothing moves.
    const TaskDrops::Outcome unkept =
        TaskDrops::dropOnCard(s, drag("Second"), *planned(s, "Urgent"), Section::today, today, false);
    EXPECT_TRUE(unkept.accepted);
    EXPECT_EQ(unkept.refusal, BoardMoves::unkeptOrderReason());
    EXPECT_EQ(TaskDrops::dropOnCard(s, drag("Second"), *planned(s, "Urgent"), Section::today, today, true).refusal,
              BoardMoves::unkeptOrderNotice());
    EXPECT_EQ(todoLines()[1], "- [ ] Second | effort: 15m");
    EXPECT_EQ(s.vaultNotice(), std::nullopt);

    // Second onto First: equals, so the line moves.
    TaskCardView* first = column(Section::today)->list()->cardFor(planned(s, "First")->id);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(dropOn(first, drag("Second")));
    EXPECT_EQ(todoLines()[0], "- [ ] Second | effort: 15m");
    EXPECT_EQ(todoLines()[1], "- [ ] First | effort: 15m");

    // Later, from the backlog, dropped on Today's free space: its defer: goes.
    ASSERT_EQ(TaskDrops::sectionOf(s, planned(s, "Later")->id), Section::backlog);
    EXPECT_TRUE(dropOn(column(Section::today), drag("Later")));
    EXPECT_EQ(todoLines()[3], "- [ ] Later | effort: 15m");

    // A task an agent changed while it was dragged: nothing moves, and the person is told.
    QMimeData* stale = drag("First");
    put("todos.md", "- [ ] Second | effort: 15m\n- [ ] First | effort: 15m | started: 2026-03-10\n"
                    "- [ ] Urgent | effort: 15m | priority: 1\n- [ ] Later | effort: 15m\n");
    s.recompute();
    const QByteArray before = get("todos.md");
    const TaskDrops::Outcome refused = TaskDrops::dropOnList(s, stale, Section::tomorrow, s.queue().tomorrow, true);
    EXPECT_TRUE(refused.accepted);
    EXPECT_EQ(refused.refusal, BoardMoves::staleDropNotice());
    EXPECT_EQ(get("todos.md"), before);
}

// While a drag hovers a card, the column marks where the task would land: a line on the edge of
// the card it takes the place of, or, where the plan keeps the order, a line in the caution ink
// with the reason; dropping there says the reason again, and that nothing moved, in the same
// place. A closed Today says so to a task dragged onto it.
TEST_F(TodayViewTest, DropMarksShowWhereATaskLandsAndWhyNot)
{
    put("todos.md", "- [ ] Urgent | effort: 15m | priority: 1\n- [ ] First | effort: 15m\n- [ ] Second | effort: 15m\n"
                    "- [ ] Later | effort: 15m | defer: 2026-03-13\n");
    ScheduleStore& s = startedStore();
    show();
    MotionClock::freeze(10);
    using Section = ScheduleStore::Section;
    BoardColumnView* today = column(Section::today);
    const auto card = [&](const QString& title) { return today->list()->cardFor(planned(s, title)->id); };
    const auto hover = [&](QWidget* target, QMimeData* data) {
        QDragEnterEvent enter(QPoint(10, 10), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        stepMotion(1);
        return enter.isAccepted();
    };
    const auto leave = [&](QWidget* target) {
        QDragLeaveEvent left;
        QCoreApplication::sendEvent(target, &left);
        stepMotion(1);
    };

    // Second onto First moves it up: the mark lies on First's top edge, no reason given.
    ASSERT_TRUE(hover(card("First"), drag("Second")));
    ASSERT_TRUE(today->dropMark()->isVisible());
    const QRect first = card("First")->geometry();
    const QRect mark = today->dropMark()->lineRect();
    EXPECT_NEAR(today->dropMark()->mapTo(today, mark.center()).y(), card("First")->mapTo(today, QPoint(0, 0)).y() - 5, 3);
    EXPECT_EQ(today->dropMark()->reason(), QString());
    EXPECT_FALSE(today->dropMark()->refused());
    leave(card("First"));
    EXPECT_FALSE(today->dropMark()->isVisible());
    Q_UNUSED(first);

    // Second onto Urgent: refused, and the mark says why; the drop says it again and moves nothing.
    const QByteArray before = get("todos.md");
    ASSERT_TRUE(hover(card("Urgent"), drag("Second")));
    EXPECT_TRUE(today->dropMark()->isVisible());
    EXPECT_TRUE(today->dropMark()->refused());
    EXPECT_EQ(today->dropMark()->reason(), BoardMoves::unkeptOrderReason());
    EXPECT_TRUE(dropOn(card("Urgent"), drag("Second")));
    EXPECT_TRUE(today->dropMark()->telling());
    EXPECT_EQ(today->dropMark()->reason(), BoardMoves::unkeptOrderNotice());
    EXPECT_EQ(s.vaultNotice(), std::nullopt);
    EXPECT_EQ(get("todos.md"), before);

    // The day closed: a task from the backlog dragged onto Today is told the day is closed.
    s.closeDay({});
    BoardColumnView* backlogColumn = column(Section::backlog);
    ASSERT_NE(backlogColumn->list()->cardFor(planned(s, "Later")->id), nullptr);
    EXPECT_EQ(today->emptyText(), "Day closed");
    const QByteArray closed = get("todos.md");
    ASSERT_TRUE(hover(today, drag("Later")));
    EXPECT_TRUE(today->dropMark()->refused());
    EXPECT_EQ(today->dropMark()->reason(), BoardMoves::closedDayReason());
    EXPECT_TRUE(dropOn(today, drag("Later")));
    EXPECT_TRUE(today->dropMark()->telling());
    EXPECT_EQ(today->dropMark()->reason(), BoardMoves::closedDayNotice());
    EXPECT_EQ(s.vaultNotice(), std::nullopt);
    EXPECT_EQ(get("todos.md"), closed);
}

// An agent changes the task a drop lands on, or the one being dragged, after the board offered the
// drop: nothing moves, todos.md stays as the agent left it, and the person is told why.
TEST_F(TodayViewTest, DropsOnTasksAnAgentChangedAreToldNotIgnored)
{
    using Section = ScheduleStore::Section;
    const QByteArray todos = "- [ ] First | effort: 15m\n- [ ] Second | effort: 15m\n- [ ] Third | effort: 15m\n";
    for (const char* changed : {"First", "Third"}) {
        SCOPED_TRACE(changed);
        put("todos.md", todos);
        ScheduleStore& s = startedStore();
        show();
        TaskCardView* first = column(Section::today)->list()->cardFor(planned(s, "First")->id);
        ASSERT_NE(first, nullptr);
        QMimeData* data = drag("Third");
        QDragEnterEvent enter(QPoint(10, 10), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(first, &enter);
        ASSERT_TRUE(enter.isAccepted());

        agent("set_block", QJsonObject{{"title", changed}, {"block", "deep"}});
        const QByteArray after = get("todos.md");
        ASSERT_NE(after, todos);
        QDropEvent drop(QPointF(10, 10), Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(first, &drop);
        EXPECT_TRUE(column(Section::today)->dropMark()->telling());
        EXPECT_FALSE(column(Section::today)->dropMark()->reason().isEmpty());
        EXPECT_EQ(s.vaultNotice(), std::nullopt);
        EXPECT_EQ(get("todos.md"), after);
        m_view.reset();
    }

    // The store has read the agent's change already while the board still holds the old card:
    // the drop on it is refused aloud.
    put("todos.md", todos);
    ScheduleStore& s = startedStore();
    show();
    const QList<TodoItem> shown = s.queue().today;
    const TodoItem second = *planned(s, "Second");
    QMimeData* data = drag("Third");
    agent("set_block", QJsonObject{{"title", "Second"}, {"block", "deep"}});
    s.recompute();
    const QByteArray after = get("todos.md");
    EXPECT_FALSE(TaskDrops::dropOnCard(s, data, second, Section::today, shown, false).accepted);
    EXPECT_EQ(s.vaultNotice(), std::nullopt);
    EXPECT_EQ(TaskDrops::dropOnCard(s, data, second, Section::today, shown, true).refusal,
              BoardMoves::staleDropNotice());
    EXPECT_EQ(s.vaultNotice(), std::nullopt);
    EXPECT_EQ(get("todos.md"), after);
}

// A keyboard move the plan would undo, or onto a neighbour an agent changed since the board showed
// it, moves nothing and says why.
TEST_F(TodayViewTest, KeyboardMovesThePlanCannotKeepAreTold)
{
    put("todos.md", "- [ ] Urgent | effort: 15m | priority: 1\n- [ ] First | effort: 15m\n- [ ] Second | effort: 15m\n");
    ScheduleStore& s = startedStore();
    show();
    using Section = ScheduleStore::Section;
    TaskCardView* first = column(Section::today)->list()->cardFor(planned(s, "First")->id);
    ASSERT_NE(first, nullptr);
    const QByteArray before = get("todos.md");
    DropMark* mark = column(Section::today)->dropMark();
    QTest::keyClick(first->titleButton(), Qt::Key_Up, Qt::AltModifier);
    EXPECT_TRUE(mark->telling());
    EXPECT_EQ(mark->reason(), BoardMoves::unkeptOrderNotice());
    EXPECT_EQ(s.vaultNotice(), std::nullopt);
    EXPECT_EQ(get("todos.md"), before);

    mark->clear();
    agent("set_block", QJsonObject{{"title", "Second"}, {"block", "admin"}});
    const QByteArray after = get("todos.md");
    ASSERT_NE(after, before);
    QTest::keyClick(first->titleButton(), Qt::Key_Down, Qt::AltModifier);
    EXPECT_TRUE(mark->telling());
    EXPECT_FALSE(mark->reason().isEmpty());
    EXPECT_EQ(get("todos.md"), after);
}

// A drop the plan refuses is a drop's news, not the files': no notice headed "Files" comes up
// over the board (which would push it down), and the reason is told in the column the drop was
// aimed at, within what shows of it, for a while after the drop. Each way a drop or a move by
// keyboard is refused.
TEST_F(TodayViewTest, ARefusedDropIsToldWhereItWasAimed)
{
    using Section = ScheduleStore::Section;
    struct Case {
        const char* what;
        Section aimed;
        QString told;
        // What stands before the drop (and is not the drop's doing); the drag, when one is made.
        std::function<QMimeData*(ScheduleStore&)> before;
        std::function<void(ScheduleStore&, BoardColumnView*, QMimeData*)> act;
    };
    const auto cardOf = [](BoardColumnView* c, ScheduleStore& s, const QString& title) {
        return c->list()->cardFor(planned(s, title)->id);
    };
    const auto dragged = [this](const QString& title) {
        return [this, title](ScheduleStore&) { return drag(title); };
    };
    const QList<Case> cases{
        {"an order the plan keeps", Section::today, BoardMoves::unkeptOrderNotice(), dragged("Second"),
         [cardOf](ScheduleStore& s, BoardColumnView* c, QMimeData* data) {
             EXPECT_TRUE(dropOn(cardOf(c, s, "Urgent"), data));
         }},
        {"the same by keyboard", Section::today, BoardMoves::unkeptOrderNotice(), [](ScheduleStore&) { return nullptr; },
         [cardOf](ScheduleStore& s, BoardColumnView* c, QMimeData*) {
             QTest::keyClick(cardOf(c, s, "First")->titleButton(), Qt::Key_Up, Qt::AltModifier);
         }},
        {"onto a closed today", Section::today, BoardMoves::closedDayNotice(),
         [this](ScheduleStore& s) {
             s.closeDay({});
             return drag("Later");
         },
         [](ScheduleStore&, BoardColumnView* c, QMimeData* data) { EXPECT_TRUE(dropOn(c, data)); }},
        {"a task that left the plan meanwhile", Section::tomorrow, BoardMoves::staleDropNotice(),
         [this](ScheduleStore& s) {
             QMimeData* gone = drag("Second");
             put("todos.md", "- [ ] Urgent | effort: 15m | priority: 1\n- [ ] First | effort: 15m\n"
                             "- [ ] Later | effort: 15m | defer: 2026-03-13\n");
             s.recompute();
             return gone;
         },
         [](ScheduleStore&, BoardColumnView* c, QMimeData* data) { EXPECT_TRUE(dropOn(c, data)); }},
    };
    // The reason's time on screen is on the screens' wait clock, stepped here.
    WaitClock::pin();
    const auto unpin = qScopeGuard([] { WaitClock::unpin(); });
    bool waited = false;
    int shot = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put("todos.md", "- [ ] Urgent | effort: 15m | priority: 1\n- [ ] First | effort: 15m\n- [ ] Second | effort: 15m\n"
                        "- [ ] Later | effort: 15m | defer: 2026-03-13\n");
        ScheduleStore& s = startedStore();
        TodayView* view = show();
        MotionClock::freeze(10);
        QMimeData* data = c.before(s);
        stepMotion(1);
        BoardColumnView* aimed = column(c.aimed);
        const int boardAt = view->board()->mapTo(view, QPoint(0, 0)).y();
        const QByteArray todos = get("todos.md");
        c.act(s, aimed, data);
        stepMotion(1);
        EXPECT_EQ(get("todos.md"), todos);
        EXPECT_EQ(s.vaultNotice(), std::nullopt);
        EXPECT_FALSE(view->notice()->isVisible()) << "a notice headed Files";
        EXPECT_EQ(view->board()->mapTo(view, QPoint(0, 0)).y(), boardAt) << "the board was pushed";
        DropMark* mark = aimed->dropMark();
        EXPECT_TRUE(mark->isVisible());
        EXPECT_TRUE(mark->telling());
        EXPECT_EQ(mark->reason(), c.told);
        EXPECT_EQ(mark->accessibleName(), VaultNoticeView::sentence(c.told));
        const QRect pill = mark->reasonRect();
        EXPECT_TRUE(aimed->rect().contains(QRect(mark->mapTo(aimed, pill.topLeft()), pill.size())));
        // For a person to look at: the reason where the drop was aimed.
        EXPECT_TRUE(RenderHarness::writePng(view->grab().toImage(), QStringLiteral(CORVANTIS_TODAY_GALLERY)
                                                                        + "/refused-drop-" + QString::number(shot++)
                                                                        + ".png"));
        // Told a while, then gone by itself.
        if (!waited) {
            waited = true;
            WaitClock::advance(DropMark::toldSeconds);
            stepMotion(1);
            EXPECT_FALSE(mark->isVisible());
        }
        m_view.reset();
        MotionClock::unfreeze();
    }
}

// Alt with an arrow moves the focused card: down within its column, right into the next one.
TEST_F(TodayViewTest, KeyboardMovesCards)
{
    put("todos.md", "- [ ] First | effort: 15m\n- [ ] Second | effort: 15m\n");
    ScheduleStore& s = startedStore();
    show();
    using Section = ScheduleStore::Section;
    TaskCardView* first = column(Section::today)->list()->cardFor(planned(s, "First")->id);
    ASSERT_NE(first, nullptr);
    QTest::keyClick(first->titleButton(), Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(todoLines()[0], "- [ ] Second | effort: 15m");
    TaskCardView* second = column(Section::today)->list()->cardFor(planned(s, "Second")->id);
    ASSERT_NE(second, nullptr);
    QTest::keyClick(second->titleButton(), Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(todoLines()[0], "- [ ] Second | effort: 15m | defer: 2026-03-11");
}

// The stored project choice is brought in line with the day each time the screen shows.
TEST_F(TodayViewTest, FilterChoiceFollowsTheDay)
{
    struct Case {
        QByteArray todos;
        QString stored;
        QString after;
    };
    const Case cases[] = {
        {"- [ ] a | project: Web\n- [ ] b | project: Web\n", "p:Web", ""},        // one choice only
        {"- [ ] a | project: Web\n- [ ] b | project: Home\n", "p:Gone", ""},      // left the day
        {"- [ ] a | project: Web\n- [ ] b | project: Home\n", "p:web", ""},       // names compare exactly
        {"- [ ] a | project: Web\n- [ ] b | project: Home\n", "!unassigned", ""}, // everything has one
        {"- [ ] a | project: Web\n- [ ] b | project: Home\n", "p:Home", "p:Home"},
        {"- [ ] a | project: Web\n- [ ] b\n", "!unassigned", "!unassigned"},
        {"# nothing today\n", "p:Web", "p:Web"}, // a day without tasks leaves it for later days
    };
    put("todos.md", "- [ ] seed\n");
    ScheduleStore& s = startedStore();
    for (const Case& c : cases) {
        put("todos.md", c.todos);
        s.recompute();
        Defaults::shared().setValue(DeckFilter::settingsKey(), c.stored);
        TodayView* view = show();
        EXPECT_EQ(ProjectFilter::storedText(), c.after) << c.todos.toStdString() << " " << c.stored.toStdString();
        EXPECT_EQ(view->filter()->isVisibleTo(view), view->filter()->options().size() >= 2);
        m_view.reset();
    }
}

// A chosen project narrows every column and says how much of today it covers, in raw efforts.
TEST_F(TodayViewTest, FilterNarrowsTheBoard)
{
    put("memory.md", "## Calibration\n- Web: 2\n");
    put("todos.md", "- [ ] a | project: Web | effort: 30m\n- [ ] b | project: Home | effort: 1h\n- [ ] c | effort: 15m\n"
                    "- [ ] d | project: Home | effort: 1h | defer: 2026-03-13\n");
    startedStore();
    TodayView* view = show();
    ChipRow* chips = view->filter()->chips();
    ASSERT_NE(chips, nullptr);
    QStringList labels;
    for (ChoiceChip* chip : chips->chips())
        labels << chip->shownText();
    EXPECT_EQ(labels, (QStringList{"Home", "Web", "No project"}));
    chips->chips()[1]->click();
    EXPECT_EQ(ProjectFilter::storedText(), "p:Web");
    EXPECT_EQ(view->filter()->readoutFigure(), "30M");
    EXPECT_EQ(view->filter()->readoutText(), "of 1h 45m on today \u00B7 1 of 3 tasks");
    BoardColumnView* today = view->board()->column(ScheduleStore::Section::today);
    EXPECT_EQ(today->countText(), "1");
    EXPECT_EQ(today->subtitleText(), QString());
    BoardColumnView* backlog = view->board()->column(ScheduleStore::Section::backlog);
    EXPECT_EQ(backlog->emptyText(), "Nothing here for this project");
    chips->chips()[1]->click(); // the chosen chip again clears the choice
    EXPECT_EQ(ProjectFilter::storedText(), "");
    EXPECT_EQ(today->countText(), "3");
}

// The go-around summary shows for four seconds from its arrival; a closed day shows its mark in
// place of the button, and its Replan is off and says why.
TEST_F(TodayViewTest, ReplanSummaryAndClosedDay)
{
    put("todos.md", "- [ ] Long | effort: 9h\n- [ ] Short | effort: 15m\n");
    put("done.md", "## 2026-03-10\n> closed 09:00\n");
    ScheduleStore& s = startedStore();
    // The summary's four seconds are on the screens' wait clock, stepped here.
    WaitClock::pin();
    const auto unpin = qScopeGuard([] { WaitClock::unpin(); });
    TodayView* view = show();
    EXPECT_FALSE(view->closeDayButton()->isVisible());
    EXPECT_TRUE(view->dayClosedMark()->isVisible());
    EXPECT_FALSE(view->replanButton()->isEnabled());
    EXPECT_EQ(view->replanButton()->toolTip(), BatchOperations::closedDayRefusal());
    view->replanButton()->click();
    EXPECT_FALSE(s.lastGoAround().has_value());

    put("done.md", "## 2026-03-10\n");
    s.recompute();
    ASSERT_TRUE(view->replanButton()->isEnabled());
    view->replanButton()->click();
    ASSERT_TRUE(s.lastGoAround().has_value());
    EXPECT_TRUE(view->goAroundSummary()->isVisible());
    EXPECT_TRUE(view->goAroundSummary()->text().endsWith(" diverted")) << view->goAroundSummary()->text().toStdString();
    WaitClock::advance(3);
    EXPECT_TRUE(s.lastGoAround().has_value());
    WaitClock::advance(1);
    EXPECT_FALSE(s.lastGoAround().has_value());
    EXPECT_FALSE(FadePresence::of(view->goAroundSummary())->shown());
    EXPECT_TRUE(view->closeDayButton()->isVisible());
    EXPECT_FALSE(view->dayClosedMark()->isVisible());
}

// Vault and agent text is never read as markup, anywhere on the screen, in the editor or in a
// tooltip (Qt shows a tooltip that looks like markup as rich text).
TEST_F(TodayViewTest, EveryLabelIsPlainText)
{
    put("memory.md", "## Projects\n- <i>Web</i> | priority: 1\n");
    put("todos.md", "- [ ] <b>Bold</b> & <a href='x'>link</a> | project: <i>Web</i> | by: <u>agent</u>"
                    " | attach: attachments/<b>shot.png\n"
                    "  <img src='y'> note\n- [ ] Carried <b>long</b> | carried: 9 | project: <i>Web</i>\n");
    ScheduleStore& s = startedStore();
    s.setVaultNotice(QStringLiteral("<b>notice</b> \u2014 nothing was written"));
    TodayView* view = show();
    TaskCardView* card = column(ScheduleStore::Section::today)->list()->cards().value(0);
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(card->item().title.startsWith("<b>Bold</b>"));
    card->toggleExpand();
    card->openEditor();
    ASSERT_TRUE(waitUntil([&] { return card->editor() != nullptr; }, 2000));
    int labels = 0;
    for (QLabel* label : view->window()->findChildren<QLabel*>()) {
        ++labels;
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    }
    EXPECT_GT(labels, 20);
    EXPECT_EQ(view->notice()->shownText(), "<b>notice</b> \u2014 nothing was written");

    // What a tooltip shows, read as Qt reads it.
    QStringList tips;
    for (QWidget* w : view->window()->findChildren<QWidget*>()) {
        const QString tip = w->toolTip();
        if (tip.isEmpty())
            continue;
        QTextDocument shown;
        if (Qt::mightBeRichText(tip))
            shown.setHtml(tip);
        else
            shown.setPlainText(tip);
        tips << shown.toPlainText();
    }
    for (const char* words : {"P1 <i>Web</i>", "Open <b>shot.png"})
        EXPECT_TRUE(tips.filter(QString::fromUtf8(words)).size() > 0) << words << " not in " << tips.join('|').toStdString();
    card->editor()->cancel();
}

// Every button on the screen can be reached with Tab and has a name assistive technology reads.
TEST_F(TodayViewTest, EveryButtonHasANameAndTakesTheKeyboard)
{
    installTaskAccessibility();
    put("todos.md", "- [ ] Steps | effort: 30m\n  * [ ] one\n  a note\n- [ ] Other | carried: 9\n- [x] Done one | effort: 15m\n");
    put("done.md", "## 2026-03-10\n- [x] Done one | effort: 15m | at: 08:00\n");
    startedStore();
    TodayView* view = show();
    TaskCardView* card = column(ScheduleStore::Section::today)->list()->cards().value(0);
    ASSERT_NE(card, nullptr);
    card->toggleExpand();
    card->titleButton()->setFocus();
    QStringList names;
    for (QAbstractButton* button : view->findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(view))
            continue;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(button);
        ASSERT_NE(a, nullptr);
        names << a->text(QAccessible::Name);
        EXPECT_FALSE(a->text(QAccessible::Name).isEmpty()) << button->metaObject()->className();
        EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus) << a->text(QAccessible::Name).toStdString();
        if (button->isEnabled() && a->actionInterface()) {
            EXPECT_TRUE(a->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()))
                << a->text(QAccessible::Name).toStdString();
        }
    }
    for (const char* name : {"Complete task", "Steps", "one", "Edit task", "Other", "Done today, 1, show", "Add task",
                              "Replan", "Close the day"})
        EXPECT_TRUE(names.contains(QString::fromUtf8(name))) << name << " not in " << names.join('|').toStdString();
    // Tab goes down a card in reading order: the tick, the title, the hover controls (shown while
    // the keyboard is on the card), the step, the edit button.
    QList<QWidget*> order = column(ScheduleStore::Section::today)->list()->focusOrder();
    ASSERT_GE(order.size(), 6);
    EXPECT_EQ(order[0], card->tickButton());
    EXPECT_EQ(order[1], card->titleButton());
}

// A task held at the foot of a long Backlog column brings its later cards up (the lane goes
// before the page it stands on); held at the top it goes back; the drag leaving stops it.
TEST_F(TodayViewTest, ADragHeldAtAColumnsFootScrollsToItsLaterCards)
{
    QByteArray todos = "- [ ] Urgent | effort: 15m\n";
    for (int i = 1; i <= 16; ++i)
        todos += QStringLiteral("- [ ] Someday %1 | effort: 30m | defer: 2026-03-14\n").arg(i).toUtf8();
    put("todos.md", todos);
    ScheduleStore& s = startedStore();
    show();
    MotionClock::freeze(10);
    stepMotion(2);
    BoardColumnView* backlog = column(ScheduleStore::Section::backlog);
    QScrollArea* lane = backlog->scrollArea();
    QScrollArea* page = m_view->deck();
    ASSERT_NE(DragAutoScroll::of(lane), nullptr);
    ASSERT_NE(DragAutoScroll::of(page), nullptr);
    ASSERT_GT(lane->verticalScrollBar()->maximum(), 0) << "the column shows all its cards";
    TaskCardView* last = backlog->list()->cardFor(planned(s, "Someday 16")->id);
    ASSERT_NE(last, nullptr);
    const auto lastAt = [&] { return last->mapTo(m_view.get(), QPoint(0, 0)).y(); };
    const auto steps = [&](int n) {
        for (int i = 0; i < n; ++i) {
            DragAutoScroll::of(lane)->step();
            DragAutoScroll::of(page)->step();
        }
    };
    QMimeData* data = drag("Urgent");
    const auto hold = [&](QWidget* view, QPoint at) { test::holdDrag(view, at, data); };

    QWidget* view = lane->viewport();
    const int start = lastAt();
    hold(view, QPoint(view->width() / 2, view->height() - 4));
    EXPECT_TRUE(DragAutoScroll::of(lane)->isScrolling() || DragAutoScroll::of(page)->isScrolling());
    steps(10);
    const int moved = lastAt();
    EXPECT_LT(moved, start) << "the later cards did not come up";

    hold(view, QPoint(view->width() / 2, 1));
    steps(3);
    EXPECT_GT(lastAt(), moved) << "held at the top, the column did not go back";

    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(view, &leave);
    EXPECT_FALSE(DragAutoScroll::of(lane)->isScrolling());
    EXPECT_FALSE(DragAutoScroll::of(page)->isScrolling());
}

// A long list still shows the day's plan. Fifty thousand tasks make the Backlog millions of
// points tall; in a window small enough that the page scrolls as one, every lane is as tall, and
// Today's and Tomorrow's cards stand at the top of theirs, made, in view and painted like the
// Backlog's beside them. At the page's foot stand the Backlog's last cards.
TEST_F(TodayViewTest, ALongListStillShowsTodaysPlan)
{
    QByteArray todos;
    for (int i = 0; i < 50000; ++i)
        todos += "- [ ] task " + QByteArray::number(i) + " | effort: 30m\n";
    put("todos.md", todos);
    ScheduleStore& s = startedStore(false);
    ASSERT_GT(s.queue().backlog.size(), 49000);
    show()->resize(740, 480);
    QScrollArea* page = m_view->deck();
    QWidget* port = page->viewport();
    ASSERT_TRUE(waitUntil([&] { return page->verticalScrollBar()->maximum() > 1'000'000; }))
        << "the page does not scroll as one over the Backlog";
    using Section = ScheduleStore::Section;
    const auto inView = [&](const QWidget* card) {
        return card->isVisible() && port->rect().contains(QRect(card->mapTo(port, QPoint(0, 0)), card->size()));
    };
    // A point on the card's face, clear of its words: near its foot, in the middle.
    const auto face = [&](const QImage& shot, const QWidget* card) {
        return shot.pixelColor(card->mapTo(m_view.get(), QPoint(card->width() / 2, card->height() - 4)));
    };
    pump(50);
    const QImage shot = m_view->grab().toImage();
    TaskCardView* backlogFirst = column(Section::backlog)->list()->cards().value(0);
    ASSERT_NE(backlogFirst, nullptr);
    ASSERT_TRUE(inView(backlogFirst));
    for (Section section : {Section::today, Section::tomorrow}) {
        SCOPED_TRACE(int(section));
        CardList* list = column(section)->list();
        ASSERT_FALSE(list->items().isEmpty());
        ASSERT_EQ(list->cards().size(), list->items().size());
        TaskCardView* first = list->cards().first();
        ASSERT_TRUE(inView(first)) << "the first card stands at " << first->mapTo(port, QPoint(0, 0)).y();
        EXPECT_EQ(first->item().title, list->items().first().title);
        EXPECT_EQ(face(shot, first), face(shot, backlogFirst));
    }

    // Cards made near the foot replace their rows' estimates: the page grows a little, and the
    // end is scrolled to again, as a person would.
    CardList* backlog = column(Section::backlog)->list();
    const QUuid lastId = backlog->items().last().id;
    ASSERT_TRUE(waitUntil([&] {
        page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
        const QList<TaskCardView*> made = backlog->cards();
        return !made.isEmpty() && made.last()->item().id == lastId && inView(made.last());
    })) << "the Backlog's last card is not at the page's foot";
    EXPECT_LT(backlog->cards().size(), 100) << "cards made for rows out of view";
}

// A title as long as a document (a hundred thousand characters, in words or in one unbroken
// run) shows its start on a card of a dozen lines, the last cut with an ellipsis, and the board
// stays short; the card paints, and todos.md keeps the whole title. A row of such a task not yet
// made is reckoned at the card's height too.
TEST_F(TodayViewTest, ATitleAsLongAsADocumentShowsItsStart)
{
    put("todos.md", "- [ ] Short | effort: 15m\n");
    ScheduleStore& s = startedStore();
    show()->resize(740, 480);
    const struct {
        const char* name;
        QString title;
    } cases[] = {
        {"words", QStringLiteral("word ").repeated(20000).trimmed()},
        {"one unbroken run", QStringLiteral("x").repeated(100000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray todos = "- [ ] Short | effort: 15m\n- [ ] " + c.title.toUtf8() + " | effort: 30m\n";
        put("todos.md", todos);
        s.recompute();
        const auto task = planned(s, c.title);
        ASSERT_TRUE(task.has_value());
        CardList* list = column(ScheduleStore::Section::today)->list();
        TaskCardView* card = list->cardFor(task->id);
        ASSERT_NE(card, nullptr);
        pump(20);
        EXPECT_EQ(card->titleText()->text(), c.title);
        const WrappedText::Measure shown = card->titleText()->measure(card->titleText()->width());
        EXPECT_EQ(shown.lines, 12);
        EXPECT_TRUE(shown.cut);
        EXPECT_LT(card->height(), 400);
        EXPECT_LT(m_view->board()->wholeHeight(), 1000);
        const QImage shot = m_view->grab().toImage();
        EXPECT_FALSE(shot.isNull());
        EXPECT_EQ(get("todos.md"), todos);

        CardList unmade(s, false, 10);
        unmade.setItems({*task});
        EXPECT_TRUE(unmade.cards().isEmpty());
        EXPECT_LT(unmade.heightForWidth(card->width()), 400);
    }
}
