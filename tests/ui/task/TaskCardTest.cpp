#include "ui/task/CardHost.h"
#include "support/MotionSteps.h"
#include "support/PlainTextProbe.h"
#include "ui/task/UiStoreFixture.h"

#include "platform/DesktopOpen.h"
#include "platform/desktop/DesktopAttachmentOpener.h"
#include "store/AttachmentService.h"
#include "ui/controls/OpenForPerson.h"
#include "ui/kit/Animator.h"
#include "ui/kit/DebugLaunch.h"
#include "ui/kit/ViewEnvironment.h"
#include "ui/kit/WaitClock.h"
#include "ui/task/CardParts.h"
#include "ui/design/FoldBox.h"
#include "ui/design/FadePresence.h"
#include "ui/task/SheetHost.h"
#include "ui/task/StepLine.h"
#include "ui/task/TaskEditorSheet.h"

#include <QApplication>
#include <QClipboard>
#include <QEnterEvent>
#include <QMenu>
#include <QMimeData>
#include <QTest>

using namespace corvantis;
using namespace corvantis::test;

namespace {

class TaskCardTest : public UiStoreFixture {
protected:
    void TearDown() override
    {
        DebugLaunch::overrideArguments(std::nullopt);
        UiStoreFixture::TearDown();
    }
    QStringList doneToday() const
    {
        QStringList entries;
        bool inToday = false;
        for (const QString& line : QString::fromUtf8(get("done.md")).split(u'\n')) {
            if (line.startsWith(QStringLiteral("## ")))
                inToday = line == QStringLiteral("## 2026-03-10");
            else if (inToday && line.startsWith(QStringLiteral("- [x] ")))
                entries << line;
        }
        return entries;
    }
    TaskServices services(TaskHandoff* handoff = nullptr) { return {handoff, home()}; }
};

// A co-worker service that answers when the test says so.
class FakeHandoff : public TaskHandoff {
public:
    QList<HandoffPeer> peers() const override { return list; }
    void send(const TodoItem& task, const HandoffPeer& peer, std::function<void(bool)> done) override
    {
        sent << task.title + u'>' + peer.title();
        pending << std::move(done);
    }
    QList<HandoffPeer> list{{"p1", QStringLiteral("Sam")}, {"p2", QStringLiteral("  ")}};
    QStringList sent;
    QList<std::function<void(bool)>> pending;
};

// Records what would be handed to the desktop.
class RecordingOpener : public AttachmentOpener {
public:
    bool open(const QString& path, std::function<void()>) override
    {
        opened << path;
        return true;
    }
    void reveal(const QString& path, std::function<void()>) override { revealed << path; }
    QStringList opened;
    QStringList revealed;
};

QStringList menuTexts(QMenu* menu)
{
    QStringList out;
    for (QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("---") : a->text());
    return out;
}

} // namespace

// The tick fills, the card fades and the task is completed once: a second press, and a third
// call of the sequence, change nothing more.
TEST_F(TaskCardTest, ClearSequenceCompletesOnceAlsoOnADoublePress)
{
    put("todos.md", "- [ ] Email Bob | effort: 15m\n- [ ] Other\n");
    put("done.md", "## 2026-03-10\n");
    ScheduleStore& s = startedStore();
    CardHost host(s, "Email Bob", services());
    TaskCardView* card = host.card();
    QTest::mouseClick(card->tickButton(), Qt::LeftButton);
    EXPECT_TRUE(card->isClearing());
    EXPECT_FALSE(card->tickButton()->isEnabled());
    EXPECT_FALSE(card->titleButton()->isEnabled());
    QTest::mouseClick(card->tickButton(), Qt::LeftButton);
    card->clear();
    EXPECT_EQ(todoLines().first(), "- [ ] Email Bob | effort: 15m"); // nothing before 0.3 s
    ASSERT_TRUE(waitUntil([&] { return todoLines().first().startsWith("- [x] Email Bob"); }, 3000));
    pump(600);
    EXPECT_EQ(doneToday().size(), 1);
    EXPECT_TRUE(doneToday().value(0).startsWith("- [x] Email Bob")) << doneToday().join('|').toStdString();
    EXPECT_EQ(todoLines().value(1), "- [ ] Other");
}

