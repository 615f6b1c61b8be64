#include "OnboardingFixture.h"
#include "platform/DesktopOpen.h"
#include "support/HeldVaultMove.h"
#include "ui/controls/OpenForPerson.h"

#include "ui/controls/Buttons.h"
#include "ui/controls/Fields.h"
#include "ui/controls/StepDial.h"
#include "ui/onboarding/AgentScan.h"
#include "ui/onboarding/AgentsBeat.h"
#include "ui/onboarding/PlanBeats.h"
#include "ui/onboarding/PowerOnBeat.h"
#include "ui/task/VaultNoticeView.h"

#include <QApplication>
#include <QProcess>
#include <QClipboard>
#include <QDir>

using namespace corvantis;
using namespace corvantis::test;
using B = OnboardingFlow::Beat;

namespace {

class BeatsTest : public OnboardingFixture {
protected:
    bool reach(B b)
    {
        return QTest::qWaitFor([&] { return state->beat() == b && view->beatView()
                                            && view->beatView()->objectName() == "beat:" + OnboardingFlow::rawValue(b); },
                               2000);
    }
    void restart(std::optional<B> at)
    {
        view.reset();
        state.reset();
        open(at, true);
    }
};

} // namespace

// A returning person whose capacity sync adopts while the beat is up keeps it: the dial follows
// memory.md until it is touched, and an untouched dial writes nothing.
TEST_F(BeatsTest, TheCapacityDialWritesOnlyWhatThePersonChose)
{
    open(B::capacity, true);
    auto* capacity = beat<CapacityBeat>();
    EXPECT_EQ(capacity->dial()->value(), 240);
    const QByteArray adopted = "# Memory\n\n## Settings\ndaily_capacity: 6h\n";
    put("memory.md", adopted);
    store->recompute();
    EXPECT_EQ(capacity->dial()->value(), 360);
    EXPECT_EQ(capacity->segments(), 12);
    press(capacity->continueButton());
    ASSERT_TRUE(reach(B::tasks));
    EXPECT_EQ(get("memory.md"), adopted);

    // Touched, the person's value stands against a later adoption and is written.
    restart(B::capacity);
    capacity = beat<CapacityBeat>();
    press(capacity->dial()->minusButton());
    put("memory.md", "# Memory\n\n## Settings\ndaily_capacity: 7h\n");
    store->recompute();
    EXPECT_EQ(capacity->dial()->value(), 330);
    press(capacity->continueButton());
    ASSERT_TRUE(reach(B::tasks));
    EXPECT_EQ(get("memory.md"), "# Memory\n\n## Settings\ndaily_capacity: 5h 30m\n");

    // Moved back to what memory.md holds: nothing changed, nothing written.
    restart(B::capacity);
    capacity = beat<CapacityBeat>();
    const QFileInfo before(vault("memory.md"));
    press(capacity->dial()->plusButton());
    press(capacity->dial()->minusButton());
    press(capacity->continueButton());
    ASSERT_TRUE(reach(B::tasks));
    EXPECT_EQ(get("memory.md"), "# Memory\n\n## Settings\ndaily_capacity: 5h 30m\n");

    // "skip" never writes, moved or not.
    restart(B::capacity);
    capacity = beat<CapacityBeat>();
    press(capacity->dial()->plusButton());
    press(capacity->skipButton());
    ASSERT_TRUE(reach(B::tasks));
    EXPECT_EQ(get("memory.md"), "# Memory\n\n## Settings\ndaily_capacity: 5h 30m\n");
}

TEST_F(BeatsTest, TheCapacityDialsEndsAndAnUnreadableMemory)
{
    put("todos.md", ScheduleStore::starterTodos().toUtf8());
    put("memory.md", "## Settings\ndaily_capacity: 15m\n");
    open(B::capacity, true);
    auto* capacity = beat<CapacityBeat>();
    EXPECT_EQ(capacity->dial()->value(), 15);
    EXPECT_EQ(capacity->segments(), 1);
    press(capacity->dial()->plusButton());
    EXPECT_EQ(capacity->dial()->value(), 45);
    capacity->dial()->setValue(720);
    capacity->dial()->increment();
    EXPECT_EQ(capacity->dial()->value(), 720);

    const QByteArray unreadable("## Settings\ndaily_capacity: 4h\n\xff\xfe\n");
    put("memory.md", unreadable);
    press(capacity->continueButton());
    EXPECT_EQ(at(), B::capacity);
    EXPECT_EQ(get("memory.md"), unreadable);
    EXPECT_EQ(capacity->notice()->shownText(),
              QString("memory.md isn't readable right now \u2014 nothing was saved, retry shortly"));
    EXPECT_FALSE(capacity->notice()->isHidden());
}

