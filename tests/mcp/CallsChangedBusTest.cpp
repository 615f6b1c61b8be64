/*
 * Checks that a change to a call is announced over D-Bus, using the real program and a bus daemon
 * started for the test. SetUp starts the daemon, connects to its address and lets a watcher count
 * the signals in m_posts; the child processes get the same address through their environment. The
 * signals arrive through Qt's event loop, so a test has to run that loop before it can compare the
 * count.
 */
#include "McpFixture.h"

#include "platform/CallsChangedBus.h"
#include "agentrecords/CallBox.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>

using namespace corvantis;

namespace {

// A private session bus, so the test neither needs nor disturbs the desktop's.
class CallsChangedBusTest : public mcp::test::McpFixture {
protected:
    // The order matters: the daemon must print its address before a connection can be made, and
    // the watcher needs that connection. Without a dbus-daemon on the computer the tests are
    // skipped.
    void SetUp() override
    {
        McpFixture::SetUp();
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            GTEST_SKIP() << "no dbus-daemon here";
        m_daemon.start(daemon, {"--session", "--nofork", "--print-address"});
        ASSERT_TRUE(m_daemon.waitForStarted());
        ASSERT_TRUE(m_daemon.waitForReadyRead(10000));
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        // The connection is opened under a name of its own, and TearDown needs the same name to
        // close it.
        m_bus.emplace(QDBusConnection::connectToBus(m_address, QStringLiteral("mcp-calls-test")));
        ASSERT_TRUE(m_bus->isConnected());
        m_watcher = std::make_unique<platform::CallsChangedWatcher>(*m_bus, nullptr);
        ASSERT_TRUE(m_watcher->isListening());
        QObject::connect(m_watcher.get(), &platform::CallsChangedWatcher::changed, [this] { ++m_posts; });
    }
    void TearDown() override
    {
        // The watcher goes first, since it uses the connection; then the handle is dropped, the
        // named connection closed and the daemon ended. After a skipped SetUp m_bus is empty, and
        // that part is left out.
        m_watcher.reset();
        if (m_bus) {
            m_bus.reset();
            QDBusConnection::disconnectFromBus(QStringLiteral("mcp-calls-test"));
        }
        m_daemon.kill();
        m_daemon.waitForFinished();
        McpFixture::TearDown();
    }

    // Starts the program with the given words and the test's home, calls folder and bus. The
    // fixture keeps ownership of the process.
    QProcess* start(const QStringList& args)
    {
        auto* p = new QProcess;
        m_processes.emplace_back(p);
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("HOME", home());
        e.insert("CORVANTIS_CALLS", home() + "/calls");
        e.insert("CORVANTIS_CALL_NO_LAUNCH", "1");
        // Without this the child would use the desktop's bus, and the watcher would hear nothing.
        e.insert("DBUS_SESSION_BUS_ADDRESS", m_address);
        p->setProcessEnvironment(e);
        p->start(CORVANTIS_MCP_BINARY, args);
        p->waitForStarted();
        return p;
    }
    // The signal count once `wanted` arrived or `patience` milliseconds passed.
    int postsAfterWaiting(int wanted, int patience = 5000)
    {
        QDeadlineTimer deadline(patience);
        // The count rises while events are processed, so the loop runs them in slices of up to 50
        // milliseconds.
        while (m_posts < wanted && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // One more pass takes in signals that are already pending, so a surplus one shows as too
        // high a count.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
        return m_posts;
    }

    QProcess m_daemon;
    QString m_address;
    std::optional<QDBusConnection> m_bus;
    std::unique_ptr<platform::CallsChangedWatcher> m_watcher;
    int m_posts = 0;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

TEST_F(CallsChangedBusTest, TheCallCommandAndTheCallToolsWakeTheDesk)
{
    CallRecord record;
    record.id = CallRecord::newID();
    record.title = QStringLiteral("Touch the key");
    record.created = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch()); // the command runs on the real clock
    record.expires = record.created.addSecs(600);
    // Written straight to the box, not through a tool, so the first signal counted is that of the
    // cancel.
    ASSERT_TRUE(CallBox(home() + "/calls").write(record));

    QProcess* cancel = start({"call", "cancel", record.id});
    ASSERT_TRUE(cancel->waitForFinished(30000));
    EXPECT_EQ(cancel->readAllStandardOutput(), "cancelled\n");
    EXPECT_FALSE(cancel->readAllStandardError().contains("QDBus")) << "the bus stays out of the explanation";
    EXPECT_EQ(postsAfterWaiting(1), 1);

    // Without arguments the program runs as the server and reads requests from standard input.
    QProcess* server = start({});
    server->write("{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"tools/call\",\"params\":{\"name\":\"call_user\","
                  "\"arguments\":{\"title\":\"Approve the sign-in\"}}}\n");
    // The end of the input lets the server finish, which the next line waits for.
    server->closeWriteChannel();
    ASSERT_TRUE(server->waitForFinished(30000));
    EXPECT_TRUE(server->readAllStandardOutput().contains("Call c_"));
    EXPECT_EQ(postsAfterWaiting(2), 2);

    QProcess* hook = start({"hook", "beat"});
    hook->write("{\"hook_event_name\":\"PostToolUse\",\"session_id\":\"s\"}");
    hook->closeWriteChannel();
    ASSERT_TRUE(hook->waitForFinished(30000));
    // Waits one second for a third signal that must not come; the count stays at the two from
    // before.
    EXPECT_EQ(postsAfterWaiting(3, 1000), 2) << "hooks post nothing";
}

} // namespace
