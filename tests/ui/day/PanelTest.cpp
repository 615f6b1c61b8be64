#include "PanelFixture.h"
#include "support/HeldDrag.h"
#include "support/MotionSteps.h"

#include "ui/controls/Buttons.h"
#include "ui/controls/ChipRow.h"
#include "ui/controls/Fields.h"
#include "ui/day/BriefingCardView.h"
#include "ui/day/NowCardView.h"
#include "ui/day/PostflightView.h"
#include "ui/day/PreflightCardView.h"
#include "ui/day/ProposalsView.h"
#include "ui/day/ScheduleContentView.h"
#include "ui/design/FoldBox.h"
#include "ui/task/TaskAccessibility.h"
#include "ui/task/VaultNoticeView.h"
#include "ui/today/AddTaskView.h"
#include "ui/today/CardList.h"
#include "ui/today/FaultPanel.h"
#include "ui/kit/Defaults.h"
#include "ui/kit/DragAutoScroll.h"
#include "ui/kit/WaitClock.h"

#include <QAccessible>
#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>

using namespace corvantis;
using namespace corvantis::test;

namespace {

using Part = ScheduleContentView::Part;

class PanelTest : public PanelFixture {
protected:
    TaskCardView* cardIn(Part part, const QString& title)
    {
        TaskSectionView* section = m_panel->list()->section(part);
        if (!section)
            return nullptr;
        const auto task = planned(store(), title);
        return task ? section->list()->cardFor(task->id) : nullptr;
    }

    // A day crowded above its plan: the files' notice and three things the agents asked, over
    // five tasks for today and a long backlog, the day begun so the morning card has gone.
    ScheduleStore& crowdedStore()
    {
        QByteArray todos = "- [ ] Review the quarterly plan with the finance team | effort: 45m\n"
                           "- [ ] Book the dentist | effort: 10m\n"
                           "- [ ] Draft the onboarding email sequence | effort: 1h\n"
                           "- [ ] Reply to the landlord | effort: 15m\n"
                           "- [ ] Sort the photo archive | effort: 30m\n"
                           "- [?] Add a changelog page | effort: 30m | by: claude\n"
                           "  Agents keep asking where release notes live.\n"
                           "- [?] Split the billing module into two services | effort: 2h | by: claude\n"
                           "- [ ] Old landing experiment | effort: 30m | defer: 2026-03-14 | remove: claude\n";
        for (int i = 1; i <= 8; ++i)
            todos += QStringLiteral("- [ ] Someday task number %1 | effort: 30m | defer: 2026-03-14\n").arg(i).toUtf8();
        put("todos.md", todos);
        put("done.md", "## 2026-03-10\n> started 08:00\n");
        ScheduleStore& s = startedStore();
        s.setVaultNotice(QStringLiteral("couldn't open the local index — your files are fine"));
        return s;
    }
    // Every fold and fade at its end, and the layouts they asked for done.
    static void settle()
    {
        pump(20);
        stepMotion(2);
        pump(20);
    }
};

ChoiceChip* chipLabelled(ChipRow* row, const QString& label)
{
    for (ChoiceChip* chip : row->chips()) {
        if (chip->shownText().compare(label, Qt::CaseInsensitive) == 0)
            return chip;
    }
    return nullptr;
}

} // namespace