// Ticking a completed task reopens it at once, without the sequence.
TEST_F(TaskCardTest, TickOfACompletedTaskReopensItAtOnce)
{
    put("todos.md", "- [ ] Email Bob | effort: 15m\n");
    ScheduleStore& s = startedStore();
    ASSERT_TRUE(s.completeTask(*planned(s, "Email Bob")));
    ASSERT_TRUE(planned(s, "Email Bob")->isCompleted);
    CardHost host(s, "Email Bob", services());
    EXPECT_EQ(host.card()->tickButton()->accessibleName(), "Mark as not done");
    EXPECT_NEAR(host.card()->shownOpacity(), 0.62, 1e-9);
    QTest::mouseClick(host.card()->tickButton(), Qt::LeftButton);
    EXPECT_FALSE(host.card()->isClearing());
    EXPECT_TRUE(todoLines().first().startsWith("- [ ] Email Bob"));
}

// The timer control starts the timer and pauses it into the spent minutes; an agent's ran:
// token stays as it was.
TEST_F(TaskCardTest, TimerStartsAndPauses)
{
    DebugLaunch::overrideArguments(QStringList{"corvantis", "-cv-card-hover"});
    put("todos.md", "- [ ] Draft the post | effort: 1h | ran: 10m\n");
    ScheduleStore& s = startedStore();
    CardHost host(s, "Draft the post", services());
    TaskCardView* card = host.card();
    ASSERT_TRUE(card->timerControl()->isVisible());
    EXPECT_EQ(card->timerControl()->accessibleName(), "Start timer");
    QTest::mouseClick(card->timerControl(), Qt::LeftButton);
    EXPECT_EQ(todoLines().first(), "- [ ] Draft the post | effort: 1h | ran: 10m | timer: 2026-03-10 09:30");
    EXPECT_TRUE(card->item().isTiming());
    EXPECT_EQ(card->timerControl()->accessibleName(), "Pause timer");

    m_clock.advanceSecs(25 * 60);
    QTest::mouseClick(card->timerControl(), Qt::LeftButton);
    EXPECT_EQ(todoLines().first(), "- [ ] Draft the post | effort: 1h | ran: 10m | spent: 25m");
    EXPECT_FALSE(card->item().isTiming());
    EXPECT_EQ(card->item().spentMinutes(), 25);
}

// The hover controls show only while the pointer (or the keyboard) is on the card and no clear
// sequence runs; their room is kept either way. Hover fades them in; a clear takes them at once.
TEST_F(TaskCardTest, HoverControlsHideWhileClearing)
{
    put("todos.md", "- [ ] Email Bob | effort: 15m\n");
    ScheduleStore& s = startedStore();
    CardHost host(s, "Email Bob", services());
    TaskCardView* card = host.card();
    EXPECT_FALSE(card->isHovering());
    EXPECT_FALSE(card->copyControl()->isVisible());
    const int width = card->hoverControls()->sizeHint().width();
    MotionClock::freeze(0);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(card, &enter);
    EXPECT_TRUE(card->copyControl()->isVisible());
    EXPECT_TRUE(card->timerControl()->isVisible());
    // They fade in on the crisp spring.
    motionAt(0.05);
    EXPECT_GT(FadePresence::of(card->copyControl())->progress(), 0.05);
    EXPECT_LT(FadePresence::of(card->copyControl())->progress(), 0.95);
    motionAt(1);
    EXPECT_EQ(FadePresence::of(card->copyControl())->progress(), 1.0);
    card->clear();
    EXPECT_FALSE(card->copyControl()->isVisible());
    EXPECT_FALSE(card->editControl()->isVisible());
    EXPECT_EQ(card->hoverControls()->sizeHint().width(), width);
}

// The title of a task without notes opens the editor; with notes it expands the card, and its
// steps tick through the store.
TEST_F(TaskCardTest, TitleExpandsOrEditsAndStepsTick)
{
    put("todos.md", "- [ ] Bare\n- [ ] Steps\n  * [ ] first\n  plain line\n  * [x] second\n");
    ScheduleStore& s = startedStore();
    {
        CardHost host(s, "Bare", services());
        QTest::mouseClick(host.card()->titleButton(), Qt::LeftButton);
        EXPECT_FALSE(host.card()->isExpanded());
        ASSERT_NE(host.card()->editor(), nullptr);
        EXPECT_NE(SheetHost::of(host.card()->editor()), nullptr);
        host.card()->editor()->cancel();
    }
    CardHost host(s, "Steps", services());
    TaskCardView* card = host.card();
    MotionClock::freeze(0);
    QTest::mouseClick(card->titleButton(), Qt::LeftButton);
    ASSERT_TRUE(card->isExpanded());
    // The detail has unfolded before a step is pressed.
    motionAt(2);
    pump(20);
    EXPECT_EQ(card->editor(), nullptr);
    ASSERT_EQ(card->stepButtons().size(), 2);
    EXPECT_EQ(card->stepButtons()[0]->accessibleName(), "first");
    EXPECT_EQ(card->stepButtons()[1]->spokenValue(), "done");
    QTest::mouseClick(card->stepButtons()[0], Qt::LeftButton);
    EXPECT_EQ(todoLines().value(2), "  * [x] first");
    EXPECT_EQ(todoLines().value(3), "  plain line");
    // The card stays open on the plan's next copy; the rebuilt row reads the new state.
    EXPECT_TRUE(card->isExpanded());
    ASSERT_EQ(card->stepButtons().size(), 2);
    EXPECT_EQ(card->stepButtons()[0]->spokenValue(), "done");

    // Losing the last note folds the card.
    TodoItem bare = card->item();
    bare.notes.clear();
    card->setItem(bare);
    EXPECT_FALSE(card->isExpanded());
}

