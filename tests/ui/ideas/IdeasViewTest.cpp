/*
 * Runs the ideas screen as a person would use it, over a real store reading and writing a
 * temporary vault. Clicks and keys go to the widgets, and the outcome is read back from the view,
 * the session and the vault's files. The session belongs to the fixture and not to the screen, so
 * a draft can pass from one screen to the next. Most steps are followed by settle(), which carries
 * layouts and animations to their end; the transition test leaves it out where it needs to look
 * midway.
 */
#include "ScreenFixture.h"
#include "support/HeldVaultMove.h"
#include "support/MotionSteps.h"

#include "ui/controls/Buttons.h"
#include "ui/controls/Fields.h"
#include "ui/design/Motion.h"
#include "ui/design/Transition.h"
#include "ui/kit/Animator.h"
#include "ui/ideas/IdeaEditorView.h"
#include "ui/ideas/IdeaPreviewCard.h"
#include "ui/ideas/IdeasSession.h"
#include "ui/ideas/IdeasView.h"
#include "ui/ideas/LazyColumn.h"
#include "ui/task/VaultNoticeView.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QLabel>
#include <QFile>
#include <QLineEdit>
#include <QTextEdit>

using namespace corvantis;
using namespace corvantis::test;

namespace {

// The two ideas fall in March of different years, so section labels need the year and just one of
// them counts as this month. "keep" is found only inside "bookkeeping", and "quiet" only in the
// second title.
const QString kViewIdeas = QStringLiteral(
    "# Ideas\n\n"
    "<!-- id: cccc0001 created: 2026-03-09T08:00 -->\n"
    "## Sync as a conversation\n"
    "Every device says what it has; the bookkeeping is the server's.\n\n"
    "<!-- id: cccc0002 created: 2025-03-02T10:00 -->\n"
    "## Quiet hours\n"
    "No calls after eight.\n");

} // namespace

class IdeasScreen : public ScreenFixture {
protected:
    // host() puts the view on a new page and destroys the page before it. A second call in one
    // test therefore ends the earlier screen, and pointers into that one must not be used again.
    IdeasView* screen(ScheduleStore& store)
    {
        auto* view = new IdeasView(store, session);
        host(view);
        return view;
    }
    // Outlives the views that refer to it: TearDown destroys the page before the fixture's members
    // go.
    IdeasSession session;
};

TEST_F(IdeasScreen, AnEmptyStoreInvitesTheFirstIdea)
{
    ScheduleStore& store = vaultWith({{"ideas.md", "# Ideas\n"}});
    IdeasView* view = screen(store);
    EXPECT_EQ(view->headerLine(), QStringLiteral("Capture anything \u2014 sort it out later"));
    EXPECT_FALSE(view->searchField()->isVisible());
    EXPECT_TRUE(view->emptyStateShown());
    // The shortcut goes to the screen itself, with no field clicked first.
    QTest::keyClick(view, Qt::Key_N, Qt::ControlModifier);
    settle();
    ASSERT_NE(view->editor(), nullptr);
    EXPECT_EQ(session.surface(), IdeasSession::Surface::editor);
    EXPECT_FALSE(session.baseline().has_value());
}

TEST_F(IdeasScreen, ASearchThatFindsNothingSaysSoAndTheCountsStay)
{
    ScheduleStore& store = vaultWith({{"ideas.md", kViewIdeas}});
    IdeasView* view = screen(store);
    // Counts come from the whole store. The same line is expected again below while the search
    // matches nothing.
    EXPECT_EQ(view->headerLine(), QStringLiteral("2 ideas \u00B7 1 this month"));
    EXPECT_EQ(view->sectionLabels(), (QStringList{"Mar 2026", "Mar 2025"}));
    // Typed into the field, whereas the next query is set from code; both have to reach the list.
    // The leading blank is ignored in matching but stays in the sentence.
    QTest::keyClicks(view->searchField(), " Zebra");
    EXPECT_EQ(view->noMatchText(), QStringLiteral("No ideas match \u201C Zebra\u201D."));
    EXPECT_TRUE(view->sectionLabels().isEmpty());
    EXPECT_EQ(view->headerLine(), QStringLiteral("2 ideas \u00B7 1 this month"));
    view->setQuery(" KEEP");
    EXPECT_EQ(view->noMatchText(), QString());
    EXPECT_EQ(view->groups().size(), 1);
    EXPECT_EQ(view->groups().first().ideas.first().id, "cccc0001");
}