// Quick add in the panel: every chip makes its token, in the one fixed order, and the row folds
// away again; a project named in the field joins memory.md and the line, cleaned like a title.
TEST_F(PanelTest, QuickAddWritesEveryChipAndNewProjects)
{
    put("memory.md", "## Projects\n- Home\n- Work\n");
    put("todos.md", "- [ ] Existing | effort: 15m");
    startedStore();
    AddTaskView* add = showPanel()->quickAdd();
    EXPECT_FALSE(add->isComposing());

    add->titleField()->setText("Call | the bank");
    ASSERT_TRUE(add->isComposing());
    chipLabelled(add->priorityRow(), "P2")->click();
    chipLabelled(add->dueRow(), "today")->click();
    chipLabelled(add->effortRow(), "30m")->click();
    chipLabelled(add->projectRow(), "Home")->click();
    add->addButton()->click();
    EXPECT_EQ(doc("todos.md"), "- [ ] Existing | effort: 15m\n"
                               "- [ ] Call / the bank | project: Home | effort: 30m | deadline: 2026-03-10 | priority: 2\n");
    EXPECT_FALSE(add->isComposing());
    EXPECT_EQ(add->titleField()->text(), "");

    // Tomorrow's due chip, then a chip tapped twice leaves no token.
    add->titleField()->setText("Plan the trip");
    chipLabelled(add->dueRow(), "tomorrow")->click();
    chipLabelled(add->effortRow(), "2h")->click();
    chipLabelled(add->effortRow(), "2h")->click();
    add->addButton()->click();
    EXPECT_EQ(todoLines()[2], "- [ ] Plan the trip | deadline: 2026-03-11");

    // A new project that would forge a token or a line.
    add->titleField()->setText("Water the figs");
    add->newProjectButton()->click();
    add->newProjectField()->setText("Garden | priority: 1");
    add->commitNewProject();
    add->addButton()->click();
    EXPECT_EQ(todoLines()[3], "- [ ] Water the figs | project: Garden / priority: 1");
    EXPECT_EQ(doc("memory.md"), "## Projects\n- Home\n- Work\n- Garden / priority: 1 | priority: 3\n");

    // A pasted name with a line break between its words.
    add->titleField()->setText("Prune");
    add->newProjectButton()->click();
    add->newProjectField()->setText("Back\nyard\r\n");
    add->commitNewProject();
    add->addButton()->click();
    EXPECT_EQ(todoLines().value(4), "- [ ] Prune | project: Back yard");
    EXPECT_EQ(todoLines().size(), 6);
    EXPECT_EQ(todoLines().last(), "");
    EXPECT_TRUE(get("memory.md").endsWith("\n- Back yard | priority: 4\n")) << doc("memory.md");
}

// The panel gives quick add's field the focus a moment after it opens, on the screens' wait
// clock: pinned, no amount of real time brings the focus, and the caret and the field's ring start
// when the clock is stepped, so a shot taken on frozen clocks never races a real timer.
TEST_F(PanelTest, QuickAddTakesTheFocusOnTheScreensWaitClock)
{
    startedStore();
    WaitClock::pin();
    const auto unpin = qScopeGuard([] { WaitClock::unpin(); });
    ScheduleView* panel = showPanel();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
    pump(400);
    EXPECT_FALSE(panel->quickAdd()->titleField()->hasFocus()) << "a real timer gave the focus";
    WaitClock::advance(0.2);
    EXPECT_FALSE(panel->quickAdd()->titleField()->hasFocus());
    WaitClock::advance(0.1);
    EXPECT_TRUE(panel->quickAdd()->titleField()->hasFocus());
}

// The list's sections take drags: a card from Tomorrow dropped on a Today card joins today (its
// defer: goes), a card dropped on another of its own list takes its place where the plan keeps
// it; ticking a card logs it in done.md and moves it under Done today.
TEST_F(PanelTest, ListDragsAndTicksGoThroughTheStore)
{
    put("todos.md", "- [ ] First | effort: 15m\n- [ ] Second | effort: 15m\n"
                    "- [ ] Later | effort: 30m | defer: 2026-03-11\n- [ ] Someday | effort: 1h | defer: 2026-03-12\n");
    ScheduleStore& s = startedStore();
    ScheduleView* panel = showPanel();
    EXPECT_EQ(panel->list()->shownTitles(), (QStringList{"Today", "Tomorrow", "Backlog"}));

    ASSERT_TRUE(dropOn(cardIn(Part::today, "First"), drag("Later")));
    EXPECT_EQ(todoLines()[2], "- [ ] Later | effort: 30m");
    EXPECT_EQ(panel->list()->shownTitles(), (QStringList{"Today", "Backlog"}));

    ASSERT_TRUE(dropOn(cardIn(Part::today, "First"), drag("Second")));
    EXPECT_EQ(todoLines().mid(0, 2), (QStringList{"- [ ] Second | effort: 15m", "- [ ] First | effort: 15m"}));

    // Today's card dropped on the backlog's: to the day after tomorrow.
    panel->list()->section(Part::backlog)->toggle();
    ASSERT_TRUE(dropOn(cardIn(Part::backlog, "Someday"), drag("First")));
    EXPECT_EQ(todoLines()[1], "- [ ] First | effort: 15m | defer: 2026-03-12");

    TaskCardView* second = cardIn(Part::today, "Second");
    ASSERT_NE(second, nullptr);
    second->tickButton()->click();
    ASSERT_TRUE(waitUntil([&] { return get("done.md").contains("Second"); }));
    EXPECT_EQ(doc("done.md"), "## 2026-03-10\n- [x] Second | effort: 15m | at: 09:30\n");
    EXPECT_TRUE(todoLines()[0].startsWith("- [x] Second")) << todoLines()[0].toStdString();
    ASSERT_TRUE(waitUntil([&] { return panel->list()->section(Part::doneToday) != nullptr; }));
    EXPECT_FALSE(panel->list()->section(Part::doneToday)->isExpanded());
    EXPECT_EQ(s.completedTodayCount(), 1);
}