// The detail area unfolds below the card's main row on the glide spring, fading in as it comes,
// and folds away fading out, read off a pinned clock; losing its last note folds it the same way.
// Under reduced motion it opens and shuts at once.
TEST_F(TaskCardTest, DetailUnfoldsAndFoldsOnTheGlideSpring)
{
    put("todos.md", "- [ ] Steps\n  * [ ] first\n  plain line\n  * [x] second\n  one more line\n");
    ScheduleStore& s = startedStore();
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "motion");
        CardHost host(s, "Steps", services());
        ViewEnvironment::install(host.window())->setReduceMotion(reduced);
        pump(20);
        TaskCardView* card = host.card();
        MotionClock::freeze(0);
        QTest::mouseClick(card->titleButton(), Qt::LeftButton);
        ASSERT_NE(card->detailArea(), nullptr);
        motionAt(0);
        motionAt(0.08);
        const double early = card->detailArea()->shownHeight();
        const QWidget* detail = card->detailArea()->content()->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_NE(detail, nullptr);
        const double fade = FadePresence::of(detail)->progress();
        motionAt(1.5);
        const double full = card->detailArea()->shownHeight();
        ASSERT_GT(full, 40);
        if (reduced) {
            EXPECT_EQ(early, full);
            EXPECT_EQ(fade, 1.0);
        } else {
            EXPECT_GT(early, 0.1 * full);
            EXPECT_LT(early, 0.95 * full);
            EXPECT_GT(fade, 0.05);
            EXPECT_LT(fade, 0.95);
        }

        // Its last note gone, the card folds its detail away.
        TodoItem bare = card->item();
        bare.notes.clear();
        card->setItem(bare);
        EXPECT_FALSE(card->isExpanded());
        motionAt(1.58);
        if (reduced) {
            EXPECT_FALSE(card->detailArea()->isVisible());
        } else {
            EXPECT_TRUE(card->detailArea()->isVisible());
            EXPECT_GT(card->detailArea()->shownHeight(), 0.05 * full);
            EXPECT_LT(card->detailArea()->shownHeight(), 0.9 * full);
        }
        motionAt(3);
        EXPECT_FALSE(card->detailArea()->isVisible());
    }
}