TEST_F(IdeasScreen, AnOpenDraftOutlivesTheScreenButTheSearchDoesNot)
{
    ScheduleStore& store = vaultWith({{"ideas.md", kViewIdeas}});
    IdeasView* view = screen(store);
    view->setQuery("quiet");
    // The card is unfolded first, since its Edit button is clicked next.
    view->card("cccc0002")->toggleExpand();
    settle();
    QTest::mouseClick(view->card("cccc0002")->editButton(), Qt::LeftButton);
    settle();
    ASSERT_NE(view->editor(), nullptr);
    // The text lands in front of the stored body, as the cursor stands at the start when the
    // editor opens.
    QTest::keyClicks(view->editor()->bodyField(), "Unless it burns. ");

    // The tab is left and shown again: a new screen on the same session.
    IdeasView* again = screen(store);
    // The query lives in the view and starts empty again, while the open editor and its text come
    // back from the session.
    EXPECT_EQ(again->query(), QString());
    ASSERT_NE(again->editor(), nullptr);
    EXPECT_EQ(again->editor()->bodyField()->toPlainText(), "Unless it burns. No calls after eight.");

    // Back to the feed and into another idea: a fresh editor, nothing of the last one left.
    again->editor()->back();
    settle();
    // The body differs from the stored one, so going back asks before dropping it. The feed
    // returns once the discard button is pressed.
    ASSERT_NE(again->editor()->discardConfirmation(), nullptr);
    QTest::mouseClick(again->editor()->discardConfirmation()->actionButton(), Qt::LeftButton);
    settle();
    ASSERT_TRUE(again->showingFeed());
    EXPECT_FALSE(again->card("cccc0002")->isExpanded()) << "cards come back folded";
    again->open(store.ideas().first());
    settle();
    // A question left over from the last draft would show here, over an idea nobody has changed.
    EXPECT_EQ(again->editor()->discardConfirmation(), nullptr);
    EXPECT_EQ(again->editor()->titleField()->text(), "Sync as a conversation");
}