// The proposals card in the deck: accepting and rejecting proposals, confirming and declining
// removal requests, each written as the store does it.
TEST_F(PanelTest, ProposalsAndRemovalRequestsAreSettled)
{
    put("todos.md", "- [?] Try the new linter | by: claude\n- [?] Rename the repo | by: claude\n"
                    "- [ ] Old spike | remove: claude\n- [ ] Keep me | remove: codex\n");
    startedStore();
    ProposalsView* card = showPanel()->proposalsCard();
    ASSERT_TRUE(card->isVisibleTo(m_panel.get()));
    EXPECT_EQ(card->count(), 4);
    EXPECT_EQ(card->attribution(), "from your agents");
    auto press = [&](const QString& name) {
        for (TechButton* b : card->buttons()) {
            if (b->accessibleName() == name) {
                b->click();
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(press("Accept proposal"));
    EXPECT_EQ(todoLines()[0], "- [ ] Try the new linter | by: claude");
    ASSERT_TRUE(press("Reject proposal"));
    EXPECT_FALSE(get("todos.md").contains("Rename the repo"));
    EXPECT_TRUE(get("done.md").contains("Rename the repo")) << get("done.md").toStdString();
    ASSERT_TRUE(press("Remove task"));
    EXPECT_FALSE(get("todos.md").contains("Old spike"));
    ASSERT_TRUE(press("Keep task"));
    EXPECT_EQ(doc("todos.md"), "- [ ] Try the new linter | by: claude\n- [ ] Keep me\n");
    EXPECT_FALSE(card->isVisibleTo(m_panel.get()));
}

// The morning card begins the day; the close-out sheet, opened from the bar, applies a choice to
// every leftover and logs the close, after which the bar reads "Day closed".
TEST_F(PanelTest, BeginTheDayThenCloseItWithAChoiceForEachTask)
{
    put("todos.md", "- [ ] Keep going | effort: 30m\n- [ ] Park it | effort: 15m\n- [ ] Drop it | effort: 15m\n"
                    "- [ ] Other list | effort: 15m | defer: 2026-03-12\n- [x] Standup | effort: 15m");
    put("done.md", "## 2026-03-10\n- [x] Standup | effort: 15m | at: 09:00\n");
    ScheduleStore& s = startedStore();
    ScheduleView* panel = showPanel();
    PreflightCardView* morning = panel->morningCard();
    ASSERT_TRUE(morning->isVisibleTo(panel));
    morning->beginButton()->click();
    EXPECT_EQ(doc("done.md"), "## 2026-03-10\n- [x] Standup | effort: 15m | at: 09:00\n> started 09:30\n");
    EXPECT_FALSE(morning->isVisibleTo(panel));

    ASSERT_NE(panel->closeDayButton(), nullptr);
    panel->closeDayButton()->click();
    PostflightView* sheet = panel->closeOutSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->hintText(), "3 left over — decide what happens to each.");
    EXPECT_EQ(sheet->stampValues(), (QStringList{"1", "15M"}));
    QList<ChipRow*> rows = sheet->choiceRows();
    ASSERT_EQ(rows.size(), 3);
    chipLabelled(rows[1], "Backlog")->click();
    chipLabelled(rows[2], "Scrap")->click();
    sheet->closeDayButton()->click();
    EXPECT_EQ(panel->closeOutSheet(), nullptr);
    EXPECT_EQ(doc("todos.md"), "- [ ] Keep going | effort: 30m | defer: 2026-03-11 | carried: 1\n"
                               "- [ ] Other list | effort: 15m | defer: 2026-03-12\n- [x] Standup | effort: 15m\n"
                               "- [ ] Park it | effort: 15m | defer: 2026-03-12\n");
    EXPECT_EQ(doc("done.md"), "## 2026-03-10\n- [x] Standup | effort: 15m | at: 09:00\n> started 09:30\n"
                              "> scrapped: Drop it\n> closed 09:30 | shipped: 1 | diverted: 1 | scrapped: 1\n");
    EXPECT_TRUE(panel->dayClosedShown());
    EXPECT_EQ(panel->closeDayButton(), nullptr);
    EXPECT_FALSE(s.vaultNotice().has_value());

    // Closed in the morning with room left, the day shows as closed everywhere: the leftover sent
    // to the backlog is in the Backlog, nothing is up next, and the morning card stays away.
    pump(20);
    EXPECT_TRUE(s.queue().today.isEmpty());
    ASSERT_NE(panel->list()->section(Part::backlog), nullptr);
    panel->list()->section(Part::backlog)->toggle();
    ASSERT_NE(cardIn(Part::backlog, "Park it"), nullptr) << "not in the backlog";
    EXPECT_EQ(panel->list()->section(Part::today)->emptyCaption(), "Day closed");
    EXPECT_EQ(panel->nowCard()->upNextTitle(), "");
    EXPECT_EQ(panel->nowCard()->heroCaption(), "Day closed \u00B7 1 done today");
    EXPECT_FALSE(panel->morningCard()->isVisibleTo(panel));
}

// A day closed before it was begun: the morning card no longer offers "Begin the day", the now
// card has nothing up next, and today's list says the day is closed, until the date changes.
TEST_F(PanelTest, AClosedDayShowsClosedUntilTheDateChanges)
{
    put("todos.md", "- [ ] Report | effort: 1h\n- [ ] Due today | effort: 15m | deadline: 2026-03-10\n");
    put("done.md", "## 2026-03-10\n> closed 09:20 | shipped: 0 | diverted: 0 | scrapped: 0\n");
    ScheduleStore& s = startedStore();
    ScheduleView* panel = showPanel();
    EXPECT_TRUE(panel->dayClosedShown());
    EXPECT_FALSE(panel->morningCard()->shouldShow());
    EXPECT_EQ(panel->nowCard()->upNextTitle(), "");
    EXPECT_EQ(panel->nowCard()->heroCaption(), "Day closed");
    EXPECT_EQ(panel->list()->section(Part::today)->emptyCaption(), "Day closed");
    EXPECT_NE(cardIn(Part::tomorrow, "Due today"), nullptr);

    m_clock.set(QDateTime(QDate(2026, 3, 11), QTime(8, 0)));
    s.tick();
    pump(20);
    EXPECT_FALSE(panel->dayClosedShown());
    EXPECT_TRUE(panel->morningCard()->shouldShow());
    EXPECT_EQ(panel->nowCard()->upNextTitle(), "Report");
    EXPECT_EQ(panel->list()->section(Part::today)->emptyCaption(), "");
}

// At 380 by 600 nothing stands over anything: the deck, quick add and the bottom bar keep apart;
// the end of the list scrolls clear of the deck's fading edge; and composing a task leaves the now
// card whole, up next included, with the composer's rows scrolling in the room that is left.
TEST_F(PanelTest, NothingOverlapsAtThePanelsSize)
{
    put("memory.md", "## Settings\ndaily_capacity: 6h\n");
    put("todos.md", "- [ ] Ship the pricing page copy | project: Website | effort: 1h 30m\n"
                    "- [ ] Review the signup PR | project: Website | effort: 45m\n"
                    "- [ ] Email the accountant | effort: 15m | carried: 4\n"
                    "- [x] Standup notes | effort: 15m\n- [x] Fix the footer | effort: 30m\n");
    put("done.md", "## 2026-03-10\n- [x] Standup notes | effort: 15m | at: 09:00\n"
                   "- [x] Fix the footer | effort: 30m | at: 09:20\n");
    startedStore();
    ScheduleView* panel = showPanel();
    MotionClock::freeze(10);
    const auto settle = [&] {
        pump(20);
        stepMotion(2);
        pump(20);
    };
    settle();
    const auto in = [&](QWidget* w) { return QRect(w->mapTo(panel, QPoint(0, 0)), w->size()); };
    QScrollArea* deck = panel->deck();
    QWidget* add = panel->quickAdd()->parentWidget();
    QWidget* bar = panel->bottomBar();
    const auto apart = [&] {
        const QRect d = in(deck->viewport()), a = in(add), b = in(bar);
        EXPECT_TRUE(panel->rect().contains(d) && panel->rect().contains(a) && panel->rect().contains(b));
        EXPECT_FALSE(d.intersects(a)) << "the deck runs under quick add";
        EXPECT_FALSE(a.intersects(b)) << "quick add runs under the bottom bar";
    };
    apart();

    // Scrolled to its end, the last section sits above the deck's fading edge, not under it.
    deck->verticalScrollBar()->setValue(deck->verticalScrollBar()->maximum());
    settle();
    QWidget* last = panel->list()->section(ScheduleContentView::Part::doneToday);
    ASSERT_NE(last, nullptr);
    const int lastBottom = last->mapTo(deck->viewport(), QPoint(0, last->height())).y();
    EXPECT_LE(lastBottom, deck->viewport()->height() - ScheduleView::deckFade) << "Done today under the fade";

    // Composing: the now card stays whole above the fade, up next included.
    deck->verticalScrollBar()->setValue(0);
    panel->quickAdd()->findChild<TechField*>()->setText("Call the bank");
    settle();
    apart();
    QWidget* upNext = panel->nowCard()->upNextView();
    ASSERT_TRUE(upNext->isVisible());
    const int upNextBottom = upNext->mapTo(deck->viewport(), QPoint(0, upNext->height())).y();
    EXPECT_LE(upNextBottom, deck->viewport()->height() - ScheduleView::deckFade) << "the composer covers up next";
    EXPECT_TRUE(panel->quickAdd()->isComposing());
    EXPECT_GT(panel->quickAdd()->detailArea()->height(), 60) << "the composer's rows have room";
}

// The sheet's own close control writes nothing.
TEST_F(PanelTest, CloseOutDismissedWritesNothing)
{
    put("todos.md", "- [ ] Only | effort: 30m\n");
    startedStore();
    const QByteArray done = get("done.md");
    ScheduleView* panel = showPanel();
    panel->closeDayButton()->click();
    PostflightView* sheet = panel->closeOutSheet();
    ASSERT_NE(sheet, nullptr);
    chipLabelled(sheet->choiceRows()[0], "Scrap")->click();
    sheet->closeButton()->click();
    EXPECT_EQ(panel->closeOutSheet(), nullptr);
    EXPECT_EQ(doc("todos.md"), "- [ ] Only | effort: 30m\n");
    EXPECT_EQ(get("done.md"), done);
}

// The sheet follows its rows: a leftover done elsewhere while it stands takes its row and its
// room with it.
TEST_F(PanelTest, CloseOutSheetShrinksWhenALeftoverIsDoneMeanwhile)
{
    put("todos.md", "- [ ] Only | effort: 30m\n");
    ScheduleStore& s = startedStore();
    ScheduleView* panel = showPanel();
    panel->closeDayButton()->click();
    PostflightView* sheet = panel->closeOutSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->choiceRows().size(), 1);
    const int withRow = sheet->height();
    ASSERT_TRUE(s.completeTask(s.queue().today.first()));
    QCoreApplication::processEvents();
    EXPECT_TRUE(sheet->choiceRows().isEmpty());
    EXPECT_EQ(sheet->height(), PostflightView::sizeFor(0).height());
    EXPECT_LT(sheet->height(), withRow);
}

// Folding the briefing lasts for the store's day; unfolding clears it.
TEST_F(PanelTest, BriefingFoldsForTheDay)
{
    put("todos.md", "- [ ] A | effort: 15m\n");
    put("briefing.md", "# Briefing 2026-03-10\nA heavy morning. Keep the afternoon\nfor the release.\n");
    startedStore();
    BriefingCardView* card = showPanel()->briefingCard();
    ASSERT_TRUE(card->isVisibleTo(m_panel.get()));
    EXPECT_EQ(card->shownMarkdown(), "A heavy morning. Keep the afternoon for the release.");
    card->foldButton()->click();
    EXPECT_EQ(Defaults::shared().string("briefingFoldedOn", {}), "2026-03-10");
    EXPECT_EQ(card->shownMarkdown(), "A heavy morning.");
    EXPECT_EQ(card->foldButton()->accessibleName(), "Show the whole briefing");
    card->foldButton()->click();
    EXPECT_EQ(Defaults::shared().string("briefingFoldedOn", {}), "");
    EXPECT_TRUE(card->isExpanded());
}

// While todos.md is missing the panel shows the notice and the compact fault panel, and the bar
// keeps only Ideas and the window button; Retry brings the deck back once the file is there.
TEST_F(PanelTest, FaultViewKeepsOnlyIdeasAndWindow)
{
    put("todos.md", "- [ ] A | effort: 15m\n");
    ScheduleStore& s = startedStore();
    ScheduleView* panel = showPanel();
    ASSERT_TRUE(QFile::remove(vault("todos.md")));
    s.recompute();
    ASSERT_TRUE(panel->showsFault());
    EXPECT_TRUE(panel->faultPanel()->isVisible());
    EXPECT_FALSE(panel->deck()->isVisible());
    EXPECT_FALSE(panel->replanButton()->isVisible());
    EXPECT_FALSE(panel->closeDayButton() && panel->closeDayButton()->isVisible());
    EXPECT_TRUE(panel->ideasButton()->isVisible());
    EXPECT_TRUE(panel->windowButton()->isVisible());
    EXPECT_EQ(panel->size(), QSize(380, 600));

    put("todos.md", "- [ ] A | effort: 15m\n");
    panel->faultPanel()->retryButton()->click();
    EXPECT_FALSE(panel->showsFault());
    EXPECT_TRUE(panel->deck()->isVisible());
    EXPECT_TRUE(panel->replanButton()->isVisible());
}

// Replan shows its two counts at once and "Replan" again four seconds later; a task already put
// off to tomorrow is not counted as diverted again; closing the panel clears the summary.
TEST_F(PanelTest, ReplanSummaryCountsAndClears)
{
    WaitClock::pin();
    const auto unpin = qScopeGuard([] { WaitClock::unpin(); });
    m_clock.set(QDateTime(QDate(2026, 3, 10), QTime(18, 30)));
    put("memory.md", "## Settings\ndaily_capacity: 4h\nadmin: 17-19\n");
    put("todos.md", "- [ ] Short | effort: 15m\n- [ ] Long | effort: 2h\n- [ ] Put off | effort: 1h | defer: 2026-03-11\n");
    ScheduleStore& s = startedStore();
    ScheduleView* panel = showPanel();
    EXPECT_EQ(panel->replanButton()->shownTitle(), "Replan");
    panel->replanButton()->click();
    EXPECT_EQ(panel->replanTitle(), "1 kept \u00B7 1 diverted");
    EXPECT_EQ(todoLines()[1], "- [ ] Long | effort: 2h | defer: 2026-03-11 | carried: 1");
    EXPECT_EQ(todoLines()[2], "- [ ] Put off | effort: 1h | defer: 2026-03-11");
    WaitClock::advance(3);
    EXPECT_TRUE(s.lastGoAround().has_value()) << "still shown after three seconds";
    WaitClock::advance(1);
    EXPECT_FALSE(s.lastGoAround().has_value());
    EXPECT_EQ(panel->replanTitle(), "Replan");

    panel->replanButton()->click();
    ASSERT_TRUE(s.lastGoAround().has_value());
    panel->hide();
    EXPECT_FALSE(s.lastGoAround().has_value());
}

// The close button is quiet before 17:00 and primary from 17:00; a day section without a closed
// line still offers it.
TEST_F(PanelTest, CloseButtonToneFollowsTheHour)
{
    put("todos.md", "- [ ] A | effort: 15m\n");
    put("done.md", "## 2026-03-10\n> started 08:00\n");
    startedStore();
    at(16, 59);
    ScheduleView* panel = showPanel();
    ASSERT_NE(panel->closeDayButton(), nullptr);
    EXPECT_FALSE(panel->closeIsPrimary());
    EXPECT_TRUE(panel->closeDayButton()->isVisible());
    at(17, 0);
    panel->hide();
    panel->show();
    EXPECT_TRUE(panel->closeIsPrimary());
    EXPECT_TRUE(panel->closeDayButton()->isVisible());
    EXPECT_FALSE(panel->dayClosedShown());
}

// Ideas asks the main window for the Ideas tab and opens it; the arrow only opens it; with no
// opener installed Ideas still sets the route.
TEST_F(PanelTest, IdeasAndWindowButtonsAskForTheMainWindow)
{
    put("todos.md", "- [ ] A | effort: 15m\n");
    ScheduleStore& s = startedStore();
    int opened = 0;
    ScheduleView* panel = showPanel([&] { ++opened; });
    panel->ideasButton()->click();
    EXPECT_EQ(s.route(), SidebarTab::ideas);
    EXPECT_EQ(opened, 1);
    s.setRoute(std::nullopt);
    panel->windowButton()->click();
    EXPECT_EQ(opened, 2);
    EXPECT_FALSE(s.route().has_value());

    // A panel that comes on screen first starts the store itself.
    m_panel.reset();
    m_store.reset();
    m_store = std::make_unique<ScheduleStore>(options());
    ASSERT_FALSE(m_store->started());
    ScheduleView* bare = showPanel();
    EXPECT_TRUE(m_store->started());
    bare->ideasButton()->click();
    bare->windowButton()->click();
    EXPECT_EQ(m_store->route(), SidebarTab::ideas);
}

// Vault and agent text is plain text everywhere in the panel; the briefing's own markup is built
// from escaped text, so an agent's tags show as written.
TEST_F(PanelTest, VaultAndAgentTextIsNeverMarkup)
{
    put("memory.md", "## Projects\n- <i>Web</i>\n");
    put("todos.md", "- [ ] <b>Bold</b> & <a href='x'>link</a> | project: <i>Web</i> | effort: 15m\n  <img src='y'> note\n"
                    "- [?] <u>Proposed</u> | by: <b>agent</b>\n- [ ] <s>Gone</s> | remove: <i>codex</i>\n");
    put("briefing.md", "# Briefing 2026-03-10\n<b>Loud</b> and **strong** with <a href='file:///etc'>x</a>\n");
    ScheduleStore& s = startedStore();
    s.setVaultNotice(QStringLiteral("<b>notice</b> — nothing was written"));
    ScheduleView* panel = showPanel();
    int labels = 0;
    for (QLabel* label : panel->findChildren<QLabel*>()) {
        if (label == panel->briefingCard()->textLabel())
            continue;
        ++labels;
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    }
    EXPECT_GT(labels, 10);
    const QString briefing = panel->briefingCard()->textLabel()->text();
    EXPECT_TRUE(briefing.contains("&lt;b&gt;Loud&lt;/b&gt;")) << briefing.toStdString();
    EXPECT_TRUE(briefing.contains("<b>strong</b>"));
    EXPECT_FALSE(briefing.contains("<a ")) << briefing.toStdString();
    EXPECT_EQ(panel->notice()->shownText(), "<b>notice</b> — nothing was written");
}

// Every button in the panel has a name and takes the keyboard focus.
TEST_F(PanelTest, EveryButtonHasANameAndTakesTheKeyboard)
{
    installTaskAccessibility();
    put("todos.md", "- [ ] Steps | effort: 30m\n- [?] Proposed | by: claude\n- [x] Done one | effort: 15m\n");
    put("done.md", "## 2026-03-10\n- [x] Done one | effort: 15m | at: 08:00\n");
    put("briefing.md", "# Briefing 2026-03-10\nShort day.\n");
    startedStore();
    ScheduleView* panel = showPanel();
    QStringList names;
    for (QAbstractButton* button : panel->findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(panel))
            continue;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(button);
        ASSERT_NE(a, nullptr);
        const QString name = a->text(QAccessible::Name);
        names << name;
        EXPECT_FALSE(name.isEmpty()) << button->metaObject()->className();
        if (button->isEnabled()) {
            EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus) << name.toStdString();
        }
    }
    for (const char* name : {"Replan", "Close the day", "Open Ideas", "Open full window", "Add task", "Accept proposal",
                              "Reject proposal", "Begin the day", "Dismiss morning card", "Fold the briefing",
                              "Complete task"})
        EXPECT_TRUE(names.contains(QString::fromUtf8(name))) << name << " not in " << names.join('|').toStdString();
}