// The clear sequence keeps time on the motion clock: stepped on a frozen clock, the tick box
// fills on the arm spring from the tick, the card starts fading (and shrinking) at 0.22 s, the
// task is completed at 0.3 s and the card rests again from 0.7 s. Under reduced motion the fill
// and the fade are cuts at the same moments.
TEST_F(TaskCardTest, ClearSequenceKeepsTimeOnTheMotionClock)
{
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "motion");
        put("todos.md", "- [ ] Email Bob | effort: 15m\n- [ ] Other | effort: 15m\n");
        put("done.md", "## 2026-03-10\n");
        ScheduleStore& s = startedStore();
        CardHost host(s, "Email Bob", services());
        ViewEnvironment::install(host.window())->setReduceMotion(reduced);
        TaskCardView* card = host.card();
        const auto* tick = static_cast<const TickButton*>(card->tickButton());
        pump(20);
        MotionClock::freeze(0);
        const auto at = [](double seconds) {
            MotionClock::freeze(seconds);
            Animator::tickAll();
        };
        card->clear();
        at(0.05);
        if (reduced) {
            EXPECT_EQ(tick->fill(), 1);
        } else {
            EXPECT_GT(tick->fill(), 0.05);
            EXPECT_LT(tick->fill(), 0.95);
        }
        EXPECT_TRUE(card->isClearing());
        at(0.21);
        EXPECT_FALSE(card->isVanished());
        EXPECT_EQ(card->shownOpacity(), 1);
        // The fade starts with the first frame at or after its moment, as any step does.
        at(0.22);
        at(0.25);
        EXPECT_TRUE(card->isVanished());
        if (reduced) {
            EXPECT_EQ(card->shownOpacity(), 0);
        } else {
            EXPECT_GT(card->shownOpacity(), 0.05);
            EXPECT_LT(card->shownOpacity(), 0.95);
        }
        at(0.29);
        EXPECT_EQ(todoLines().first(), "- [ ] Email Bob | effort: 15m");
        at(0.31);
        ASSERT_TRUE(waitUntil([&] { return todoLines().first().startsWith("- [x] Email Bob"); }, 3000));
        at(0.69);
        EXPECT_TRUE(card->isClearing());
        EXPECT_EQ(card->shownOpacity(), 0) << "faded out before the card rests";
        at(0.71);
        EXPECT_FALSE(card->isClearing());
        EXPECT_FALSE(card->isVanished());
        // The completed task comes back at its completed opacity: springing up, or at once.
        const double rested = card->item().isCompleted ? 0.62 : 1.0;
        at(0.75);
        if (reduced) {
            EXPECT_DOUBLE_EQ(card->shownOpacity(), rested);
        } else {
            EXPECT_LT(card->shownOpacity(), rested * 0.95);
        }
        at(2);
        EXPECT_NEAR(card->shownOpacity(), rested, 1e-9);
        MotionClock::unfreeze();
    }
}

// Copy puts plain text only on the clipboard: the title as typed, then the notes, one a line.
TEST_F(TaskCardTest, CopyPutsPlainTextOnly)
{
    put("todos.md", "- [ ] Read **this** <b>now</b> [link](https://x.example)\n  first note\n  * [ ] a step\n");
    ScheduleStore& s = startedStore();
    CardHost host(s, "Read **this** <b>now</b> [link](https://x.example)", services());
    host.card()->copyTask();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->formats(), QStringList{"text/plain"});
    EXPECT_EQ(data->text(), "Read **this** <b>now</b> [link](https://x.example)\nfirst note\n* [ ] a step");
    EXPECT_TRUE(host.card()->justCopied());
}

// After a copy the copy control turns into the lit check on the snap spring, the copy icon
// fading out as the check fades in, and 1.2 s later turns back on the crisp spring. Under reduced
// motion both turns are cuts.
TEST_F(TaskCardTest, CopyControlTurnsToTheCheckAndBack)
{
    put("todos.md", "- [ ] Email Bob | effort: 15m\n");
    ScheduleStore& s = startedStore();
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "motion");
        CardHost host(s, "Email Bob", services());
        ViewEnvironment::install(host.window())->setReduceMotion(reduced);
        TaskCardView* card = host.card();
        auto* copy = static_cast<IconControl*>(card->copyControl());
        pump(20);
        // Frozen where the clock stands, not at zero: what began while the events were pumped
        // must not lie in the frozen clock's future.
        const double base = MotionClock::now();
        MotionClock::freeze(base);
        WaitClock::pin();
        // The hover row shows the control.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(card, &enter);
        const auto at = [base](double seconds) {
            WaitClock::advance(base + seconds - MotionClock::now());
            MotionClock::freeze(base + seconds);
            Animator::tickAll();
        };
        at(1);
        ASSERT_TRUE(copy->isVisible());
        ASSERT_EQ(copy->icon(), PixelIcon::copy());
        const QImage before = copy->grab().toImage();

        card->copyTask();
        EXPECT_EQ(copy->icon(), PixelIcon::check());
        EXPECT_TRUE(copy->isLit());
        at(1.04);
        const QImage between = copy->grab().toImage();
        if (reduced) {
            EXPECT_EQ(copy->changed(), 1);
        } else {
            EXPECT_GT(copy->changed(), 0.2);
            EXPECT_LT(copy->changed(), 0.9);
        }
        at(2);
        EXPECT_EQ(copy->changed(), 1);
        const QImage checked = copy->grab().toImage();
        EXPECT_NE(checked, before);
        if (reduced) {
            EXPECT_EQ(between, checked);
        } else {
            EXPECT_TRUE(between != checked && between != before) << "part way, both pictures show in part";
        }

        at(2.19);
        EXPECT_TRUE(card->justCopied());
        at(2.21);
        EXPECT_FALSE(card->justCopied());
        EXPECT_EQ(copy->icon(), PixelIcon::copy());
        EXPECT_FALSE(copy->isLit());
        at(2.25);
        if (reduced) {
            EXPECT_EQ(copy->changed(), 1);
        } else {
            EXPECT_LT(copy->changed(), 0.9);
        }
        at(4);
        EXPECT_EQ(copy->changed(), 1);
        EXPECT_EQ(copy->grab().toImage(), before);
        WaitClock::unpin();
        MotionClock::unfreeze();
    }
}