// An older vault being moved in shows in the capacity and tasks beats while the move runs, then
// the move's outcome with the way to the files it set aside.
TEST_F(BeatsTest, TheVaultMoveShowsInTheCapacityAndTasksBeats)
{
    put("todos.md", ScheduleStore::starterTodos().toUtf8());
    put("memory.md", ScheduleStore::starterMemory().toUtf8());
    HeldVaultMove move(home(), vaultDir(), clock.now());
    ScheduleStore& s = readStore();
    CapacityBeat capacity(s, [] {});
    TasksBeat tasks(s, false, [](const QString&) {}, [] {});
    const QList<VaultNoticeView*> notices{capacity.notice(), tasks.notice()};
    for (VaultNoticeView* notice : notices)
        EXPECT_TRUE(notice->isHidden());

    s.seedIfNeeded();
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.vaultSettling(); }, 5000));
    for (VaultNoticeView* notice : notices) {
        EXPECT_FALSE(notice->isHidden());
        EXPECT_EQ(notice->shownText(), QString("Bringing your files across from the cloud folder\u2026"));
        EXPECT_TRUE(notice->revealButton()->isHidden());
        EXPECT_TRUE(notice->dismissButton()->isHidden());
    }

    move.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.seeded(); }, 20000));
    ASSERT_TRUE(s.migrationNotice());
    EXPECT_EQ(s.migrationNotice()->stash, vault(".before-migration"));
    for (VaultNoticeView* notice : notices) {
        EXPECT_FALSE(notice->isHidden());
        EXPECT_EQ(notice->shownText(), VaultNoticeView::sentence(s.migrationNotice()->message));
        EXPECT_FALSE(notice->revealButton()->isHidden());
    }
    // Dismissed in one beat, it is gone from the other.
    notices.first()->dismissButton()->click();
    EXPECT_FALSE(s.migrationNotice());
    EXPECT_TRUE(notices.last()->isHidden());
}

TEST_F(BeatsTest, TheSampleTasksOfAForcedRunAreWrittenInOrder)
{
    open(B::tasks, true);
    auto* tasks = beat<TasksBeat>();
    ASSERT_EQ(tasks->rows().size(), 3);
    EXPECT_EQ(tasks->rows()[0]->field()->text(), "Fix the login redirect");
    EXPECT_EQ(tasks->summary(), "1h 45m planned / 4h capacity");
    press(tasks->openButton());
    EXPECT_EQ(opened, QStringList{vault("todos.md")});
    press(tasks->continueButton());
    ASSERT_TRUE(reach(B::agents));
    const QByteArray todos = get("todos.md");
    EXPECT_FALSE(todos.contains("Welcome to Corvantis"));
    EXPECT_TRUE(todos.contains("- [ ] Fix the login redirect | effort: 1h\n- [ ] Reply to the design review | effort: 30m\n"
                               "- [ ] Book the dentist | effort: 15m"));
}

TEST_F(BeatsTest, TheTasksReadoutFollowsTheDrafts)
{
    put("todos.md", ScheduleStore::starterTodos().toUtf8());
    put("memory.md", "## Settings\ndaily_capacity: 1h 30m\n");
    open(B::tasks, false);
    auto* tasks = beat<TasksBeat>();
    EXPECT_EQ(tasks->summary(), "0m planned / 1h 30m capacity");
    EXPECT_EQ(tasks->finishText(), "--:--");
    EXPECT_EQ(tasks->finishLabel(), "Done by");
    EXPECT_FALSE(tasks->continueButton()->isEnabled());
    tasks->rows()[0]->field()->setText("One");
    tasks->rows()[1]->field()->setText("Two");
    tasks->rows()[2]->field()->setText("Three");
    // Three half hours fill the hour and a half exactly.
    EXPECT_EQ(tasks->summary(), "1h 30m planned / 1h 30m capacity");
    EXPECT_EQ(tasks->finishText(), "11:00");
    EXPECT_DOUBLE_EQ(tasks->shownLoad(), 1.0);
    // A longer effort pushes the last task out of today; only what is planned is counted.
    put("memory.md", "## Settings\ndaily_capacity: 1h\n");
    store->recompute();
    EXPECT_EQ(tasks->summary(), "1h planned / 1h capacity \u00b7 1 won't fit today");

    // Late in the evening the work runs past midnight: the remaining time, "until done".
    view.reset();
    state.reset();
    store.reset();
    clock.set(QDateTime(QDate(2026, 3, 10), QTime(23, 30)));
    open(B::tasks, true);
    tasks = beat<TasksBeat>();
    EXPECT_EQ(tasks->summary(), "1h planned / 1h capacity \u00b7 2 won't fit today");
    EXPECT_EQ(tasks->finishText(), "1H");
    EXPECT_EQ(tasks->finishLabel(), "Until done");
}

