/*
 * Checks the panel for one logged day: its header totals, the order of its rows, the notes under
 * each entry, and the motion of folding. Days are parsed from log text, and the panel is hosted on
 * a fixture page once the store has been started. Motion cases advance time in steps and compare
 * heights and opacities with the spring worked out separately; the others settle the page and look
 * at the end state.
 */
#include "ui/ideas/ScreenFixture.h"
#include "support/MotionSteps.h"

#include "ui/controls/Buttons.h"
#include "ui/design/FoldBox.h"
#include "ui/design/Motion.h"
#include "ui/design/PresenceEffect.h"
#include "ui/design/Transition.h"
#include "ui/kit/Animator.h"
#include "ui/log/DayPanel.h"
#include "ui/log/LogPieces.h"
#include "ui/task/StepLine.h"
#include "ui/task/WrappedText.h"

#include <QLabel>

using namespace corvantis;
using namespace corvantis::test;

namespace {

// The text must hold at least one day heading, since the first parsed day is taken without a
// check.
DoneDay panelDay(const QString& text)
{
    return DoneLogParser::parse(text).first();
}

// Steps the frozen motion clock and lets every animation and layout stand where they are then.
double glideAt(double seconds, bool opening)
{
    // Both directions start at rest, opening from 0 to 1 and closing from 1 to 0, so the result is
    // the unfolded share expected at that moment.
    return springAt(Motion::glide(), {opening ? 0.0 : 1.0, 0}, opening ? 1 : 0, seconds).position;
}

} // namespace

class DayPanelScreen : public ScreenFixture {
protected:
    // Needs the store started first, as it is dereferenced here. The page is 720 wide, which fixes
    // how text wraps and so the heights measured.
    DayPanel* show(const DoneDay& day, int capacity = 240, bool today = false, bool open = true)
    {
        auto* panel = new DayPanel(*m_store, day, capacity, today, open, {});
        host(panel, {720, 900});
        return panel;
    }
};

TEST_F(DayPanelScreen, TheHeaderWeighsTheDayAgainstCapacity)
{
    startedStore();
    struct Case {
        QString text;
        int capacity;
        QString burned;
        QString count;
        double progress;
    };
    // Progress is minutes over capacity. In the second case 30 + 90 minutes plus 15 for the entry
    // without an effort make 135, and 135 / 240 = 0.5625. It is not capped: 300 / 240 gives 1.25.
    // A capacity of 0 counts as 1, so an hour gives 60. Calls add neither to the count nor to the
    // time.
    const std::vector<Case> cases{
        {"## 2025-03-07\n", 240, "0M", "0", 0},
        {"## 2025-03-07\n- [x] a | effort: 30m\n- [x] b | effort: 1h 30m\n- [x] c\n", 240, "2H 15M", "3", 0.5625},
        {"## 2025-03-07\n- [x] a | effort: 5h\n", 240, "5H", "1", 1.25},
        {"## 2025-03-07\n- [x] a | effort: 1h\n", 0, "1H", "1", 60},
        {"## 2025-03-07\n- [x] a | effort: 1h\n- [x] b | effort: 1h\n"
         "> call 10:00 A | by: claude | kind: other | outcome: done\n"
         "> call 11:00 B | by: codex | kind: other | outcome: done\n",
         240, "2H", "2", 0.5},
    };
    for (const Case& c : cases) {
        DayPanel* panel = show(panelDay(c.text), c.capacity, false, false);
        EXPECT_EQ(panel->label(), "FRI 7 MAR");
        EXPECT_EQ(panel->burnedText(), c.burned) << c.text.toStdString();
        EXPECT_EQ(panel->countText(), c.count) << c.text.toStdString();
        EXPECT_DOUBLE_EQ(panel->stripProgress(), c.progress) << c.text.toStdString();
    }
}

