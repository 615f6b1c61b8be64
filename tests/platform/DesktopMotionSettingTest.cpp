/*
 * Checks how the program learns from the desktop's settings portal whether to reduce motion. Fake
 * portals, one per protocol version, are registered on a private bus, and the setting under test
 * connects to that bus as a client would. It starts with motion on, asks the portal without
 * blocking, and then follows change signals; a caller may also wait a limited time for the first
 * answer. Portals living on the test's own thread answer only while its event loop runs, so the
 * blocking wait needs a portal on a thread of its own.
 */
#include "platform/DesktopMotionSetting.h"
#include "support/PrivateBus.h"

#include <QDBusContext>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <optional>

using namespace corvantis;
using namespace corvantis::platform;

namespace {

const char* const kGroup = "org.gnome.desktop.interface";
const char* const kKey = "enable-animations";

// A settings portal of version 1: Read only, the value in a second variant.
class OldSettingsPortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // Unset stands for a portal that does not know the key and replies with an error.
    std::optional<bool> animations;
public slots:
    QDBusVariant Read(const QString& group, const QString& key)
    {
        if (group != kGroup || key != kKey || !animations) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("no such key"));
            // The error reply has already gone out, and Qt ignores the slot's return value after
            // that.
            return {};
        }
        // Wrapped twice on purpose: the reader has to unpack two variants here but one from
        // ReadOne.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(*animations)));
    }
};

// A settings portal of version 2: ReadOne as well, the value in one variant.
class SettingsPortal : public OldSettingsPortal {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public slots:
    QDBusVariant ReadOne(const QString& group, const QString& key)
    {
        if (group != kGroup || key != kKey || !animations) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("no such key"));
            return {};
        }
        return QDBusVariant(*animations);
    }
};

// Plays the user flipping the switch. The signal carries group, key and the new value, with true
// meaning that animations are on, the opposite of reduced motion.
void announce(QDBusConnection& desktop, bool animations)
{
    QDBusMessage changed = QDBusMessage::createSignal("/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
                                                      "SettingChanged");
    changed << QString(kGroup) << QString(kKey) << QVariant::fromValue(QDBusVariant(animations));
    desktop.send(changed);
}

// Reduced motion is the animations switch turned off, whichever portal answers; without a portal
// or without the key, motion stays on.
TEST(DesktopMotionSetting, TheAnimationsSwitchOffMeansReducedMotion)
{
    enum class Portal { none, old, current };
    const struct {
        const char* what;
        Portal portal;
        std::optional<bool> animations;
        bool reduce;
    } cases[] = {
        {"animations off", Portal::current, false, true},
        {"animations on", Portal::current, true, false},
        {"animations off, an older portal", Portal::old, false, true},
        {"a portal without the key", Portal::current, std::nullopt, false},
        {"no portal", Portal::none, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new bus for each case, so no service name or object from the case before is still
        // there to answer.
        test::PrivateBus bus;
        if (!bus.ok())
            GTEST_SKIP() << "no dbus-daemon";
        QDBusConnection desktop = bus.connect("portal");
        OldSettingsPortal old;
        SettingsPortal current;
        // Both portals get the value, but only the one chosen by the case is registered below, and
        // none at all for the last.
        old.animations = current.animations = c.animations;
        if (c.portal != Portal::none) {
            ASSERT_TRUE(desktop.registerService("org.freedesktop.portal.Desktop"));
            ASSERT_TRUE(desktop.registerObject("/org/freedesktop/portal/desktop",
                                               c.portal == Portal::old ? &old : static_cast<QObject*>(&current),
                                               QDBusConnection::ExportAllSlots));
        }
        DesktopMotionSetting setting(bus.connect("app"));
        QSignalSpy changes(&setting, &MotionSetting::changed);
        // The portal shares this thread and has had no chance to run, so this shows the
        // constructor neither blocks nor guesses: it reports motion on until told otherwise.
        EXPECT_FALSE(setting.reduceMotion()) << "nothing is waited for";
        // Runs the event loop so that the portal can handle the question and the reply can come
        // back.
        QTest::qWait(300);
        EXPECT_EQ(setting.reduceMotion(), c.reduce);
        // Only a real change is signalled. Starting from false, an answer that also means false
        // must stay silent.
        EXPECT_EQ(changes.count(), c.reduce ? 1 : 0);
    }
}

TEST(DesktopMotionSetting, ItFollowsTheSwitchWhileTheProgramRuns)
{
    test::PrivateBus bus;
    if (!bus.ok())
        GTEST_SKIP() << "no dbus-daemon";
    QDBusConnection desktop = bus.connect("portal");
    SettingsPortal portal;
    portal.animations = true;
    ASSERT_TRUE(desktop.registerService("org.freedesktop.portal.Desktop"));
    ASSERT_TRUE(desktop.registerObject("/org/freedesktop/portal/desktop", &portal, QDBusConnection::ExportAllSlots));
    DesktopMotionSetting setting(bus.connect("app"));
    QSignalSpy changes(&setting, &MotionSetting::changed);
    // Lets the first read finish before the switch is flipped, so what follows is the work of the
    // signals alone. The portal says animations are on, which changes nothing and leaves the count
    // at 0.
    QTest::qWait(200);
    announce(desktop, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return setting.reduceMotion(); }, 5000));
    announce(desktop, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !setting.reduceMotion(); }, 5000));
    EXPECT_EQ(changes.count(), 2);
    // The signal carries the new reduce-motion value, not the switch: animations going off arrives
    // here as true.
    EXPECT_EQ(changes.at(0).at(0).toBool(), true);

    // Another key's change is not this one.
    QDBusMessage other = QDBusMessage::createSignal("/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
                                                    "SettingChanged");
    // The value is false, as for animations turned off, so a reader that looked at the value
    // without checking the key would wrongly report reduced motion.
    other << QString(kGroup) << QString("gtk-theme") << QVariant::fromValue(QDBusVariant(false));
    desktop.send(other);
    QTest::qWait(200);
    EXPECT_FALSE(setting.reduceMotion());
}

