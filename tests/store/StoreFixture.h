#pragma once

#include "support/AgentCall.h"
#include "support/TestEnvironment.h"
#include "support/TestVault.h"
#include "store/ScheduleStore.h"
#include "util/Clock.h"
#include "util/VaultLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QFile>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>
#include <memory>

namespace corvantis::test {

// Spins the event loop until `done` holds or the time is up; whether it held.
inline bool waitFor(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

inline void spin(int ms)
{
    waitFor([] { return false; }, ms);
}

// Runs git in `dir` and returns its standard output.
inline QString git(const QString& dir, const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("git"), QStringList{QStringLiteral("-C"), dir} + args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Another writer of the vault, as the MCP server is: it reads, changes and replaces todos.md
// while holding the vault lock, and takes its time doing so.
class SlowLockedWriter {
public:
    SlowLockedWriter(QString vaultDir, std::function<QString(QString)> change, QString name = "todos.md")
    {
        m_thread = std::thread([this, vaultDir, change, name] {
            const VaultLock lock(vaultDir);
            const QString path = vaultDir + "/" + name;
            const QString before = QString::fromUtf8(readFile(path));
            m_holding = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            writeFile(path + ".tmp", change(before).toUtf8());
            ::rename(QFile::encodeName(path + ".tmp").constData(), QFile::encodeName(path).constData());
        });
        while (!m_holding)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~SlowLockedWriter() { m_thread.join(); }

private:
    std::atomic<bool> m_holding{false};
    std::thread m_thread;
};

// Records what the store hands its neighbours.
class RecordingNeighbours : public StoreNeighbours {
public:
    int registrations = 0;
    QList<QStringList> completed;
    void ensureAgentsRegistered() override { ++registrations; }
    void agentsCompleted(const QStringList& titles) override { completed.append(titles); }
};

// A temporary home with ~/scheduler, private state and data folders, its own settings file,
// and the clock pinned to a weekday morning.
class StoreFixture : public ::testing::Test, protected TestVault {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(isValid());
        m_settings = std::make_unique<QSettings>(settingsFile(), QSettings::IniFormat);
        Clock::setCurrent(&m_clock);
    }
    void TearDown() override
    {
        m_store.reset();
        Clock::setCurrent(nullptr);
    }

    ScheduleStoreOptions options()
    {
        ScheduleStoreOptions o;
        o.home = home();
        o.vaultOverride = QString();
        o.defaults = m_settings.get();
        o.neighbours = &neighbours;
        o.eventsFile = home() + "/events.json";
        o.watcherPollMs = 500;
        return o;
    }
    ScheduleStore& makeStore(ScheduleStoreOptions o)
    {
        m_store = std::make_unique<ScheduleStore>(std::move(o));
        m_store->git().setDelayMs(150);
        return *m_store;
    }
    ScheduleStore& makeStore() { return makeStore(options()); }

    // What an agent does between a screen showing a task and the person acting on it: one tool
    // call through the real agents' server on this vault. The reply's text.
    QString agent(const QString& tool, const QJsonObject& arguments)
    {
#ifdef CORVANTIS_MCP_BINARY
        const QString reply = agentCall(QStringLiteral(CORVANTIS_MCP_BINARY), home(), tool, arguments);
        EXPECT_FALSE(reply.isEmpty()) << "no reply to " << tool.toStdString();
        return reply;
#else
        // Fixtures built into other test folders have no agents' server.
        Q_UNUSED(tool);
        Q_UNUSED(arguments);
        ADD_FAILURE() << "the agents' server was not built";
        return {};
#endif
    }
    // Someone rewriting a document in place with `sed -i`.
    void sed(const QString& name, const QString& script) { ASSERT_TRUE(sedInPlace(vault(name), script)); }
    // A started store whose first read pass is done.
    ScheduleStore& startedStore()
    {
        ScheduleStore& s = makeStore();
        s.start();
        EXPECT_TRUE(waitFor([&] { return s.fileWatcher() != nullptr; }));
        return s;
    }

    FixedClock m_clock{QDateTime(QDate(2026, 3, 10), QTime(9, 30))};
    RecordingNeighbours neighbours;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<ScheduleStore> m_store;
};

} // namespace corvantis::test
