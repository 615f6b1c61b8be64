#include "platform/CallsChangedBus.h"

#include "agentrecords/CallBox.h"

#include <QDBusConnection>
#include <QProcess>
#include <QEventLoop>
#include <QTimer>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace corvantis;

namespace {

// A private bus for the test, so nothing depends on the machine's session bus.
class PrivateBus {
public:
    PrivateBus()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            return;
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted(5000) || !m_daemon.waitForReadyRead(5000))
            return;
        m_address = QString::fromLatin1(m_daemon.readLine().trimmed());
    }
    ~PrivateBus()
    {
        for (const QString& n : m_names)
            QDBusConnection::disconnectFromBus(n);
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
    bool ok() const { return !m_address.isEmpty(); }
    QDBusConnection connect(const QString& name)
    {
        m_names << name;
        return QDBusConnection::connectToBus(m_address, name);
    }

private:
    QProcess m_daemon;
    QString m_address;
    QStringList m_names;
};

} // namespace

TEST(CallsChangedBus, APostReachesEveryWatcher)
{
    PrivateBus bus;
    if (!bus.ok())
        GTEST_SKIP() << "no dbus-daemon";
    platform::CallsChangedWatcher watcher(bus.connect("app"), nullptr);
    ASSERT_TRUE(watcher.isListening());
    int received = 0;
    QEventLoop loop;
    QObject::connect(&watcher, &platform::CallsChangedWatcher::changed, [&] {
        ++received;
        loop.quit();
    });

    const QDBusConnection server = bus.connect("server");
    CallBox::setChangePoster([&] { platform::postCallsChanged(server); });
    CallBox::postChanged();
    CallBox::setChangePoster({});
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(received, 1);
}

TEST(CallsChangedBus, NoBusIsSilentlySkipped)
{
    const QDBusConnection none = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), "none");
    EXPECT_FALSE(platform::postCallsChanged(none));
    platform::CallsChangedWatcher watcher(none, nullptr);
    EXPECT_FALSE(watcher.isListening());
    QDBusConnection::disconnectFromBus("none");
}