TEST_F(DayPanelScreen, UnfoldedItListsEntriesAndCallsInTimeOrderThenTheClosedLine)
{
    startedStore();
    // The call is written after both entries but timed between them, so the expected order shows
    // sorting by time and not by place in the text.
    DayPanel* panel = show(panelDay("## 2025-03-07\n"
                                    "- [x] Morning | at: 09:00\n"
                                    "- [x] Noon | at: 12:00\n"
                                    "> call 10:30 Approve the key | by: claude | kind: other | answered: phone | waited: 1m 30s | outcome: done\n"
                                    "> closed 18:00\n"),
                           240, false, false);
    // A folded day reports no rows at all, not hidden ones.
    EXPECT_TRUE(panel->rowIds().isEmpty());
    QTest::mouseClick(panel->header(), Qt::LeftButton);
    settle();
    ASSERT_TRUE(panel->isOpen());
    const QStringList ids = panel->rowIds();
    ASSERT_EQ(ids.size(), 3);
    EXPECT_TRUE(ids[0].startsWith("entry:"));
    // The number in a call's id is not its place in the list: this row is second, yet its id ends
    // in 0.
    EXPECT_EQ(ids[1], "call:0");
    EXPECT_TRUE(ids[2].startsWith("entry:"));
    QStringList texts;
    for (const auto* t : panel->rowWidget("call:0")->findChildren<SpanText*>())
        texts << t->fullText();
    EXPECT_EQ(texts, QStringList{QStringLiteral("Claude called you \u00B7 Approve the key \u00B7 answered on your phone after 1m 30s")});
    // The closing time is not among the three row ids, so it is looked for as a visible label.
    bool closedShown = false;
    for (const QLabel* l : panel->findChildren<QLabel*>())
        closedShown = closedShown || (l->isVisible() && l->text() == "Closed 18:00");
    EXPECT_TRUE(closedShown);
}

TEST_F(DayPanelScreen, NotesFoldPerEntryEvenForTwinEntries)
{
    startedStore();
    // The first two entries share title and time, so a key made from those alone would open both
    // sets of notes together.
    const DoneDay day = panelDay("## 2025-03-07\n"
                                 "- [x] Standup | at: 09:00\n  * [x] Draft\n"
                                 "- [x] Standup | at: 09:00\n  first plain note that is long\n  * [ ]\n"
                                 "- [x] Quiet | at: 10:00\n");
    DayPanel* panel = show(day);
    const QString first = day.entries[0].logKey();
    const QString second = day.entries[1].logKey();
    ASSERT_NE(first, second);
    EXPECT_EQ(panel->notesButton(day.entries[2].logKey()), nullptr) << "no notes, no button";

    // Folded: the first note previews; a done step shows as a step.
    PlainButton* one = panel->notesButton(first);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->toolTip(), "Show the notes logged with this task");
    EXPECT_EQ(one->accessibleDescription(), "1 note, hidden");
    auto* preview = one->findChild<StepLine*>();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isDone());
    EXPECT_EQ(preview->text(), "Draft");
    EXPECT_EQ(preview->textView()->maxLines(), 1) << "folded, the preview keeps to one line";
    EXPECT_FALSE(preview->textView()->isSelectable()) << "the preview is part of the button";

    QTest::mouseClick(one, Qt::LeftButton);
    settle();
    EXPECT_TRUE(panel->openNotes().contains(first));
    EXPECT_FALSE(panel->openNotes().contains(second));
    EXPECT_EQ(panel->notesButton(first)->accessibleDescription(), "1 note, shown");
    EXPECT_EQ(panel->notesButton(first)->findChild<StepLine*>(), nullptr) << "the preview gives way to the notes";
    auto* unfolded = panel->notesFold(first)->findChild<StepLine*>();
    ASSERT_NE(unfolded, nullptr);
    // Zero lifts the limit on lines, so an unfolded note wraps in full where the preview kept to
    // one line.
    EXPECT_EQ(unfolded->textView()->maxLines(), 0);
    EXPECT_TRUE(unfolded->textView()->isSelectable()) << "the notes can be selected as text, steps included";
    unfolded->textView()->select(0, 3);
    EXPECT_EQ(unfolded->textView()->selectedText(), "Dra");

    // "* [ ]" with nothing after the box is a plain line, not a step.
    panel->toggleNotes(second);
    settle();
    // The button's parent holds the head and the fold, so the search would also catch a step left
    // behind in either.
    QWidget* row = panel->notesButton(second)->parentWidget();
    EXPECT_EQ(row->findChildren<StepLine*>().size(), 0);
    QStringList plain;
    for (const BodyText* t : row->findChildren<BodyText*>())
        plain << t->fullText();
    EXPECT_EQ(plain, (QStringList{"first plain note that is long", "* [ ]"}));
}

