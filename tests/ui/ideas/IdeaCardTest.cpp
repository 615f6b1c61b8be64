/*
 * Checks an idea's preview card in two ways: its text helpers are called with plain values, then
 * whole cards are shown over a store read from a small ideas.md. The screen tests share a fixture
 * that builds a card from a stored idea and counts how often the card asks to open that idea.
 * Clicks and menu actions go in through the widgets, and the results are read back from the card,
 * the store and the files in the vault. Checks that depend on queued work or a finished animation
 * come after settle(), while the height test moves the clock by hand to see the card between its
 * two heights.
 */
#include "ScreenFixture.h"

#include "ui/controls/Buttons.h"
#include "ui/diagrams/DiagramCard.h"
#include "ui/diagrams/IdeaBodyView.h"
#include "ui/ideas/IdeaPreviewCard.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>

using namespace corvantis;
using namespace corvantis::test;

namespace {

// The two ideas differ in what a click does. The first is pinned and has prose and a diagram, so
// it can expand; the second is a heading with nothing under it, so its card gets no body view.
const QString kCardIdeas = QStringLiteral(
    "# Ideas\n\n"
    "<!-- id: aaaa0001 created: 2026-03-09T15:30 pinned: true -->\n"
    "## Sync as a conversation\n"
    "Every device says what it has.\n\n"
    "```mermaid\nflowchart LR\n  A --> B\n```\n\n"
    "<!-- id: aaaa0002 created: 2026-03-01T10:00 -->\n"
    "## Quiet hours\n\n");

Idea cardIdea(QDateTime created)
{
    Idea i;
    i.id = QStringLiteral("x");
    i.createdAt = std::move(created);
    return i;
}

// An unknown id gives a blank idea instead of failing, so a test can tell that an idea is gone by
// its empty id.
const Idea& ideaById(const ScheduleStore& store, const QString& id)
{
    for (const Idea& i : store.ideas())
        if (i.id == id)
            return i;
    static const Idea none;
    return none;
}

} // namespace

TEST(IdeaPreviewCard, CaptureTimeIsRelativeUnderEighteenHours)
{
    const QDateTime now(QDate(2026, 3, 10), QTime(9, 30));
    // 64800 seconds is exactly 18 hours: 9:30 on Mar 10 becomes 15:30 on Mar 9, and the limit
    // itself already reads as a date.
    EXPECT_EQ(IdeaPreviewCard::timeText(cardIdea(now.addSecs(-64800)), now), "Mar 9, 15:30");
    // One second under the limit is still relative, and part units are dropped: 17 h 59 min 59 s
    // reads as 17 hours, and 125 seconds below as 2 minutes.
    EXPECT_EQ(IdeaPreviewCard::timeText(cardIdea(now.addSecs(-64799)), now), "17 hr. ago");
    EXPECT_EQ(IdeaPreviewCard::timeText(cardIdea(now.addSecs(-125)), now), "2 min. ago");
    EXPECT_EQ(IdeaPreviewCard::timeText(cardIdea(now.addSecs(300)), now), "in 5 min.");
    // The epoch stands for "no capture time", so the text is empty and not a date in 1970.
    EXPECT_EQ(IdeaPreviewCard::timeText(cardIdea(QDateTime::fromSecsSinceEpoch(0)), now), QString());
}

TEST(IdeaPreviewCard, CopyJoinsWhatIsThere)
{
    // The blank line between title and body appears when both are there; a missing part leaves no
    // stray line breaks on the clipboard.
    EXPECT_EQ(IdeaPreviewCard::copyText("T", "B"), "T\n\nB");
    EXPECT_EQ(IdeaPreviewCard::copyText("", "B"), "B");
    EXPECT_EQ(IdeaPreviewCard::copyText("T", ""), "T");
    EXPECT_EQ(IdeaPreviewCard::copyText("", ""), "");
}

class IdeaCardScreen : public ScreenFixture {
protected:
    // The card works on the idea as the store holds it at this call. A test may show several cards
    // in turn, and they add to the same counter.
    IdeaPreviewCard* showCard(ScheduleStore& store, const QString& id)
    {
        auto* card = new IdeaPreviewCard(store, ideaById(store, id), [this] { ++opened; });
        host(card, {640, 420});
        return card;
    }
    // The default point lies just inside the top-left corner, for clicks meant for the card as a
    // whole. Buttons and diagrams are clicked at their centre instead.
    static void click(QWidget* w, QPoint at = QPoint(4, 4))
    {
        QTest::mouseClick(w, Qt::LeftButton, {}, at);
        settle();
    }
    int opened = 0;
};

