/*
 * Checks what surrounds a start of the app: command lines become requests and opening state, a
 * main window is found or made, and agent completions and planned reminders are passed on. The
 * argument cases are tables with one row per command line, whose joined words name the row on
 * failure. WindowOpener, Sound and Defaults are reached through shared(), so their state outlives
 * a single call: the window tests reset the opener around each run, and cue counts are compared
 * with one read beforehand.
 */
#include "AppFixture.h"

#include "app/AppNeighbours.h"
#include "app/LaunchRequest.h"
#include "app/WindowOpener.h"
#include "ui/design/Sound.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/PanelWindow.h"

#include <QApplication>
#include <QTest>

using namespace corvantis;
using namespace corvantis::test;

TEST(LaunchRequest, WhatALaterStartAsksFor)
{
    struct Row {
        QStringList args;
        bool replan;
        bool open;
        bool reopen;
        std::optional<QString> link;
    };
    // In each row reopen holds exactly when neither replan nor open does, so a bare link or an
    // unknown word still reopens. A word after a private flag is not always its value: "--open"
    // behind "-cv-shot" counts as a request, while the link behind "-cv-edit" is swallowed.
    const Row rows[] = {
        {{}, false, false, true, std::nullopt},
        {{"--open"}, false, true, false, std::nullopt},
        {{"--replan"}, true, false, false, std::nullopt},
        {{"--replan", "--open"}, true, true, false, std::nullopt},
        {{"corvantis://auth?token=t&user_id=u"}, false, false, true, QString("corvantis://auth?token=t&user_id=u")},
        // The scheme is matched in any letter case (and given back lower-cased).
        {{"CORVANTIS:callback"}, false, false, true, QString("corvantis:callback")},
        // Other schemes and plain words are no sign-in link.
        {{"https://example.org/", "--frobnicate"}, false, false, true, std::nullopt},
        // Private flags set up a first start; their values are not requests or links.
        {{"-cv-tab", "log", "-cv-shot", "--open"}, false, true, false, std::nullopt},
        {{"-cv-edit", "corvantis://x"}, false, false, true, std::nullopt},
        // The beat after "-cv-onboarding" is optional.
        {{"-cv-onboarding", "--replan"}, true, false, false, std::nullopt},
    };
    for (const Row& r : rows) {
        const LaunchRequest q = LaunchRequest::parse(r.args);
        const std::string what = r.args.join(' ').toStdString();
        EXPECT_EQ(q.replan, r.replan) << what;
        EXPECT_EQ(q.open, r.open) << what;
        EXPECT_EQ(q.reopen, r.reopen) << what;
        // An absent link is compared as nullopt, not as an empty string, so a row without a link
        // fails if parse returns one of any content.
        EXPECT_EQ(q.signInLink ? std::optional<QString>(q.signInLink->toString()) : std::nullopt, r.link) << what;
    }
}

TEST(LaunchArguments, TheAppsStateAsEachLaunchSetsItUp)
{
    struct Row {
        QStringList args;
        SettingsCategory category;
        bool sheet;
        bool forced;
        std::optional<OnboardingFlow::Beat> beat;
    };
    // Category names match in any letter case but only whole: "AGENTS" opens the sheet, "agent"
    // falls back to the scheduler with no sheet. A following flag is not taken as a value, and of
    // two "-cv-settings" the first wins, so account beats vault. "-cv-onboarding" forces
    // onboarding even when the next word yields no beat, as with "live".
    const Row rows[] = {
        {{}, SettingsCategory::scheduler, false, false, std::nullopt},
        {{"-cv-settings", "AGENTS"}, SettingsCategory::agents, true, false, std::nullopt},
        {{"-cv-settings", "agent"}, SettingsCategory::scheduler, false, false, std::nullopt},
        {{"-cv-settings", "-cv-tab", "log"}, SettingsCategory::scheduler, false, false, std::nullopt},
        {{"-cv-settings"}, SettingsCategory::scheduler, false, false, std::nullopt},
        {{"-cv-onboarding"}, SettingsCategory::scheduler, false, true, std::nullopt},
        {{"-cv-onboarding", "Capacity"}, SettingsCategory::scheduler, false, true, OnboardingFlow::Beat::capacity},
        {{"-cv-onboarding", "live"}, SettingsCategory::scheduler, false, true, std::nullopt},
        {{"-cv-onboarding", "-cv-tab", "log"}, SettingsCategory::scheduler, false, true, std::nullopt},
        {{"-cv-settings", "account", "-cv-settings", "vault"}, SettingsCategory::account, true, false, std::nullopt},
    };
    for (const Row& r : rows) {
        // The two factories below take no arguments, so the row reaches them only through this
        // object, which has to be constructed before they are called.
        LaunchArgs args(r.args);
        const std::string what = r.args.join(' ').toStdString();
        std::unique_ptr<SettingsRoute> route(SettingsRoute::fromLaunchArguments());
        EXPECT_EQ(route->category(), r.category) << what;
        EXPECT_EQ(route->isPresented(), r.sheet) << what;
        const std::unique_ptr<OnboardingState> onboarding = OnboardingState::fromLaunch();
        EXPECT_EQ(onboarding->forced(), r.forced) << what;
        EXPECT_EQ(onboarding->forcedBeat(), r.beat) << what;
        // Being forced is not the same as being active: even the forced rows come out of the
        // launch inactive.
        EXPECT_FALSE(onboarding->active()) << what;
    }
}

