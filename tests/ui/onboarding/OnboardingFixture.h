#pragma once

#include "planning/CalendarReader.h"
#include "planning/IcsCalendarSource.h"
#include "store/ScheduleStore.h"
#include "support/TestEnvironment.h"
#include "support/StandInServer.h"
#include "support/TestVault.h"
#include "ui/kit/DebugLaunch.h"
#include "ui/kit/Defaults.h"
#include "ui/kit/MotionClock.h"
#include "ui/kit/RenderHarness.h"
#include "ui/onboarding/BeatClock.h"
#include "ui/onboarding/OnboardingState.h"
#include "ui/onboarding/OnboardingView.h"
#include "util/Clock.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace corvantis::test {

inline void press(QAbstractButton* button)
{
    ASSERT_NE(button, nullptr);
    ASSERT_FALSE(button->isHidden());
    ASSERT_TRUE(button->isEnabled());
    button->click();
    QCoreApplication::processEvents();
}

// A new person's machine: an empty home whose vault the store seeds with its starter lines, the
// per-user defaults in a file of their own, the clock pinned to a Tuesday morning and the beats'
// waits pinned, so every timeline runs only when a test steps it.
class OnboardingFixture : public ::testing::Test, protected TestVault {
protected:
    OnboardingFixture() : TestVault(Environment{.home = true}) {}

    void SetUp() override
    {
        ASSERT_TRUE(isValid());
        ASSERT_TRUE(RenderHarness::useBundledFonts());
        MotionClock::freeze(0);
        BeatClock::pin();
        DebugLaunch::overrideArguments(QStringList{QStringLiteral("corvantis")});
        settings = std::make_unique<QSettings>(settingsFile(), QSettings::IniFormat);
        Defaults::shared().useFile(dir() + "/defaults.ini");
        Clock::setCurrent(&clock);
    }

    void TearDown() override
    {
        view.reset();
        state.reset();
        store.reset();
        Clock::setCurrent(nullptr);
        DebugLaunch::overrideArguments(std::nullopt);
        BeatClock::unpin();
        MotionClock::unfreeze();
    }

    QString dir() const { return home(); }

    // The store has read the vault; a vault without todos.md holds the starter files the store
    // writes on a first run.
    ScheduleStore& readStore()
    {
        if (!QFile::exists(vault("todos.md"))) {
            put("todos.md", ScheduleStore::starterTodos().toUtf8());
            put("memory.md", ScheduleStore::starterMemory().toUtf8());
        }
        ScheduleStoreOptions o;
        o.home = dir();
        o.vaultOverride = QString();
        o.defaults = settings.get();
        o.neighbours = &neighbours;
        o.eventsFile = dir() + "/events.json";
        o.watcherPollMs = 500;
        o.openLedger = false;
        store = std::make_unique<ScheduleStore>(std::move(o));
        store->git().setDelayMs(60000);
        store->recompute();
        return *store;
    }

    AgentIntegration::Setup hookup() { return StandInServer::hookup(dir(), command, settings.get()); }

    // The walkthrough as the shell shows it: the state decided over the store's lines, the view
    // in a window of the main window's size.
    OnboardingView& open(std::optional<OnboardingFlow::Beat> forcedAt = std::nullopt, bool forced = false)
    {
        if (!store)
            readStore();
        // Forced runs start at their beat; otherwise the flow is walked there as a signed-out
        // person on a fresh vault meets it.
        state = std::make_unique<OnboardingState>(forced, forced ? forcedAt : std::nullopt, Defaults::shared());
        state->decide(OnboardingGate::vaultHasOwnTasks(store->rawTodoLines(), ScheduleStore::starterTitles()));
        for (int i = 0; !forced && forcedAt && state->beat() != *forcedAt && i < 8; ++i)
            state->advance(false, false);
        OnboardingServices s;
        s.store = store.get();
        s.state = state.get();
        s.account = account;
        s.settings = settings.get();
        s.agents = hookup();
        // Files are handed to the desktop only where a test asks for the app's own opener.
        if (!desktopOpens)
            s.openFile = [this](const QString& path) { opened << path; };
        view = std::make_unique<OnboardingView>(s);
        view->resize(1000, 720);
        view->show();
        QApplication::setActiveWindow(view.get());
        QCoreApplication::processEvents();
        return *view;
    }

    // Steps the beats' clock and lets what it started run.
    void wait(double seconds)
    {
        BeatClock::advance(seconds);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    template <class Beat>
    Beat* beat()
    {
        QCoreApplication::processEvents();
        return view ? view->beatAs<Beat>() : nullptr;
    }

    OnboardingFlow::Beat at() const { return state->beat(); }

    StandInServer agentsServer{QStringLiteral(CORVANTIS_ONBOARDING_SCRATCH)};
    QString command = agentsServer.command();
    FixedClock clock{QDateTime(QDate(2026, 3, 10), QTime(9, 30))};
    StoreNeighbours neighbours;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<ScheduleStore> store;
    std::unique_ptr<OnboardingState> state;
    std::unique_ptr<OnboardingView> view;
    AccountService* account = nullptr;
    QStringList opened;
    bool desktopOpens = false; // the walkthrough opens files through the app's own opener
};

} // namespace corvantis::test