TEST_F(TaskCardTest, ContextMenuFollowsTheTask)
{
    put("todos.md", "- [ ] Open one | attach: attachments/abcdefgh-a.png\n- [ ] Plain\n");
    ScheduleStore& s = startedStore();
    FakeHandoff handoff;
    {
        CardHost host(s, "Open one", services(&handoff));
        std::unique_ptr<QMenu> menu(host.card()->buildContextMenu(nullptr));
        EXPECT_EQ(menuTexts(menu.get()), (QStringList{"Complete", "Start timer", "Edit\u2026", "Copy", "Hand off to\u2026",
                                                      "Open attachments", "---", "Delete"}));
        QMenu* peers = menu->actions()[4]->menu();
        ASSERT_NE(peers, nullptr);
        EXPECT_EQ(menuTexts(peers), (QStringList{"Sam", "coworker"}));
    }
    // A co-worker's name is shown as written: an "&" in it is no mnemonic.
    handoff.list.append({"p3", kMarkup});
    {
        CardHost host(s, "Open one", services(&handoff));
        std::unique_ptr<QMenu> menu(host.card()->buildContextMenu(nullptr));
        QMenu* peers = menu->actions()[4]->menu();
        ASSERT_NE(peers, nullptr);
        ASSERT_EQ(peers->actions().size(), 3);
        EXPECT_EQ(PlainTextProbe::shownAsMenuItem(peers->actions()[2]->text()).toStdString(), kMarkup.toStdString());
    }
    handoff.list.clear();
    ASSERT_TRUE(s.completeTask(*planned(s, "Plain")));
    CardHost done(s, "Plain", services(&handoff));
    std::unique_ptr<QMenu> menu(done.card()->buildContextMenu(nullptr));
    EXPECT_EQ(menuTexts(menu.get()), (QStringList{"Mark not done", "Edit\u2026", "Copy", "---", "Delete"}));
}

// One send per task at a time; the task leaves todos.md only once the co-worker has it.
TEST_F(TaskCardTest, HandOffSendsOnceAndRemovesOnlyOnSuccess)
{
    put("todos.md", "- [ ] Fix the login | effort: 30m\n- [ ] Keep me\n");
    ScheduleStore& s = startedStore();
    FakeHandoff handoff;
    CardHost host(s, "Fix the login", services(&handoff));
    host.card()->handOff(0);
    host.card()->handOff(0);
    host.card()->handOff(1);
    EXPECT_EQ(handoff.sent, QStringList{"Fix the login>Sam"});
    EXPECT_TRUE(handoff.isSending(host.card()->item()));
    handoff.pending.takeFirst()(false);
    EXPECT_EQ(todoLines().first(), "- [ ] Fix the login | effort: 30m"); // a failed send removes nothing

    host.card()->handOff(1);
    ASSERT_EQ(handoff.sent.size(), 2);
    EXPECT_EQ(handoff.sent.last(), "Fix the login>coworker");
    handoff.pending.takeFirst()(true);
    EXPECT_EQ(todoLines().first(), "- [ ] Keep me");
}

// Opening attachments goes through the service: only files inside the attachments folder that
// exist reach the desktop.
TEST_F(TaskCardTest, OpenAttachmentsGoesThroughTheCheckedPath)
{
    put("todos.md", "- [ ] Look | attach: attachments/abcdefgh-here.png; attachments/abcdefgh-gone.png; "
                    "attachments/../todos.md\n");
    put("attachments/abcdefgh-here.png", "png");
    ScheduleStore& s = startedStore();
    RecordingOpener opener;
    AttachmentService::setOpener(&opener);
    CardHost host(s, "Look", services());
    host.card()->openAttachments();
    AttachmentService::setOpener(nullptr);
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_TRUE(opener.opened.first().endsWith("/scheduler/attachments/abcdefgh-here.png"));
}