TEST_F(IdeaCardScreen, AClickExpandsABodyAndOpensAnIdeaWithout)
{
    ScheduleStore& store = vaultWith({{"ideas.md", kCardIdeas}});
    IdeaPreviewCard* card = showCard(store, "aaaa0001");
    EXPECT_EQ(card->shownTitle(), "Sync as a conversation");
    EXPECT_TRUE(card->pinMarkShown());
    EXPECT_EQ(card->shownTime(), "Mar 9, 15:30");
    ASSERT_NE(card->bodyView(), nullptr);
    EXPECT_TRUE(card->bodyView()->collapsed());
    EXPECT_FALSE(card->editButton()->isVisible());

    // With a body, a click on the card expands it and does not open the idea; that takes the edit
    // button, which appears once the card is expanded.
    click(card);
    EXPECT_TRUE(card->isExpanded());
    EXPECT_FALSE(card->bodyView()->collapsed());
    EXPECT_TRUE(card->editButton()->isVisible());
    click(card->editButton(), card->editButton()->rect().center());
    EXPECT_EQ(opened, 1);

    // Expanded, a diagram takes the click: it opens the viewer and the card stays open.
    auto* diagram = card->bodyView()->findChild<DiagramCard*>();
    ASSERT_NE(diagram, nullptr);
    click(diagram, diagram->rect().center());
    EXPECT_TRUE(card->bodyView()->viewing().has_value());
    EXPECT_TRUE(card->isExpanded());
    // The viewer is closed first, so that the next click is about the card alone and folds it
    // again.
    card->bodyView()->sheet()->reject();
    settle();

    click(card);
    EXPECT_FALSE(card->isExpanded());

    // Without a body there is nothing to expand, so the click goes straight to the open callback
    // and the shared counter moves from 1 to 2.
    IdeaPreviewCard* empty = showCard(store, "aaaa0002");
    EXPECT_EQ(empty->bodyView(), nullptr);
    click(empty);
    EXPECT_FALSE(empty->isExpanded());
    EXPECT_EQ(opened, 2);
}

// Expanding and collapsing, the card's height moves on the glide spring from the one to the other
// (what is below it moves along), and rests exactly at the height its content asks; under reduced
// motion it takes the new height at once.
TEST_F(IdeaCardScreen, TheCardGrowsAndShrinksOnTheGlideSpring)
{
    ScheduleStore& store = vaultWith({{"ideas.md", kCardIdeas}});
    // Moves time by a chosen amount, unlike settle(), after which the card is expected at rest.
    // The animators tick after the clock has advanced, and then the layout requests and queued
    // calls they caused are delivered. Several rounds are made because handling one event can post
    // another.
    const auto step = [](double seconds) {
        MotionClock::advance(seconds);
        Animator::tickAll();
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        }
    };
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "motion");
        IdeaPreviewCard* card = showCard(store, "aaaa0001");
        ViewEnvironment::install(page())->setReduceMotion(reduced);
        // The stretch takes the page's spare height. Without it the layout could hand that space
        // to the card, and its height would no longer be the one its content asks.
        static_cast<QVBoxLayout*>(page()->layout())->addStretch(1);
        settle();
        const int folded = card->height();
        EXPECT_EQ(folded, card->heightForWidth(card->width()));

        card->toggleExpand();
        // A step of no time delivers the layout work of the toggle without moving the spring, so a
        // jump at the very start would show here.
        step(0);
        if (!reduced) {
            EXPECT_EQ(card->height(), folded) << "the card starts from where it stood";
        }
        step(0.12);
        const int partWay = card->height();
        settle();
        const int expanded = card->height();
        // The part-way checks keep 5 pixels clear of both ends, so the two heights have to lie
        // well apart for them to mean anything.
        ASSERT_GT(expanded, folded + 20);
        EXPECT_EQ(expanded, card->heightForWidth(card->width()));
        if (reduced) {
            EXPECT_EQ(partWay, expanded);
        } else {
            EXPECT_GT(partWay, folded + 5);
            EXPECT_LT(partWay, expanded - 5);
        }

        // Folding starts from rest at the full height, so the same 0.12 seconds must again land
        // between the two heights.
        card->toggleExpand();
        step(0.12);
        const int shrinking = card->height();
        if (reduced) {
            EXPECT_EQ(shrinking, folded);
        } else {
            EXPECT_GT(shrinking, folded + 5);
            EXPECT_LT(shrinking, expanded - 5);
        }
        settle();
        EXPECT_EQ(card->height(), folded);
    }
}