// The first window waits for the answer, at most the read's time: an older portal's second
// question included, and never longer where nobody answers.
TEST(DesktopMotionSetting, TheFirstAnswerCanBeWaitedFor)
{
    test::PrivateBus bus;
    if (!bus.ok())
        GTEST_SKIP() << "no dbus-daemon";
    QDBusConnection desktop = bus.connect("portal");
    // The portal answers from a thread of its own, as another program would.
    QThread elsewhere;
    // Created on the heap without a parent, because an object with a parent cannot be moved to
    // another thread.
    auto* portal = new OldSettingsPortal;
    portal->animations = false;
    portal->moveToThread(&elsewhere);
    elsewhere.start();
    ASSERT_TRUE(desktop.registerService("org.freedesktop.portal.Desktop"));
    ASSERT_TRUE(desktop.registerObject("/org/freedesktop/portal/desktop", portal, QDBusConnection::ExportAllSlots));
    {
        DesktopMotionSetting setting(bus.connect("app"), 2000);
        // Blocks this thread, which is why the portal needs its own. It knows only Read, so the
        // one wait has to cover both the failed ReadOne and the second question.
        setting.waitForFirstAnswer();
        EXPECT_TRUE(setting.reduceMotion());
    }
    desktop.unregisterObject("/org/freedesktop/portal/desktop");
    // Gives the name up so that the `silent` connection can register it below.
    desktop.unregisterService("org.freedesktop.portal.Desktop");
    elsewhere.quit();
    // The thread must have ended before the portal is deleted, or one of its slots might still be
    // running there.
    elsewhere.wait();
    delete portal;

    // A portal that never answers holds nobody past the read's time.
    QDBusConnection silent = bus.connect("silent");
    ASSERT_TRUE(silent.registerService("org.freedesktop.portal.Desktop"));
    QThread stuck;
    auto* mute = new SettingsPortal;
    // Were this answer ever delivered, `reduceMotion()` would become true, so the false checked
    // below shows the wait ended without one.
    mute->animations = false;
    mute->moveToThread(&stuck);
    ASSERT_TRUE(silent.registerObject("/org/freedesktop/portal/desktop", mute, QDBusConnection::ExportAllSlots));
    // The thread the portal lives on never runs: its calls are never answered.
    QElapsedTimer timer;
    timer.start();
    DesktopMotionSetting setting(bus.connect("app2"), 300);
    setting.waitForFirstAnswer();
    // The read's limit is 300 ms; the bound is far wider so that a slow machine does not fail the
    // test.
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_FALSE(setting.reduceMotion());
    silent.unregisterObject("/org/freedesktop/portal/desktop");
    delete mute;
}

} // namespace

#include "DesktopMotionSettingTest.moc"