namespace {

class WindowOpenerTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        WindowOpener::shared().resetForTesting();
    }
    void TearDown() override
    {
        // The windows have no parent, so the fixture deletes them itself, before the base fixture
        // is torn down. The list keeps its stale pointers, which is harmless because googletest
        // builds a new fixture object for each test.
        qDeleteAll(m_made);
        WindowOpener::shared().resetForTesting();
        AppFixture::TearDown();
    }
    QWidget* made(const QString& name)
    {
        auto* w = new QWidget();
        w->setObjectName(name);
        // Shown at once because existingMainWindow passes over hidden windows.
        w->show();
        m_made << w;
        return w;
    }
    QList<QWidget*> m_made;
};

} // namespace

TEST_F(WindowOpenerTest, OpensOneMainWindowOrBringsTheFirstForward)
{
    // Nothing installed: a call does nothing.
    EXPECT_FALSE(WindowOpener::shared().open());

    int created = 0;
    // The counter tells a newly made window from one brought forward, and it also names them: the
    // first is "main-window-101", the second "main-window-102".
    WindowOpener::shared().install(WindowOpener::action([&]() -> QWidget* {
        ++created;
        return made(QStringLiteral("main-window-%1").arg(100 + created));
    }));
    EXPECT_TRUE(WindowOpener::shared().open());
    EXPECT_EQ(created, 1);
    // Open again: the existing window, no second one.
    WindowOpener::shared().open();
    EXPECT_EQ(created, 1);

    // Only the beginning of the identifier counts; the first made comes first.
    made("x-main-window-1");
    made("main-window-200");
    EXPECT_EQ(WindowOpener::existingMainWindow()->objectName(), QString("main-window-101"));
    // A closed window is no longer the main window.
    m_made.first()->hide();
    // With 101 hidden, "x-main-window-1" is still visible and older than 200, yet it is skipped
    // because its name only contains the prefix.
    EXPECT_EQ(WindowOpener::existingMainWindow()->objectName(), QString("main-window-200"));
    m_made.last()->hide();
    EXPECT_EQ(WindowOpener::existingMainWindow(), nullptr);
    // Both matching windows still exist but are hidden, so the opener runs the factory again
    // instead of showing one of them, and the count goes from 1 to 2.
    WindowOpener::shared().open();
    EXPECT_EQ(created, 2);
}

