/*
 * Checks that a "calls changed" post on one D-Bus connection reaches a watcher on another, and
 * that both ends do nothing without a bus. The first test runs on a private bus and is skipped
 * where no daemon can be started.
 */
#include "platform/CallsChangedBus.h"

#include "agentrecords/CallBox.h"
#include "support/PrivateBus.h"

#include <QDBusConnection>
#include <QProcess>
#include <QEventLoop>
#include <QTimer>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace corvantis;

using corvantis::test::PrivateBus;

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
    // The poster captures the local `server` by reference, so it is taken out again as soon as it
    // has been used.
    CallBox::setChangePoster({});
    // Ends the loop after five seconds if no signal comes; `received` is then 0 and the test fails
    // rather than hangs.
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
