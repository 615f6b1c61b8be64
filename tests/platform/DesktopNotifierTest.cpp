/*
 * Checks the path from finished or waiting agent work to a desktop notification. The functions
 * that word the messages are tested first against a notifier that only records posts, then through
 * the real D-Bus notifier talking to a fake server on a private bus. That server declares its
 * capabilities, and the tests check that the notifier fits the body text to them. The server lives
 * on another thread because the notifier's questions block the calling one, so what it records is
 * guarded by a mutex.
 */
#include "platform/DesktopNotifier.h"

#include "support/PrivateBus.h"

#include <QDBusConnectionInterface>
#include <QMutex>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

using namespace corvantis::platform;
using corvantis::test::PrivateBus;

// A notification server on the test's own bus, answering from a thread of its own so that the
// notifier's blocking questions get their answers.
class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit FakeNotificationServer(QStringList capabilities) : m_capabilities(std::move(capabilities)) {}
    // Returns a copy made under the lock, so the test can compare it while the server thread goes
    // on appending.
    QList<std::pair<QString, QString>> shown() const
    {
        QMutexLocker lock(&m_mutex);
        return m_shown;
    }

public slots:
    // Needs no lock: the list is set in the constructor and does not change afterwards.
    QStringList GetCapabilities() { return m_capabilities; }
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body, const QStringList&,
                const QVariantMap&, int)
    {
        QMutexLocker lock(&m_mutex);
        m_shown.append({summary, body});
        // The id is the number of notifications so far, so the first is 1 and none is ever 0.
        return uint(m_shown.size());
    }

private:
    QStringList m_capabilities;
    mutable QMutex m_mutex;
    QList<std::pair<QString, QString>> m_shown;
};

namespace {

struct RecordingNotifier : Notifier {
    QList<std::pair<QString, QString>> posted;
    bool post(const QString& title, const QString& body) override
    {
        posted.append({title, body});
        return true;
    }
};

TEST(DesktopNotifierTest, AgentWorkIsAnnouncedOnePostPerItem)
{
    RecordingNotifier n;
    agentsCompleted(n, {});
    // An empty list must post nothing, not an empty notification.
    EXPECT_TRUE(n.posted.isEmpty());
    agentsCompleted(n, {"ship it", "file taxes"});
    agentsWantToSend(n, {{"review draft", "Ana"}});
    // Two finished items and one waiting to be sent make three posts, in the order of the calls;
    // items are not gathered into one.
    ASSERT_EQ(n.posted.size(), 3);
    EXPECT_EQ(n.posted[0], (std::pair<QString, QString>{"Claude closed one out", "ship it"}));
    EXPECT_EQ(n.posted[2], (std::pair<QString, QString>{"Claude wants to send this to Ana",
                                                        "review draft — waiting for you in the Coworker tab"}));
}

TEST(DesktopNotifierTest, WithoutANotificationServiceNothingIsPosted)
{
    // A name with no connection behind it gives a disconnected bus, so `post` has to report
    // failure to its caller.
    DesktopNotifier offline(QDBusConnection(QStringLiteral("no-such-connection")));
    EXPECT_FALSE(offline.available());
    EXPECT_FALSE(offline.post("t", "b"));
}

// Titles and names written by agents and co-workers are shown as the text they are, also by a
// server that reads markup in notification bodies.
TEST(DesktopNotifierTest, BodiesAreNeverReadAsMarkup)
{
    PrivateBus bus;
    if (!bus.ok())
        GTEST_SKIP() << "no dbus-daemon";
    for (const bool markup : {true, false}) {
        const QString name = markup ? "markup" : "plain";
        QDBusConnection serverBus = bus.connect("server-" + name);
        QThread thread;
        // The only difference between the two passes is "body-markup", so any difference in the
        // text shown comes from that capability.
        FakeNotificationServer server(markup ? QStringList{"body", "body-markup"} : QStringList{"body"});
        server.moveToThread(&thread);
        thread.start();
        // The object is registered before the service name, so a client that sees the name already
        // finds something to answer it.
        ASSERT_TRUE(serverBus.registerObject("/org/freedesktop/Notifications", &server, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(serverBus.registerService("org.freedesktop.Notifications"));

        DesktopNotifier notifier(bus.connect("client-" + name));
        agentsWantToSend(notifier, {{"<b>Pay</b> <a href=\"http://x\">me</a> & go", "<i>Eve</i>"}});
        EXPECT_TRUE(QTest::qWaitFor([&] { return !server.shown().isEmpty(); }, 5000));
        const QString tail = " — waiting for you in the Coworker tab";
        // A server that reads markup must get the body escaped, with < as &lt; and & as &amp;,
        // while a plain one would show those codes literally and so gets the text as written.
        const QString body = markup ? "&lt;b&gt;Pay&lt;/b&gt; &lt;a href=&quot;http://x&quot;&gt;me&lt;/a&gt; &amp; go" + tail
                                    : "<b>Pay</b> <a href=\"http://x\">me</a> & go" + tail;
        // The title keeps its <i> tags in both passes: only the body is escaped.
        EXPECT_EQ(server.shown(), (QList<std::pair<QString, QString>>{{"Claude wants to send this to <i>Eve</i>", body}}));

        serverBus.unregisterService("org.freedesktop.Notifications");
        serverBus.unregisterObject("/org/freedesktop/Notifications");
        thread.quit();
        // The server and its thread are locals of this pass, so the thread has to be finished
        // before either is destroyed. Releasing the service name above frees it for the next pass
        // on the same bus.
        thread.wait();
    }
}

} // namespace

#include "DesktopNotifierTest.moc"