TEST_F(IdeasScreen, FeedAndEditorCrossOverTheLeavingOneShrinkingTowardsItsLeadingEdge)
{
    ScheduleStore& store = vaultWith({{"ideas.md", kViewIdeas}});
    IdeasView* view = screen(store);
    ASSERT_TRUE(view->showingFeed());
    const QRect whole = view->rect();
    // How far the glide spring has come after 0.1 seconds, from 0 towards 1; stepMotion(0.1) below
    // brings the transition to the same point. The bounds make sure this is truly midway, where
    // opacity and scale differ from both their start and end values.
    const double p = springAt(Motion::glide(), {0, 0}, 1, 0.1).position;
    ASSERT_GT(p, 0.1);
    ASSERT_LT(p, 0.9);

    // Into the editor: the feed's picture stays in place, fading and shrinking to 0.97 about its
    // leading edge, while the editor rises into place from 8 points below.
    view->open(std::nullopt);
    // Checked without settle(), which would run the transition to its end and remove the leaving
    // picture.
    ASSERT_FALSE(view->showingFeed());
    QList<QWidget*> leaving = Transition::fading(view);
    ASSERT_EQ(leaving.size(), 1);
    // What leaves is a picture of the feed, covering the same rectangle, and not the feed widget
    // itself.
    auto* feed = static_cast<TransitionGhost*>(leaving.first());
    EXPECT_EQ(feed->geometry(), whole);
    EXPECT_TRUE(Transition::entering(view->editor()));
    stepMotion(0.1);
    // Opacity falls by the spring's full progress and scale by 0.03 of it: at p = 0.5 they would
    // be 0.5 and 0.985.
    EXPECT_NEAR(feed->opacity(), 1 - p, 1e-9);
    EXPECT_NEAR(feed->scale(), 1 - 0.03 * p, 1e-9);
    // The picture's leading edge stays put while its trailing edge draws in.
    const QImage picture = RenderHarness::render(feed, 1);
    // The column just past the drawn part has to be transparent in each row. At width 980 and
    // scale 0.985 the picture ends at 965.3, rounded up to 966, so column 967 is read. With p
    // above 0.1 the scale is below 0.997, which keeps that column at 979 or less and so inside the
    // picture.
    const int drawnTo = int(std::ceil(whole.width() * feed->scale()));
    for (int y = 0; y < picture.height(); ++y)
        ASSERT_EQ(picture.pixelColor(drawnTo + 1, y).alpha(), 0) << y;
    settle();
    EXPECT_TRUE(Transition::fading(view).isEmpty());
    EXPECT_FALSE(Transition::entering(view->editor()));

    // And back: the editor leaves the same way and the feed rises in.
    view->editor()->back();
    ASSERT_TRUE(view->showingFeed());
    leaving = Transition::fading(view);
    ASSERT_EQ(leaving.size(), 1);
    // The way back uses the same spring and the same step, so p holds here too.
    stepMotion(0.1);
    EXPECT_NEAR(static_cast<TransitionGhost*>(leaving.first())->scale(), 1 - 0.03 * p, 1e-9);
    settle();
    EXPECT_TRUE(Transition::fading(view).isEmpty());

    // Reduced motion: the surfaces change at once.
    ViewEnvironment::at(page())->setReduceMotion(true);
    // Set on the page's environment, where the view finds it. No clock step follows: the surfaces
    // must already have changed when open() returns.
    view->open(std::nullopt);
    EXPECT_TRUE(Transition::fading(view).isEmpty());
    EXPECT_FALSE(Transition::entering(view->editor()));
}

// The whole road of an idea through the real store: captured, edited, pinned, made a task and
// deleted, each step landing in the vault's files.
TEST_F(IdeasScreen, CaptureEditPinMakeATaskDelete)
{
    ScheduleStore& store = vaultWith({{"ideas.md", "# Ideas\n"}});
    IdeasView* view = screen(store);

    QTest::mouseClick(view->newIdeaButton(), Qt::LeftButton);
    settle();
    IdeaEditorView* editor = view->editor();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor->titleField(), "Postcards from the log");
    QTest::keyClicks(editor->bodyField(), "A monthly picture");
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    settle();
    ASSERT_TRUE(view->showingFeed());
    ASSERT_EQ(store.ideas().size(), 1);
    // The store gives the id on capture, so the test reads it and then uses it to find the card
    // after each change and to look the idea up in the file.
    const QString id = store.ideas().first().id;
    EXPECT_TRUE(get("ideas.md").contains("## Postcards from the log\nA monthly picture"));

    IdeaPreviewCard* card = view->card(id);
    ASSERT_NE(card, nullptr);
    // A point near the corner, because mouseClick aims at the widget's centre by default. Clicking
    // the card itself unfolds it.
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(6, 6));
    settle();
    QTest::mouseClick(card->editButton(), Qt::LeftButton);
    settle();
    editor = view->editor();
    ASSERT_NE(editor, nullptr);
    // With the old title selected, typing replaces it instead of adding to it.
    editor->titleField()->selectAll();
    QTest::keyClicks(editor->titleField(), "Postcards of the month");
    // Return in the title field saves and goes back to the feed, as the Save button did above.
    QTest::keyClick(editor->titleField(), Qt::Key_Return);
    settle();
    ASSERT_TRUE(view->showingFeed());
    EXPECT_TRUE(get("ideas.md").contains("## Postcards of the month\nA monthly picture"));

    view->card(id)->action("Pin")->trigger();
    settle();
    EXPECT_TRUE(get("ideas.md").contains("pinned: true"));
    // Pinning takes the idea out of its month, and with no other idea in the store the month's
    // section goes too.
    EXPECT_EQ(view->sectionLabels(), QStringList{"Pinned"});

    view->card(id)->action("Make a task")->trigger();
    settle();
    // The title becomes the task's line and the body follows beneath it, indented by two blanks.
    EXPECT_TRUE(get("todos.md").contains("- [ ] Postcards of the month\n  A monthly picture"));
    // The card says so, and still does once the store has read its own write back.
    QTest::qWait(600);
    settle();
    // The card is looked up again, so the line has to survive even if the read made new cards.
    // settle() alone spends about 80 ms of real time, four rounds of 20, hence the longer wait
    // before it.
    EXPECT_EQ(view->card(id)->noticeLine(), "Task made \u2014 it's on your list, and the idea stays here.");
    EXPECT_TRUE(get("ideas.md").contains(id.toUtf8()));

    view->card(id)->action("Delete")->trigger();
    settle();
    // The Delete action only asks; the idea leaves the file once the confirmation's button is
    // pressed.
    QTest::mouseClick(view->card(id)->deleteConfirmation()->actionButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(get("ideas.md").contains(id.toUtf8()));
    EXPECT_TRUE(view->emptyStateShown());
    // The task is separate from the idea it came from and stays when that idea is deleted.
    EXPECT_TRUE(get("todos.md").contains("- [ ] Postcards of the month"));
}