TEST_F(BeatsTest, ARefusedTaskWriteKeepsItsRowAndTheStarterLines)
{
    open(B::tasks, false);
    auto* tasks = beat<TasksBeat>();
    wait(0.05);
    EXPECT_EQ(QApplication::focusWidget(), tasks->rows()[0]->field());
    tasks->rows()[1]->field()->setText("Water the beds");
    const QByteArray unreadable = ScheduleStore::starterTodos().toUtf8() + "\xff\xfe\n";
    put("todos.md", unreadable);
    press(tasks->continueButton());
    EXPECT_EQ(at(), B::tasks);
    EXPECT_EQ(get("todos.md"), unreadable);
    ASSERT_EQ(tasks->rows().size(), 3);
    EXPECT_EQ(tasks->rows()[1]->draft().title, "Water the beds");

    // Readable again: only the titled draft is written; the empty ones are left behind.
    put("todos.md", ScheduleStore::starterTodos().toUtf8());
    store->recompute();
    press(tasks->continueButton());
    ASSERT_TRUE(reach(B::agents));
    EXPECT_TRUE(get("todos.md").endsWith("- [ ] Water the beds | effort: 30m\n"));
}

// Refused midway: the first task is in and its row gone, and the readout counts only the rows
// left at once, not after the next key press.
TEST_F(BeatsTest, ARefusalMidwayLeavesTheReadoutCountingTheRowsLeft)
{
    open(B::tasks, true);
    auto* tasks = beat<TasksBeat>();
    ASSERT_EQ(tasks->summary(), "1h 45m planned / 4h capacity");
    const QByteArray unreadable = "- [ ] Fix the login redirect | effort: 1h\n\xff\xfe\n";
    bool spoiled = false;
    // Spoiled once the first task is written and planned, so the second write is refused.
    QObject::connect(store.get(), &ScheduleStore::queueChanged, [&] {
        if (!std::exchange(spoiled, true))
            put("todos.md", unreadable);
    });
    press(tasks->continueButton());
    ASSERT_TRUE(spoiled);
    EXPECT_EQ(at(), B::tasks);
    ASSERT_EQ(tasks->rows().size(), 2);
    EXPECT_EQ(tasks->rows()[0]->draft().title, "Reply to the design review");
    EXPECT_EQ(tasks->summary(), "45m planned / 4h capacity");
    EXPECT_EQ(tasks->finishText(), "10:15");
    EXPECT_DOUBLE_EQ(tasks->shownLoad(), 45.0 / 240);
}

TEST_F(BeatsTest, SkippingTheTasksWritesNothing)
{
    open(B::tasks, true);
    const QByteArray before = get("todos.md");
    press(beat<TasksBeat>()->skipButton());
    ASSERT_TRUE(reach(B::agents));
    EXPECT_EQ(get("todos.md"), before);
}

// Any key or click moves on at once, exactly once; the timeline's own move then does nothing.
TEST_F(BeatsTest, ThePowerOnBeatMovesOnOnce)
{
    open();
    QList<B> entered;
    QObject::connect(state.get(), &OnboardingState::beatChanged, [&] { entered << at(); });
    auto* powerOn = beat<PowerOnBeat>();
    wait(0.3);
    EXPECT_FALSE(powerOn->captionLit());
    QTest::keyRelease(powerOn, Qt::Key_A);
    QCoreApplication::processEvents();
    EXPECT_TRUE(entered.isEmpty());
    QTest::keyPress(powerOn, Qt::Key_A);
    QTest::keyPress(powerOn, Qt::Key_A, Qt::NoModifier, -1);
    QTest::mouseClick(powerOn, Qt::LeftButton);
    QCoreApplication::processEvents();
    wait(2);
    // One move to the sign-in beat (which, with no account service here, moves on by itself).
    ASSERT_FALSE(entered.isEmpty());
    EXPECT_EQ(entered.first(), B::signIn);
    EXPECT_EQ(entered.count(B::signIn), 1);
}