TEST_F(WindowOpenerTest, ThePreviewWindowShowsThePanelOnlyWhenAskedFor)
{
    auto app = std::make_unique<CorvantisApp>(factories());
    {
        // QPointer turns null when its object is deleted, which is how the wait below sees that
        // the window removed itself; nothing in this block deletes it.
        QPointer<PreviewWindow> preview = new PreviewWindow(app->context());
        EXPECT_FALSE(preview->showsContent());
        preview->show();
        // Closed (and gone) as soon as it appeared.
        EXPECT_TRUE(waitFor([&] { return preview.isNull(); }));
    }
    LaunchArgs args({"-cv-popover"});
    QPointer<PreviewWindow> preview = new PreviewWindow(app->context());
    EXPECT_TRUE(preview->showsContent());
    EXPECT_EQ(preview->windowTitle(), QString("Popover Preview"));
    preview->show();
    // Gives the event loop time in which a window without the flag would have closed; checking
    // straight after show() would prove nothing.
    spin(100);
    EXPECT_FALSE(preview.isNull());
    EXPECT_TRUE(preview->isVisible());
    // QPointer does not own the window, so it is deleted by hand, while the app whose context it
    // was given is still alive.
    delete preview;
}

TEST(AppNeighbours, AnAgentsCompletionsRingTheScanCueOnceAndPostOneNoticeEach)
{
    struct Posts : platform::Notifier {
        QStringList bodies;
        bool post(const QString& title, const QString& body) override
        {
            bodies << title + ": " + body;
            return true;
        }
    } notifier;
    QTemporaryDir dir;
    // Settings go to a file in the temporary folder, so switching the sound off further down does
    // not touch the user's own.
    Defaults::shared().useFile(dir.path() + "/defaults.ini");
    AppNeighbours neighbours(&notifier);
    // The count runs on for the whole process, so the checks look at the difference from here
    // rather than at a fixed number.
    const int before = Sound::shared().handedOver(Sound::Cue::scan);
    neighbours.announceAgentCompletions({});
    EXPECT_TRUE(notifier.bodies.isEmpty());
    EXPECT_EQ(Sound::shared().handedOver(Sound::Cue::scan), before);
    neighbours.announceAgentCompletions({"Ship it", "Write docs"});
    EXPECT_EQ(notifier.bodies, (QStringList{"Claude closed one out: Ship it", "Claude closed one out: Write docs"}));
    // Two completions, one cue: the sound goes with the batch, the notices with the single tasks.
    EXPECT_EQ(Sound::shared().handedOver(Sound::Cue::scan), before + 1);
    // With sound off the cue stays silent; the notices still go out.
    Defaults::shared().setValue("soundEnabled", false);
    neighbours.announceAgentCompletions({"Third"});
    EXPECT_EQ(Sound::shared().handedOver(Sound::Cue::scan), before + 1);
    EXPECT_EQ(notifier.bodies.size(), 3);
}

TEST(AppNeighbours, TheRemindersDeskGetsThePlanAlreadyReadThenEveryPass)
{
    AppNeighbours neighbours;
    QList<QList<PlannedReminder>> handed;
    // Each call is stored as an entry of its own, so an empty plan handed over (one empty entry)
    // differs from no call at all (no entry).
    const auto sink = [&](const QList<PlannedReminder>& p) { handed << p; };
    // No read pass yet: nothing is handed over, not even an empty plan.
    neighbours.forwardPlannedReminders(sink);
    EXPECT_TRUE(handed.isEmpty());
    // An empty function takes the sink away again; otherwise the plan set below would reach it at
    // once and the next check would fail.
    neighbours.forwardPlannedReminders({});

    PlannedReminder standup;
    standup.id = "r1";
    neighbours.setPlannedReminders({standup});
    EXPECT_TRUE(handed.isEmpty());
    neighbours.forwardPlannedReminders(sink);
    // Attaching the sink after a pass delivers the stored plan immediately, without waiting for
    // the next one.
    ASSERT_EQ(handed.size(), 1);
    EXPECT_EQ(handed.at(0).value(0).id, QString("r1"));
    neighbours.setPlannedReminders({});
    // Once a pass has been read, an empty plan is news too and is forwarded, so reminders that are
    // gone can be noticed.
    ASSERT_EQ(handed.size(), 2);
    EXPECT_TRUE(handed.at(1).isEmpty());

    // The agent hookup runs what the app gave, and nothing without it.
    neighbours.ensureAgentsRegistered();
    int registrations = 0;
    neighbours.setAgentRegistration([&] { ++registrations; });
    neighbours.ensureAgentsRegistered();
    // The earlier call without a registration is not saved up: had it been replayed on setting
    // one, the count would be 2.
    EXPECT_EQ(registrations, 1);
}