TEST_F(IdeaCardScreen, AnExpandedCardWhoseBodyEmptiedOnDiskCollapses)
{
    ScheduleStore& store = vaultWith({{"ideas.md", kCardIdeas}});
    IdeaPreviewCard* card = showCard(store, "aaaa0001");
    card->toggleExpand();
    ASSERT_TRUE(card->isExpanded());
    Idea emptied = ideaById(store, "aaaa0001");
    emptied.body.clear();
    // The emptied idea is handed to the card directly; the file and the store keep their text. An
    // expanded card with no body left would have nothing to show, so it must fold by itself.
    card->setIdea(emptied);
    EXPECT_FALSE(card->isExpanded());
    EXPECT_EQ(card->bodyView(), nullptr);
    // isVisibleTo asks whether the button itself is hidden, whatever the state of the windows
    // above it.
    EXPECT_FALSE(card->editButton()->isVisibleTo(card));
}

TEST_F(IdeaCardScreen, TheMenuPinsMakesATaskCopiesAndDeletesOnlyAfterConfirming)
{
    ScheduleStore& store = vaultWith({{"ideas.md", kCardIdeas}});
    IdeaPreviewCard* card = showCard(store, "aaaa0001");
    ASSERT_NE(card->action("Unpin"), nullptr);
    // The idea starts out pinned, so the menu offers "Unpin". The change has to reach both the
    // store and the file.
    card->action("Unpin")->trigger();
    EXPECT_FALSE(ideaById(store, "aaaa0001").pinned);
    EXPECT_FALSE(get("ideas.md").contains("pinned: true"));

    card->action("Make a task")->trigger();
    EXPECT_TRUE(get("todos.md").contains("- [ ] Sync as a conversation"));
    EXPECT_FALSE(ideaById(store, "aaaa0001").id.isEmpty()) << "the idea stays";

    card->action("Copy")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), ideaById(store, "aaaa0001").title + "\n\n" + ideaById(store, "aaaa0001").body);

    card->action("Delete")->trigger();
    settle();
    ASSERT_NE(card->deleteConfirmation(), nullptr);
    EXPECT_EQ(card->deleteConfirmation()->title(), "Delete this idea?");
    EXPECT_TRUE(get("ideas.md").contains("aaaa0001")) << "choosing Delete only asks";
    QTest::mouseClick(card->deleteConfirmation()->cancelButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(card->confirmDelete());
    EXPECT_TRUE(get("ideas.md").contains("aaaa0001"));

    // The second round confirms: after a cancelled deletion the question can be asked again, and
    // now the idea leaves the file and the store.
    card->action("Delete")->trigger();
    settle();
    QTest::mouseClick(card->deleteConfirmation()->actionButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(get("ideas.md").contains("aaaa0001"));
    EXPECT_TRUE(ideaById(store, "aaaa0001").id.isEmpty());
}

// "Make a task" says on the card that the task is made and the idea stays, as the editor does;
// an idea that makes no task (nothing but blanks to name it) says nothing.
TEST_F(IdeaCardScreen, MakeATaskSaysSoOnTheCard)
{
    ScheduleStore& store = vaultWith({{"ideas.md", kCardIdeas}});
    IdeaPreviewCard* card = showCard(store, "aaaa0001");
    EXPECT_EQ(card->noticeLine(), "");
    card->action("Make a task")->trigger();
    EXPECT_TRUE(get("todos.md").contains("- [ ] Sync as a conversation"));
    EXPECT_EQ(card->noticeLine(), "Task made \u2014 it's on your list, and the idea stays here.");

    // The blank idea is a changed copy given straight to the card; the stored one keeps its title.
    Idea blank = ideaById(store, "aaaa0002");
    blank.title = QStringLiteral("   ");
    blank.body.clear();
    auto* nameless = new IdeaPreviewCard(store, blank, {});
    host(nameless, {640, 200});
    const QByteArray before = get("todos.md");
    nameless->action("Make a task")->trigger();
    EXPECT_EQ(get("todos.md"), before);
    EXPECT_EQ(nameless->noticeLine(), "");
}

TEST_F(IdeaCardScreen, ATitleOnlyIdeaReadsUntitledWithoutOne)
{
    ScheduleStore& store = vaultWith({{"ideas.md", kCardIdeas}});
    Idea untitled = ideaById(store, "aaaa0002");
    untitled.title.clear();
    untitled.createdAt = QDateTime::fromSecsSinceEpoch(0);
    auto* card = new IdeaPreviewCard(store, untitled, {});
    host(card, {640, 200});
    EXPECT_EQ(card->shownTitle(), "Untitled");
    EXPECT_EQ(card->shownTime(), QString());
    EXPECT_EQ(card->action("Pin")->text(), "Pin");
}