TEST_F(BeatsTest, AForcedPowerOnHoldsUntilAKey)
{
    open(B::powerOn, true);
    auto* powerOn = beat<PowerOnBeat>();
    wait(PowerOnBeat::captionAt);
    EXPECT_TRUE(powerOn->captionLit());
    wait(30);
    EXPECT_EQ(at(), B::powerOn);
    QTest::mouseClick(powerOn, Qt::LeftButton);
    ASSERT_TRUE(reach(B::signIn));
}

TEST_F(BeatsTest, NoAgentFound)
{
    open(B::agents, true);
    auto* agents = beat<AgentsBeat>();
    wait(1.0);
    EXPECT_FALSE(agents->settled());
    EXPECT_EQ(agents->rowLabels(), (QStringList{"", "", "", ""}));
    wait(0.05);
    EXPECT_EQ(agents->title(), "NO AGENTS ON THIS COMPUTER");
    EXPECT_EQ(agents->rowLabels(), (QStringList{"not found", "not found", "not found", "not found"}));
    EXPECT_TRUE(agents->noAgentShown());
    EXPECT_FALSE(agents->pitchShown());
    ASSERT_EQ(agents->shownControls().size(), 1);
    press(agents->shownControls()[0]);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state->active(); }, 2000));
    EXPECT_FALSE(settings->contains(AgentIntegration::uplinkKey));
}

// An agent whose file does not parse is left alone and said so; the others then read as not
// written, and no phrase is offered.
TEST_F(BeatsTest, AnUnreadableConfigIsLeftAloneAndShown)
{
    ASSERT_TRUE(writeFile(dir() + "/.claude.json", "{ not json"));
    ASSERT_TRUE(QDir().mkpath(dir() + "/.cursor"));
    open(B::agents, true);
    auto* agents = beat<AgentsBeat>();
    wait(AgentScan::settleAt({"a", "b"}));
    EXPECT_EQ(agents->title(), "2 AGENTS FOUND");
    press(agents->shownControls()[1]);
    EXPECT_FALSE(agents->wrote());
    EXPECT_EQ(agents->rowLabels(), (QStringList{"config unreadable", "not found", "couldn't write the config", "not found"}));
    EXPECT_EQ(readFile(dir() + "/.claude.json"), "{ not json");
    EXPECT_FALSE(agents->phraseShown());
    EXPECT_TRUE(settings->value(AgentIntegration::uplinkKey).toBool());
}

TEST_F(BeatsTest, AScratchRunWritesNoAgentFileAndStillGivesThePhrase)
{
    ASSERT_TRUE(QDir().mkpath(dir() + "/.codex"));
    open(std::nullopt, true);
    view.reset();
    OnboardingServices s;
    s.store = store.get();
    s.state = state.get();
    s.agents = hookup();
    s.agents->process.insert("CORVANTIS_VAULT", dir() + "/elsewhere");
    state->advance(false, true);
    state->advance(false, true);
    state->advance(false, true);
    ASSERT_EQ(at(), B::agents);
    view = std::make_unique<OnboardingView>(s);
    view->show();
    auto* agents = beat<AgentsBeat>();
    ASSERT_NE(agents, nullptr);
    wait(AgentScan::settleAt({"codex"}));
    press(agents->shownControls()[1]);
    EXPECT_EQ(agents->label("codex"), "not written in a scratch run");
    EXPECT_FALSE(QFile::exists(dir() + "/.codex/config.toml"));
    EXPECT_TRUE(agents->phraseShown());
    EXPECT_TRUE(settings->value(AgentIntegration::uplinkKey).toBool());

    press(agents->copyButton());
    EXPECT_EQ(QApplication::clipboard()->text(), "what's on my list in corvantis?");
    EXPECT_EQ(agents->copyButton()->shownTitle().toLower(), "copied");
    wait(1.0);
    press(agents->copyButton());
    wait(0.5);
    EXPECT_EQ(agents->copyButton()->shownTitle().toLower(), "copy");
}

// The flow reads the vault when a beat moves on: a list that sync brought meanwhile skips the
// tasks beat.
TEST_F(BeatsTest, AListBroughtMeanwhileSkipsTheTasksBeat)
{
    open(B::capacity);
    put("todos.md", "- [ ] Renew the passport | effort: 30m\n");
    store->recompute();
    press(beat<CapacityBeat>()->skipButton());
    ASSERT_TRUE(reach(B::agents));
}