// "-cv-open" expands the cards whose title begins with its text when they have something to show;
// "-cv-edit" opens the editor on them.
TEST_F(TaskCardTest, LaunchArgumentsOpenAndEdit)
{
    put("todos.md", "- [ ] Plan trip\n  book train\n- [ ] Plan dinner\n");
    ScheduleStore& s = startedStore();
    DebugLaunch::overrideArguments(QStringList{"corvantis", "-cv-open", "Plan"});
    CardHost trip(s, "Plan trip", services());
    CardHost dinner(s, "Plan dinner", services());
    EXPECT_TRUE(trip.card()->isExpanded());
    EXPECT_FALSE(dinner.card()->isExpanded());
    DebugLaunch::overrideArguments(QStringList{"corvantis", "-cv-edit", "Plan d"});
    CardHost edited(s, "Plan dinner", services());
    pump(50);
    ASSERT_NE(edited.card()->editor(), nullptr);
    EXPECT_EQ(edited.card()->editor()->item().title, "Plan dinner");
}

// The card hands the store the task exactly as it showed it. Twins whose lines moved under an
// agent's insert cannot be told apart: the tick is refused with a notice and nothing is written.
TEST_F(TaskCardTest, TwinsThatMovedAreRefusedNotGuessed)
{
    put("todos.md", "- [ ] Call mum\n- [ ] Call mum\n");
    ScheduleStore& s = startedStore();
    const TodoItem second = s.queue().today.value(1);
    ASSERT_EQ(second.title, "Call mum");
    ASSERT_EQ(second.lineIndex, 1);
    QWidget window;
    TaskServices::put(&window, services());
    auto* card = new TaskCardView(s, second, false, &window);
    window.show();
    put("todos.md", "- [ ] Agent's new task | by: claude\n- [ ] Call mum\n- [ ] Call mum\n");
    card->clear();
    ASSERT_TRUE(waitUntil([&] { return s.vaultNotice().has_value(); }, 3000));
    EXPECT_EQ(s.vaultNotice(), ScheduleStore::ambiguousNotice());
    EXPECT_EQ(get("todos.md"), "- [ ] Agent's new task | by: claude\n- [ ] Call mum\n- [ ] Call mum\n");
    EXPECT_TRUE(doneToday().isEmpty());
}

// A hand-off removes the open task it showed, never an old ticked-off line with the same title.
TEST_F(TaskCardTest, HandOffRemovesTheOpenLineOnly)
{
    put("todos.md", "- [x] Email Bob | done: 2026-03-02T10:00\n- [ ] Email Bob | effort: 15m\n");
    ScheduleStore& s = startedStore();
    FakeHandoff handoff;
    QWidget window;
    TaskServices::put(&window, services(&handoff));
    TodoItem open;
    for (const TodoItem& t : s.queue().today)
        open = t.title == "Email Bob" ? t : open;
    ASSERT_FALSE(open.isCompleted);
    auto* card = new TaskCardView(s, open, false, &window);
    card->handOff(0);
    ASSERT_EQ(handoff.pending.size(), 1);
    handoff.pending.takeFirst()(true);
    EXPECT_EQ(get("todos.md"), "- [x] Email Bob | done: 2026-03-02T10:00\n");
}

// Opening a card's attachments where the desktop has nothing to open them with: the card says so,
// naming the file, instead of the menu's choice doing nothing anyone sees.
TEST_F(TaskCardTest, AnAttachmentNothingOpensIsSaidAtTheCard)
{
    put("todos.md", "- [ ] Look | attach: attachments/abcdefgh-here.png\n");
    put("attachments/abcdefgh-here.png", "png");
    ScheduleStore& s = startedStore();
    platform::DesktopAttachmentOpener opener(QDBusConnection(QStringLiteral("no-such-connection")));
    platform::DesktopOpen::overrideCommandForTesting(QStringList{});
    AttachmentService::setOpener(&opener);
    struct Restore {
        ~Restore()
        {
            AttachmentService::setOpener(nullptr);
            platform::DesktopOpen::overrideCommandForTesting(std::nullopt);
        }
    } restore;
    CardHost host(s, "Look", services());
    host.card()->openAttachments();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !OpenForPerson::shownNote(host.card()).isEmpty(); }, 5000));
    const QString file = home() + "/scheduler/attachments/abcdefgh-here.png";
    EXPECT_EQ(OpenForPerson::shownNote(host.card()), OpenForPerson::fileNotOpened(file));
    EXPECT_TRUE(OpenForPerson::shownNote(host.card()).startsWith("Nothing on this desktop opens abcdefgh-here.png \u2014 it is at "));
}
