/*
 * Tests how presence and do-not-disturb are learned from desktop services over D-Bus, using fakes
 * on a private bus. The fakes are exported from one connection and the classes under test use
 * others, so requests, replies and signals cross a real bus. Replies arrive through the event
 * loop, which is why the tests wait with qWaitFor before they check values. Changing a field of a
 * fake announces nothing; where a test wants a signal it sends one itself.
 */
#include "platform/calls/DesktopFocus.h"
#include "platform/calls/DesktopPresence.h"
#include "support/PrivateBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

using namespace corvantis;
using namespace corvantis::platform;

namespace {

// The class info gives the D-Bus interface name and the slot name becomes the method name, so both
// must match what the client calls. Q_OBJECT in a source file also needs the .moc include at the
// end.
class FakeIdleMonitor : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.Mutter.IdleMonitor")
public:
    // In milliseconds: 90000 is read back below as 90 seconds.
    quint64 idle = 0;
    // Lets a test show that reading presence causes no request.
    int calls = 0;
public slots:
    quint64 GetIdletime()
    {
        ++calls;
        return idle;
    }
};

class FakeLoginManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public slots:
    QDBusObjectPath GetSession(const QString& which)
    {
        // A request for another session gets a path where nothing is registered.
        return QDBusObjectPath(which == "auto" ? "/org/freedesktop/login1/session/_31" : "/none");
    }
};

// Exported by its properties, not its slots; LockedHint is what a client reads.
class FakeSession : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Session")
    Q_PROPERTY(bool LockedHint READ lockedHint)
public:
    bool locked = false;
    bool lockedHint() const { return locked; }
};

class FakeSettingsPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // The inverse of do not disturb: banners off means focused.
    bool banners = true;
public slots:
    QDBusVariant Read(const QString& group, const QString& key)
    {
        if (group != "org.gnome.desktop.notifications" || key != "show-banners")
            return QDBusVariant(QVariant());
        // As older portals answer: the value in a second variant.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(banners)));
    }
};

// The empty last list names no invalidated properties, so a receiver finds the new values in the
// signal itself.
void sendPropertiesChanged(QDBusConnection& bus, const QString& path, const QString& interface, const QVariantMap& values)
{
    QDBusMessage m = QDBusMessage::createSignal(path, "org.freedesktop.DBus.Properties", "PropertiesChanged");
    m << interface << values << QStringList();
    bus.send(m);
}

TEST(DesktopPresence, WithNoSourceThePersonCountsAsHere)
{
    test::PrivateBus bus;
    if (!bus.ok())
        GTEST_SKIP() << "no dbus-daemon";
    DesktopPresence presence(bus.connect("app"), bus.connect("app-system"), false);
    // Leaves time for any answer to arrive, so the defaults below are not just an early reading.
    QTest::qWait(300);
    EXPECT_FALSE(presence.knowsPresence());
    EXPECT_EQ(presence.current(), MacPresence{});
    EXPECT_EQ(presence.idleSource(), DesktopPresence::IdleSource::none);
}

TEST(DesktopPresence, ValuesComeFromRepliesAndSignalsNeverFromAWait)
{
    test::PrivateBus bus;
    if (!bus.ok())
        GTEST_SKIP() << "no dbus-daemon";
    QDBusConnection desktop = bus.connect("desktop");
    FakeIdleMonitor idle;
    idle.idle = 90000;
    FakeLoginManager manager;
    FakeSession session;
    ASSERT_TRUE(desktop.registerService("org.gnome.Mutter.IdleMonitor"));
    ASSERT_TRUE(desktop.registerService("org.freedesktop.login1"));
    // For this service and the next the name alone is taken, with no object behind it. Owning the
    // display name lets the signal sent later come from its proper owner.
    ASSERT_TRUE(desktop.registerService("org.gnome.Mutter.DisplayConfig"));
    ASSERT_TRUE(desktop.registerService("org.gnome.ScreenSaver"));
    ASSERT_TRUE(desktop.registerObject("/org/gnome/Mutter/IdleMonitor/Core", &idle, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(desktop.registerObject("/org/freedesktop/login1", &manager, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(desktop.registerObject("/org/freedesktop/login1/session/_31", &session, QDBusConnection::ExportAllProperties));

    DesktopPresence presence(bus.connect("app"), bus.connect("app-system"), false);
    // Waits for the first idle sample, 90000 ms or 90 seconds, and for presence to be known.
    ASSERT_TRUE(QTest::qWaitFor([&] { return presence.current().secondsSinceInput >= 90 && presence.knowsPresence(); }, 5000));
    EXPECT_EQ(presence.idleSource(), DesktopPresence::IdleSource::mutter);
    EXPECT_FALSE(presence.current().locked);

    // No event loop runs between the two counts, so a background sample cannot raise the number.
    const int callsBefore = idle.calls;
    for (int i = 0; i < 100; ++i)
        (void)presence.current();
    EXPECT_EQ(idle.calls, callsBefore) << "reading presence asks nobody";

    // The property is changed along with the signal, so a client that asks again gets the same
    // answer.
    session.locked = true;
    sendPropertiesChanged(desktop, "/org/freedesktop/login1/session/_31", "org.freedesktop.login1.Session",
                          {{"LockedHint", true}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return presence.current().locked; }, 5000));

    // No object answers at this path, so the signal is the sole source of this value.
    sendPropertiesChanged(desktop, "/org/gnome/Mutter/DisplayConfig", "org.gnome.Mutter.DisplayConfig",
                          {{"PowerSaveMode", 3}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return presence.current().displayAsleep; }, 5000));

    // 1500 ms is far below the 60 second bound, and no signal announces it; three sampling periods
    // are allowed for it to be noticed.
    idle.idle = 1500;
    ASSERT_TRUE(QTest::qWaitFor([&] { return presence.current().secondsSinceInput < 60; }, DesktopPresence::sampleMs * 3))
        << "the idle time is sampled again in the background";
    EXPECT_TRUE(CallEscalation::isAway(presence.current())) << "locked and dark all the same";
}

TEST(DesktopFocus, TheBannerSettingAndItsChangesTellDoNotDisturb)
{
    test::PrivateBus bus;
    if (!bus.ok())
        GTEST_SKIP() << "no dbus-daemon";
    // Created before any portal name is registered, so it finds nothing to read and reports
    // neither readable nor focused.
    DesktopFocus none(bus.connect("lonely"), nullptr);
    QTest::qWait(300);
    EXPECT_EQ(none.state(), (CallFocus{false, false}));

    QDBusConnection desktop = bus.connect("portal");
    FakeSettingsPortal portal;
    portal.banners = false;
    ASSERT_TRUE(desktop.registerService("org.freedesktop.portal.Desktop"));
    ASSERT_TRUE(desktop.registerObject("/org/freedesktop/portal/desktop", &portal, QDBusConnection::ExportAllSlots));
    DesktopFocus focus(bus.connect("app"), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return focus.state().readable; }, 5000));
    EXPECT_TRUE(focus.state().focused);

    // Here the value sits in a single variant, while Read() wraps it twice, so the client has to
    // unwrap both forms.
    QDBusMessage changed = QDBusMessage::createSignal("/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
                                                      "SettingChanged");
    changed << QString("org.gnome.desktop.notifications") << QString("show-banners")
            << QVariant::fromValue(QDBusVariant(true));
    desktop.send(changed);
    // The fake still holds banners = false, so this change can only have come from the signal, not
    // from a second read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !focus.state().focused; }, 5000));
    EXPECT_TRUE(focus.state().readable);
}

} // namespace

#include "DesktopPresenceTest.moc"