// Replayed from settings after a finished run, the walkthrough starts again from the name
// powering on, every beat built afresh.
TEST_F(BeatsTest, AReplayStartsFromTheFirstBeatAfresh)
{
    open(B::agents, true);
    wait(AgentScan::settleAt({}));
    press(beat<AgentsBeat>()->shownControls()[0]);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state->active(); }, 2000));
    state->replay();
    ASSERT_TRUE(reach(B::powerOn));
    auto* powerOn = beat<PowerOnBeat>();
    ASSERT_NE(powerOn, nullptr);
    EXPECT_FALSE(powerOn->captionLit());
    EXPECT_FALSE(Defaults::shared().contains(OnboardingState::completedOnKey));
    wait(PowerOnBeat::moveAt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return at() != B::powerOn; }, 2000));
}

// "Open" beside todos.md hands the file to the desktop; where the desktop has nothing that opens
// it (no opener at all, or one that finds no program for the file), a note under the button
// says so and where the file is, inside the window; one that opens it says nothing.
TEST_F(BeatsTest, OpenWithNothingToOpenTheFileSaysSoAtTheButton)
{
    desktopOpens = true;
    const QString marks = dir() + "/opened";
    const auto opener = [&](int status) {
        const QString path = dir() + QStringLiteral("/opener-%1.sh").arg(status);
        EXPECT_TRUE(writeFile(path, QStringLiteral("#!/bin/sh\necho \"$1\" >> '%1'\nexit %2\n").arg(marks).arg(status).toUtf8()));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return QStringList{path};
    };
    const struct {
        const char* what;
        std::optional<QStringList> command;
        bool told;
    } cases[] = {
        {"no opener on this desktop", QStringList{}, true},
        {"an opener that is not there", QStringList{dir() + "/no-such-opener"}, true},
        {"an opener that finds no program", opener(3), true},
        {"an opener that opens it", opener(0), false},
    };
    struct Restore {
        ~Restore() { platform::DesktopOpen::overrideCommandForTesting(std::nullopt); }
    } restore;
    const QString expected = OpenForPerson::fileNotOpened(vault("todos.md"));
    EXPECT_EQ(expected, "Nothing on this desktop opens todos.md \u2014 it is at ~/scheduler/todos.md");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(marks);
        platform::DesktopOpen::overrideCommandForTesting(c.command);
        view.reset();
        state.reset();
        open(B::tasks, true);
        auto* tasks = beat<TasksBeat>();
        ASSERT_NE(tasks, nullptr);
        TechButton* button = tasks->openButton();
        press(button);
        if (c.told) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !OpenForPerson::shownNote(button).isEmpty(); }, 5000));
            EXPECT_EQ(OpenForPerson::shownNote(button), expected);
            // Where they clicked: under the button (above it where the window ends first), whole
            // inside the window, on top of what it covers.
            QWidget* note = OpenForPerson::noteWidget(button);
            ASSERT_NE(note, nullptr);
            const QRect at(note->mapTo(view.get(), QPoint(0, 0)), note->size());
            const QRect pressed(button->mapTo(view.get(), QPoint(0, 0)), button->size());
            EXPECT_TRUE(view->rect().contains(at)) << at.x() << "," << at.y() << " " << at.width() << "x" << at.height();
            EXPECT_FALSE(at.intersects(pressed));
            EXPECT_LE(std::abs(at.top() - pressed.bottom()), 12);
            EXPECT_GE(note->height(), note->minimumSizeHint().height());
            // A press elsewhere puts it away.
            QTest::mouseClick(tasks->rows().first()->field(), Qt::LeftButton);
            QCoreApplication::processEvents();
            EXPECT_EQ(OpenForPerson::shownNote(button), "");
        } else {
            // The opener was asked with the file and answered; then nothing is said.
            ASSERT_TRUE(QTest::qWaitFor([&] { return readFile(marks).endsWith('\n'); }, 5000));
            EXPECT_EQ(readFile(marks).trimmed(), vault("todos.md").toUtf8());
            ASSERT_TRUE(QTest::qWaitFor([] { return qApp->findChildren<QProcess*>().isEmpty(); }, 5000));
            QCoreApplication::processEvents();
            EXPECT_EQ(OpenForPerson::shownNote(button), "");
        }
        EXPECT_EQ(opened, QStringList{}) << "the app's own opener was the one asked";
    }
}