// Another program edits the open idea: the field the person left alone takes its text, the
// field they changed keeps theirs, and Save writes both.
TEST_F(IdeasScreen, AnOutsideEditOfTheOpenIdeaIsAbsorbed)
{
    ScheduleStore& store = vaultWith({{"ideas.md", kViewIdeas}});
    IdeasView* view = screen(store);
    view->open(store.ideas().first());
    settle();
    IdeaEditorView* editor = view->editor();
    // The title is changed before the file is, so the draft already differs from its baseline in
    // one field when the outside edit arrives.
    editor->titleField()->selectAll();
    QTest::keyClicks(editor->titleField(), "Sync as a dialogue");

    QString text = QString::fromUtf8(get("ideas.md"));
    // Has to repeat the body in kViewIdeas letter for letter. If it matched nothing, the file
    // would keep its text and the wait below would run out.
    text.replace("Every device says what it has; the bookkeeping is the server's.", "An agent rewrote this body.");
    put("ideas.md", text.toUtf8());
    // The store must have read the file before the editor can follow it; settle() then lets the
    // change reach the fields.
    ASSERT_TRUE(waitFor([&] { return store.ideas().first().body == "An agent rewrote this body."; }));
    settle();
    EXPECT_EQ(editor->bodyField()->toPlainText(), "An agent rewrote this body.");
    EXPECT_EQ(editor->titleField()->text(), "Sync as a dialogue");

    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    settle();
    ASSERT_TRUE(view->showingFeed());
    EXPECT_TRUE(get("ideas.md").contains("## Sync as a dialogue\nAn agent rewrote this body."));
}

TEST_F(IdeasScreen, TheStoresNoticeShowsAboveTheFeed)
{
    ScheduleStore& store = vaultWith({{"ideas.md", kViewIdeas}});
    IdeasView* view = screen(store);
    EXPECT_FALSE(view->notice()->isVisible());
    QFile::remove(vault("ideas.md"));
    // A folder now stands under the file's name, so the write that pinning causes can't succeed
    // and the store has something to report.
    ASSERT_TRUE(QDir().mkpath(vault("ideas.md")));
    view->card("cccc0001")->action("Pin")->trigger();
    settle();
    EXPECT_TRUE(view->notice()->isVisible());
    EXPECT_EQ(view->notice()->shownText(), store.vaultNotice().value_or(QString()));
    // Guards the comparison above, which two empty texts would also pass.
    EXPECT_TRUE(view->notice()->shownText().startsWith("ideas.md"));
}

