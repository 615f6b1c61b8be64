#pragma once

#include "store/ScheduleStore.h"
#include "support/AgentCall.h"
#include "support/AgentsPrinters.h"
#include "support/TestEnvironment.h"
#include "support/TestVault.h"
#include "ui/kit/Animator.h"
#include "ui/kit/Defaults.h"
#include "ui/kit/MotionClock.h"
#include "util/Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace corvantis::test {

// Spins the event loop until `done` holds or the time is up; whether it held.
inline bool waitUntil(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Widgets taken away with deleteLater() go here too, as they would in the app's loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(2);
    }
    return true;
}

inline void pump(int ms)
{
    waitUntil([] { return false; }, ms);
}

// A real store on a temporary home: ~/scheduler with the documents a test writes, private state
// and data folders, its own defaults file, git without the user's configuration, and the clock
// pinned to a Tuesday morning.
class UiStoreFixture : public ::testing::Test, protected TestVault {
protected:
    UiStoreFixture() : TestVault(Environment{.ledger = true}) {}

    void SetUp() override
    {
        ASSERT_TRUE(isValid());
        m_settings = std::make_unique<QSettings>(settingsFile(), QSettings::IniFormat);
        Defaults::shared().useFile(home() + "/defaults.ini");
        Defaults::shared().setValue(QString::fromLatin1(Defaults::Key::soundEnabled), false);
        Clock::setCurrent(&m_clock);
    }
    void TearDown() override
    {
        m_store.reset();
        Clock::setCurrent(nullptr);
        MotionClock::unfreeze();
    }

    QStringList todoLines() const { return QString::fromUtf8(get("todos.md")).split(u'\n'); }

    ScheduleStoreOptions options()
    {
        ScheduleStoreOptions o;
        o.home = home();
        o.vaultOverride = QString();
        o.defaults = m_settings.get();
        o.eventsFile = home() + "/events.json";
        o.watcherPollMs = 200;
        return o;
    }
    // A started store whose first read pass is done. Without the ledger the vault's index stays
    // closed: a list of tens of thousands of tasks is read in a fraction of the time.
    ScheduleStore& startedStore(bool ledger = true)
    {
        ScheduleStoreOptions o = options();
        o.openLedger = ledger;
        m_store = std::make_unique<ScheduleStore>(o);
        m_store->git().setDelayMs(60000);
        m_store->start();
        EXPECT_TRUE(waitUntil([&] { return m_store->fileWatcher() != nullptr; }));
        return *m_store;
    }
    ScheduleStore& store() { return *m_store; }

    // What an agent does between a screen showing a task and the person acting on it: one tool
    // call through the real agents' server on this vault; the reply's text.
    QString agent(const QString& tool, const QJsonObject& arguments)
    {
#ifdef CORVANTIS_MCP_BINARY
        const QString reply = agentCall(QStringLiteral(CORVANTIS_MCP_BINARY), home(), tool, arguments);
        EXPECT_FALSE(reply.isEmpty()) << "no reply to " << tool.toStdString();
        return reply;
#else
        ADD_FAILURE() << "the agents' server was not built";
        return {};
#endif
    }
    // Someone rewriting a document in place with `sed -i`.
    void sed(const QString& name, const QString& script) { ASSERT_TRUE(sedInPlace(vault(name), script)); }

    FixedClock m_clock{QDateTime(QDate(2026, 3, 10), QTime(9, 30))};
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<ScheduleStore> m_store;
};

} // namespace corvantis::test