TEST_F(DayPanelScreen, TheDayAndItsNotesFoldAndUnfoldOnTheGlideSpring)
{
    startedStore();
    const DoneDay day = panelDay("## 2025-03-07\n"
                                 "- [x] Standup | at: 09:00\n  * [x] Draft\n  second note\n"
                                 "- [x] Review | at: 10:00\n");
    const QString key = day.entries[0].logKey();
    DayPanel* panel = show(day, 240, false, false);
    // The panel stands alone on the page, so its own measure is what a list would give it.
    const auto measure = [panel] { return panel->heightForWidth(panel->width()); };
    // Taken before anything opens: the header's share of the height, to which the body's is added
    // later.
    const int folded = measure();
    EXPECT_EQ(panel->body()->height(), 0);

    // Unfolding: the rows come in growing from the header down and fading in.
    QTest::mouseClick(panel->header(), Qt::LeftButton);
    ASSERT_TRUE(panel->isOpen());
    ASSERT_NE(panel->body()->content(), nullptr);
    stepMotion(0.1);
    // The content already has its full height while the box around it is still growing, so the
    // final height can be read in mid-motion.
    const int full = panel->body()->content()->height();
    ASSERT_GT(full, 60);
    // Used again for the notes and the fading head below: they run on the same spring and are also
    // looked at 0.1 seconds after their click.
    const double opening = glideAt(0.1, true);
    EXPECT_EQ(panel->body()->height(), int(std::lround(full * opening)));
    // The panel's measure must grow in step with the body, or the items below it in a list would
    // overlap it or leave a gap.
    EXPECT_EQ(measure(), folded + panel->body()->height());
    auto* fade = qobject_cast<PresenceEffect*>(panel->body()->content()->graphicsEffect());
    ASSERT_NE(fade, nullptr);
    EXPECT_NEAR(fade->opacity(), opening, 1e-9);
    stepMotion(3);
    EXPECT_EQ(panel->body()->height(), full);
    // Once at rest the fade effect is taken off, not left in place at full opacity.
    EXPECT_EQ(panel->body()->content()->graphicsEffect(), nullptr);

    // An entry's notes unfold under its head while the head fades across to its open look.
    FoldBox* notes = panel->notesFold(key);
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->height(), 0);
    PlainButton* head = panel->notesButton(key);
    QTest::mouseClick(head, Qt::LeftButton);
    stepMotion(0.1);
    EXPECT_NEAR(notes->unfolded(), opening, 1e-9);
    const QList<QWidget*> ghosts = Transition::fading(head->parentWidget());
    ASSERT_EQ(ghosts.size(), 1);
    EXPECT_EQ(ghosts.first()->geometry().topLeft(), head->geometry().topLeft());
    // The ghost is the head's old look on its way out, so its opacity falls by as much as the
    // notes have unfolded.
    EXPECT_NEAR(static_cast<TransitionGhost*>(ghosts.first())->opacity(), 1 - opening, 1e-9);
    stepMotion(3);
    EXPECT_DOUBLE_EQ(notes->unfolded(), 1);
    EXPECT_GT(notes->height(), 30);
    EXPECT_TRUE(Transition::fading(head->parentWidget()).isEmpty());

    // Folding the notes runs the same spring back.
    QTest::mouseClick(panel->notesButton(key), Qt::LeftButton);
    stepMotion(0.1);
    EXPECT_NEAR(notes->unfolded(), glideAt(0.1, false), 1e-9);
    stepMotion(3);
    EXPECT_EQ(notes->height(), 0);

    // Folding the day: the rows fold away, then go.
    QTest::mouseClick(panel->header(), Qt::LeftButton);
    // The rows stop being reported at the click, although their widgets stay until the fold ends;
    // the list follows the open state, not the picture.
    EXPECT_TRUE(panel->rowIds().isEmpty());
    stepMotion(0.1);
    // The earlier full height still holds because the notes were folded again first; left open,
    // they would have made the content taller.
    EXPECT_EQ(panel->body()->height(), int(std::lround(full * glideAt(0.1, false))));
    stepMotion(3);
    // At the end of the fold the content is dropped, which brings the panel back to the height
    // measured at the start.
    EXPECT_EQ(panel->body()->content(), nullptr);
    EXPECT_EQ(measure(), folded);
}

TEST_F(DayPanelScreen, UnderReducedMotionTheDayAndItsNotesOpenAtOnce)
{
    startedStore();
    const DoneDay day = panelDay("## 2025-03-07\n- [x] Standup | at: 09:00\n  a note\n");
    DayPanel* panel = show(day, 240, false, false);
    // Set on the page, above the panel, and before the first click, so the panel picks it up by
    // inheritance.
    ViewEnvironment::at(page())->setReduceMotion(true);
    QTest::mouseClick(panel->header(), Qt::LeftButton);
    // No time passes in this step, so the end state must be reached without running the spring.
    stepMotion(0);
    EXPECT_DOUBLE_EQ(panel->body()->unfolded(), 1);
    EXPECT_EQ(panel->body()->content()->graphicsEffect(), nullptr);
    const QString key = day.entries[0].logKey();
    QTest::mouseClick(panel->notesButton(key), Qt::LeftButton);
    stepMotion(0);
    EXPECT_DOUBLE_EQ(panel->notesFold(key)->unfolded(), 1);
    // No ghost may be left over the head either: the change of look is immediate too.
    EXPECT_TRUE(Transition::fading(panel->notesButton(key)->parentWidget()).isEmpty());
}