// An older vault being moved in shows on the feed while the move runs, then the move's outcome
// with the way to the files it set aside, as on Today and in the panel.
TEST_F(IdeasScreen, TheVaultMoveShowsOnTheFeedWhileItRunsAndWhenItEnds)
{
    // The files are written by hand and the store made without vaultWith(), which would start it
    // at once. Here the screen has to be up before seedIfNeeded() begins the move.
    put("todos.md", "# Todos\n\n- [ ] Mine | effort: 10m\n");
    put("ideas.md", kViewIdeas.toUtf8());
    HeldVaultMove move(home(), vaultDir(), m_clock.now());
    ScheduleStore& store = makeStore();
    IdeasView* view = screen(store);
    store.seedIfNeeded();
    ASSERT_TRUE(waitFor([&] { return store.vaultSettling(); }));
    settle();
    // Finds the button by its accessible name, ignoring case. A hidden one doesn't count, so it
    // may exist before it is offered.
    const auto revealShown = [&] {
        for (QAbstractButton* b : view->findChildren<QAbstractButton*>()) {
            if (b->accessibleName().compare("Show in File Manager", Qt::CaseInsensitive) == 0 && b->isVisible())
                return true;
        }
        return false;
    };
    EXPECT_TRUE(view->notice()->isVisible());
    EXPECT_EQ(view->notice()->shownText(), QString("Bringing your files across from the cloud folder\u2026"));
    // While files are still on their way there is no outcome yet, so the button is not offered.
    EXPECT_FALSE(revealShown());

    // Up to here the move was held, which gave the checks above a steady state to look at.
    move.release();
    ASSERT_TRUE(waitFor([&] { return store.seeded(); }, 20000));
    settle();
    // An assertion, because the lines below read through the notice.
    ASSERT_TRUE(store.migrationNotice());
    EXPECT_EQ(store.migrationNotice()->stash, vault(".before-migration"));
    EXPECT_TRUE(view->notice()->isVisible());
    EXPECT_EQ(view->notice()->shownText(), VaultNoticeView::sentence(store.migrationNotice()->message));
    EXPECT_TRUE(view->notice()->shownText().startsWith("Brought 2 files across"));
    EXPECT_TRUE(revealShown());
    // The feed has no list yet: the notice keeps to its own height all the same.
    EXPECT_EQ(view->notice()->height(), view->notice()->heightForWidth(view->notice()->width()));
}

// Idea text is outside text: markup in it is shown as written, never read.
TEST_F(IdeasScreen, MarkupInIdeasIsShownAsWritten)
{
    ScheduleStore& store = vaultWith({{"ideas.md", "# Ideas\n\n<!-- id: dddd0001 created: 2026-03-09T08:00 -->\n"
                                                   "## <b>Bold</b> & <img src=x>\n<a href=\"file:///etc\">link</a>\n"}});
    IdeasView* view = screen(store);
    IdeaPreviewCard* card = view->card("dddd0001");
    ASSERT_NE(card, nullptr);
    // Unfolded so that the labels of the open card are among those checked.
    card->toggleExpand();
    settle();
    EXPECT_EQ(card->shownTitle(), "<b>Bold</b> & <img src=x>");
    // QLabel's default format guesses, and reads text that looks like markup as rich text. So the
    // labels on the page are checked for plain text, whether or not they hold idea text.
    for (const QLabel* label : page()->findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    view->open(store.ideas().first());
    settle();
    // Checked again because the editor brings labels of its own.
    for (const QLabel* label : page()->findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    // Had the field read the body as HTML, its plain text would be just "link".
    EXPECT_EQ(view->editor()->bodyField()->toPlainText(), "<a href=\"file:///etc\">link</a>");
}