// Without a mouse: Alt with an arrow moves the focused card down its list or over to the next.
TEST_F(PanelTest, KeyboardMovesCardsBetweenAndWithinLists)
{
    put("todos.md", "- [ ] First | effort: 15m\n- [ ] Second | effort: 15m\n- [ ] Later | effort: 15m | defer: 2026-03-11\n");
    startedStore();
    showPanel();
    TaskCardView* first = cardIn(Part::today, "First");
    ASSERT_NE(first, nullptr);
    first->titleButton()->setFocus();
    QTest::keyClick(first->titleButton(), Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(todoLines().mid(0, 2), (QStringList{"- [ ] Second | effort: 15m", "- [ ] First | effort: 15m"}));
    TaskCardView* second = cardIn(Part::today, "Second");
    ASSERT_NE(second, nullptr);
    QTest::keyClick(second->titleButton(), Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(todoLines()[0], "- [ ] Second | effort: 15m | defer: 2026-03-11");
}

// The panel asks for the height at which its deck needs no scrolling: more than its usual 600 for
// a notice, three proposals and the plan, and no more than that (the plan's end sits just above
// the fade). Composing holds the height; settling the proposals gives the room back.
TEST_F(PanelTest, ThePanelAsksForTheHeightItsDeckNeeds)
{
    ScheduleStore& s = crowdedStore();
    ScheduleView* panel = showPanel();
    MotionClock::freeze(10);
    settle();
    ASSERT_TRUE(panel->notice()->isVisible());
    ASSERT_EQ(panel->proposalsCard()->count(), 3);
    EXPECT_EQ(panel->size(), QSize(ScheduleView::panelWidth, ScheduleView::panelHeight)) << "on its own, its usual size";
    const QSize asked = panel->sizeHint();
    EXPECT_EQ(asked.width(), ScheduleView::panelWidth);
    EXPECT_GT(asked.height(), ScheduleView::panelHeight + 100);

    panel->resize(asked);
    settle();
    QScrollArea* deck = panel->deck();
    EXPECT_EQ(deck->verticalScrollBar()->maximum(), 0) << "the deck still scrolls at the height it asked for";
    ASSERT_NE(panel->list()->section(Part::backlog), nullptr);
    QWidget* list = panel->list();
    const int listBottom = list->mapTo(deck->viewport(), QPoint(0, list->height())).y();
    EXPECT_NEAR(listBottom, deck->viewport()->height() - ScheduleView::deckFade, 2) << "room asked for and left empty";
    EXPECT_EQ(panel->sizeHint(), asked) << "the hint moves with the height it was given";

    // The backlog folded open asks for its cards' room too.
    panel->list()->section(Part::backlog)->toggle();
    settle();
    const int withBacklog = panel->sizeHint().height();
    EXPECT_GT(withBacklog, asked.height() + 8 * 30);
    panel->list()->section(Part::backlog)->toggle();
    settle();
    EXPECT_EQ(panel->sizeHint(), asked);

    // Composing: the height holds while the person types.
    panel->quickAdd()->titleField()->setText("Call the bank");
    settle();
    s.setVaultNotice(std::nullopt);
    settle();
    EXPECT_EQ(panel->sizeHint(), asked) << "the panel moved while a task was composed";
    panel->quickAdd()->titleField()->setText("");
    settle();
    const int withoutNotice = panel->sizeHint().height();
    EXPECT_LT(withoutNotice, asked.height());

    // The proposals settled: the room they took is given back.
    while (!panel->proposalsCard()->buttons().isEmpty()) {
        panel->proposalsCard()->buttons().constLast()->click();
        settle();
    }
    EXPECT_FALSE(panel->proposalsCard()->isVisibleTo(panel));
    EXPECT_LT(panel->sizeHint().height(), withoutNotice - 200);
    EXPECT_GE(panel->sizeHint().height(), ScheduleView::panelHeight);

    // While the vault cannot be read: its usual size.
    ASSERT_TRUE(QFile::remove(vault("todos.md")));
    s.recompute();
    settle();
    ASSERT_TRUE(panel->showsFault());
    EXPECT_EQ(panel->sizeHint(), QSize(ScheduleView::panelWidth, ScheduleView::panelHeight));
}

// A task dragged to the foot of the crowded deck scrolls it down toward the plan, wherever on the
// deck it is held (over a card that takes no drops, or over a task's card); at the top it scrolls
// back up; it stops when the drag leaves or drops.
TEST_F(PanelTest, ADragHeldAtTheDecksEdgeScrollsIt)
{
    crowdedStore();
    ScheduleView* panel = showPanel();
    MotionClock::freeze(10);
    settle();
    QScrollArea* deck = panel->deck();
    QScrollBar* bar = deck->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    DragAutoScroll* scroll = DragAutoScroll::of(deck);
    ASSERT_NE(scroll, nullptr);
    QWidget* view = deck->viewport();
    QMimeData* data = drag("Book the dentist");
    const auto steps = [&](int n) {
        for (int i = 0; i < n; ++i)
            scroll->step();
    };

    // Held in the middle of the deck: still.
    holdDrag(view, QPoint(190, view->height() / 2), data);
    EXPECT_FALSE(scroll->isScrolling());

    // At the foot: down.
    holdDrag(view, QPoint(190, view->height() - 3), data);
    ASSERT_TRUE(scroll->isScrolling());
    steps(10);
    const int down = bar->value();
    EXPECT_GE(down, 10 * 9);

    // Over today's first card, held at the foot once it is there: still down.
    TaskCardView* first = cardIn(Part::today, "Review the quarterly plan with the finance team");
    ASSERT_NE(first, nullptr);
    // Scrolled so the card's foot is the deck's.
    bar->setValue(first->mapTo(deck->widget(), QPoint(0, first->height())).y() - view->height() + 1);
    settle();
    const int cardFoot = first->mapTo(view, QPoint(0, first->height() - 2)).y();
    ASSERT_GE(cardFoot, view->height() - DragAutoScroll::band);
    ASSERT_LT(cardFoot, view->height());
    holdDrag(view, QPoint(190, cardFoot), data);
    EXPECT_TRUE(scroll->isScrolling()) << "held on a card at the deck's foot";
    const int before = bar->value();
    steps(2);
    EXPECT_GT(bar->value(), before);

    // At the top: back up, until the drag leaves.
    holdDrag(view, QPoint(190, 1), data);
    ASSERT_TRUE(scroll->isScrolling());
    const int high = bar->value();
    steps(3);
    EXPECT_LT(bar->value(), high);
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(view, &leave);
    EXPECT_FALSE(scroll->isScrolling());
}
