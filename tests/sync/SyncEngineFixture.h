/*
 * Gives the sync tests simulated computers and one fake service to talk to. A test puts files into
 * a device's vault, runs cycles through the real engine, store and bridge, then reads the files
 * back and compares them with the service's documents. Everything advances by processing Qt events
 * in a polling loop, so waits must go through that loop rather than a plain sleep. The fixture
 * also fixes the clock and registers two accounts.
 */
#pragma once

#include "fakeservice/FakeService.h"
#include "fakeservice/FakeSync.h"
#include "service/SessionSource.h"
#include "store/ScheduleStore.h"
#include "support/TestEnvironment.h"
#include "support/TestVault.h"
#include "sync/StoreSyncBridge.h"
#include "sync/SyncEngine.h"
#include "util/Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace corvantis::test {

// Checks the condition first, then alternates short event processing with a 2 ms sleep, and
// returns false once ms has passed. With a condition that is always false it serves as a timed
// wait.
inline bool spinUntil(const std::function<bool()>& done, int ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// One computer: its own home with a vault, a started schedule store, its own sync-state.json
// and an engine that talks to the fake service.
struct SyncDevice {
    // Declared first so that it is destroyed last: the settings, store and engine below use files
    // in this folder.
    QTemporaryDir home;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<ScheduleStore> store;
    std::shared_ptr<StoreSyncBridge> bridge;
    FixedSessionSource sessions;
    std::unique_ptr<SyncEngine> engine;
    QList<SyncEngine::Agreement> agreements;
    int ended = 0;

    SyncDevice(const QUrl& base, const ServiceSession& session, const QHash<QString, QString>& files = {})
    {
        settings = std::make_unique<QSettings>(home.path() + "/settings.ini", QSettings::IniFormat);
        // Files are written before the store exists, so it starts on this content.
        for (auto it = files.begin(); it != files.end(); ++it)
            put(it.key(), it.value());
        ScheduleStoreOptions o;
        o.home = home.path();
        // Left null because the engine does not sync a vault chosen by an override.
        o.vaultOverride = QString();
        o.defaults = settings.get();
        o.eventsFile = home.path() + "/events.json";
        o.watcherPollMs = 200;
        store = std::make_unique<ScheduleStore>(o);
        store->git().setDelayMs(50);
        store->start();
        // Waits for the watcher as the sign that the store is up before the bridge is built on it.
        spinUntil([this] { return store->fileWatcher() != nullptr; });
        bridge = std::make_shared<StoreSyncBridge>(*store);
        SyncEngineOptions e;
        e.stateFile = home.path() + "/support/sync-state.json";
        e.base = [base] { return base; };
        // The timer is off so that tests decide with kicks when a cycle runs; several of them
        // count cycles or requests exactly.
        e.schedulesTimer = false;
        e.debounceMs = 50;
        // Shorter than the 10 seconds spinUntil allows, so a single unanswered request can time
        // out before the test gives up.
        e.requestTimeoutMs = 3000;
        engine = std::make_unique<SyncEngine>(e);
        // Connected before configure(), so no cycle end is missed in the count.
        QObject::connect(engine.get(), &SyncEngine::cycleEnded, [this] { ++ended; });
        engine->setAgreementHandler([this](const SyncEngine::Agreement& a, std::function<void()> finished) {
            agreements.append(a);
            finished();
        });
        sessions.setSession(session);
        engine->configure(&sessions, bridge);
    }
    ~SyncDevice()
    {
        // The engine goes first, while the bridge and store it works with still exist. Git work is
        // then drained before the home folder is deleted.
        engine.reset();
        if (store)
            store->git().drain();
    }

    QString vault(const QString& name) const { return home.path() + "/scheduler/" + name; }
    void put(const QString& name, const QString& text) const { writeFile(vault(name), text.toUtf8()); }
    QString get(const QString& name) const { return QString::fromUtf8(readFile(vault(name))); }
    QString stateFile() const { return engine->stateFile(); }

    // One cycle, started now; true when it ran to its end.
    bool cycle()
    {
        // Taken before the kick, so a cycle that ends quickly still counts. Failed cycles count as
        // well; the outcome is in the engine's status.
        const int before = ended;
        engine->kick();
        return spinUntil([&] { return ended > before; });
    }
    // The commit subjects, newest first; with `patches`, every commit's changes as well.
    QString gitLog(bool patches = false)
    {
        store->git().drain();
        QProcess p;
        QStringList args{"-C", home.path() + "/scheduler", "log", "--format=%s"};
        if (patches)
            args << "-p";
        p.start("git", args);
        p.waitForFinished(10000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
};

class SyncEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_shared.isValid());
        Clock::setCurrent(&m_clock);
        ASSERT_TRUE(service.start());
        service.addUser("u1", "tok1");
        service.addUser("u2", "tok2");
    }
    // The global clock pointer must be cleared before m_clock is destroyed with the fixture.
    void TearDown() override { Clock::setCurrent(nullptr); }

    std::unique_ptr<SyncDevice> device(const QHash<QString, QString>& files = {},
                                       const ServiceSession& session = {"u1", "tok1"})
    {
        return std::make_unique<SyncDevice>(service.baseUrl(), session, files);
    }
    // A missing document and an empty one both give an empty string; tests that care about the
    // difference ask sync.document() directly.
    QString server(const QString& name, const QString& user = "u1") const
    {
        const auto doc = sync.document(user, name);
        return doc ? doc->content : QString();
    }

    // Today is 2026-03-10 for these tests, which makes the done entries under 2026-03-09
    // yesterday's.
    FixedClock m_clock{QDateTime(QDate(2026, 3, 10), QTime(9, 30))};
    // The devices' state and data folders and the environment; each device has a home of its own.
    TestVault m_shared;
    FakeService service;
    // Built on service, so it has to stay declared after it.
    FakeSync sync{service};
};

} // namespace corvantis::test
