#pragma once

#include "calls/DeskFixture.h"
#include "planning/CalendarReader.h"
#include "planning/IcsCalendarSource.h"
#include "store/ScheduleStore.h"
#include "support/AgentsPrinters.h"
#include "support/TestEnvironment.h"
#include "support/StandInServer.h"
#include "support/TestVault.h"
#include "ui/kit/DebugLaunch.h"
#include "ui/kit/Defaults.h"
#include "ui/kit/MotionClock.h"
#include "ui/kit/RenderHarness.h"
#include "ui/settings/SettingsRoute.h"
#include "ui/settings/SettingsServices.h"
#include "ui/settings/SettingsView.h"
#include "util/Clock.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <pwd.h>
#include <unistd.h>

namespace corvantis::test {

// Where a test puts a program agents may be pointed at: the build folder, unless the checkout
// lies in a shared temporary folder, where the app writes no command for agents at all; then a
// private folder in the person's cache.
inline QString privateScratchRoot()
{
    const auto underTemporary = [](const QString& path) {
        const QString temp = QDir(QDir::tempPath()).canonicalPath();
        for (const QString& t : {QStringLiteral("/tmp"), QStringLiteral("/var/tmp"), QStringLiteral("/dev/shm"), temp}) {
            if (!t.isEmpty() && (path == t || path.startsWith(t + u'/')))
                return true;
        }
        return false;
    };
    const QString build = QDir(QStringLiteral(CORVANTIS_SETTINGS_SCRATCH)).canonicalPath();
    if (!underTemporary(build))
        return build;
    // The account's own home, whatever HOME a test has set.
    const passwd* account = getpwuid(getuid());
    const QString cache = QString::fromLocal8Bit(account ? account->pw_dir : "") + QStringLiteral("/.cache/corvantis-test-scratch");
    QDir().mkpath(cache);
    QFile::setPermissions(cache, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return QDir(cache).canonicalPath();
}

inline bool settle(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(2);
    }
    return true;
}

inline void click(QAbstractButton* button)
{
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    button->click();
    QCoreApplication::processEvents();
}

// A person's machine in a box: a home with ~/scheduler, the app's settings and defaults files, a
// store that has read the vault, a calendar reader over a folder of .ics files, the agent hookup
// over the same home, and the clock pinned to a Tuesday morning.
class SettingsFixture : public ::testing::Test, protected TestVault {
protected:
    SettingsFixture() : TestVault(Environment{.home = true}) {}

    void SetUp() override
    {
        ASSERT_TRUE(isValid());
        ASSERT_TRUE(RenderHarness::useBundledFonts());
        MotionClock::freeze(0);
        DebugLaunch::overrideArguments(QStringList{QStringLiteral("corvantis")});
        settings = std::make_unique<QSettings>(settingsFile(), QSettings::IniFormat);
        Defaults::shared().useFile(dir() + "/defaults.ini");
        Clock::setCurrent(&clock);
    }

    void TearDown() override
    {
        sheetParts.reset();
        store.reset();
        reader = nullptr;
        Clock::setCurrent(nullptr);
        DebugLaunch::overrideArguments(std::nullopt);
        MotionClock::unfreeze();
    }

    QString dir() const { return home(); }

    // The store has read the vault once; todos.md exists so nothing is seeded.
    ScheduleStore& readStore()
    {
        if (!QFile::exists(vault("todos.md")))
            put("todos.md", "");
        auto source = std::make_unique<IcsCalendarSource>(*settings);
        auto calendar = std::make_unique<CalendarReader>(*settings, std::move(source));
        reader = calendar.get();
        ScheduleStoreOptions o;
        o.home = dir();
        o.vaultOverride = QString();
        o.defaults = settings.get();
        o.neighbours = &neighbours;
        o.calendar = reader;
        o.eventsFile = dir() + "/events.json";
        o.watcherPollMs = 500;
        o.openLedger = openLedger;
        store = std::make_unique<ScheduleStore>(std::move(o));
        calendar->setParent(store.get());
        calendar.release();
        store->git().setDelayMs(60000);
        store->recompute();
        return *store;
    }

    AgentIntegration::Setup hookup() { return StandInServer::hookup(dir(), command, settings.get()); }

    SettingsServices services()
    {
        SettingsServices s;
        s.store = store.get();
        s.calendar = reader;
        s.settings = settings.get();
        s.agents = hookup();
        s.replayOnboarding = [this] { ++replays; };
        // Folders are handed to the desktop only where a test asks for the app's own way.
        if (!desktopReveals)
            s.reveal = [this](const QString& folder, QWidget*) { revealed << folder; };
        s.chooseFolder = [this](QWidget*, const QString&) { return chosenFolder; };
        s.calls = desk;
        s.account = account;
        s.sync = &syncBoard;
        s.serviceBase = serviceBase;
        s.updates = updates;
        return s;
    }

    // A settings view in a window of the sheet's size, shown so panels come on screen.
    SettingsView& openView(SettingsCategory at = SettingsCategory::scheduler)
    {
        if (!store)
            readStore();
        route.setCategory(at);
        sheetParts = std::make_unique<QWidget>();
        sheetParts->resize(940, 640);
        view = new SettingsView(route, services(), sheetParts.get());
        view->resize(940, 640);
        sheetParts->show();
        QCoreApplication::processEvents();
        return *view;
    }

    template <class Panel>
    Panel& panel(SettingsCategory category)
    {
        route.setCategory(category);
        QCoreApplication::processEvents();
        auto* p = view->panelAs<Panel>(category);
        EXPECT_NE(p, nullptr);
        return *p;
    }

    StandInServer agentsServer{privateScratchRoot()};
    QString command = agentsServer.command();
    FixedClock clock{QDateTime(QDate(2026, 3, 10), QTime(9, 30))};
    StoreNeighbours neighbours;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<ScheduleStore> store;
    CalendarReader* reader = nullptr;
    bool openLedger = false;
    SettingsRoute route;
    SyncStatusBoard syncBoard;
    CallDesk* desk = nullptr;
    AccountService* account = nullptr;
    UpdateChecker* updates = nullptr;
    QUrl serviceBase;
    std::unique_ptr<QWidget> sheetParts;
    SettingsView* view = nullptr;
    int replays = 0;
    bool desktopReveals = false;
    QStringList revealed;
    QString chosenFolder;
};

} // namespace corvantis::test
