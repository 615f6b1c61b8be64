/*
 * Checks the desktop side of calls: finding and launching an installed application, volume
 * arithmetic, and how volume control and clip playback behave when their backend or media is
 * absent. Application lookups run against desktop entries written to temporary folders, and a
 * recording callback takes the place of the launcher, so nothing is started. The volume arithmetic
 * works on plain PulseAudio structures and needs no server.
 */
#include "platform/calls/DesktopApps.h"
#include "platform/calls/PulseVolume.h"
#include "platform/calls/SoundEffectPlayer.h"

#include "support/TestEnvironment.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace corvantis;
using namespace corvantis::platform;

namespace {

// An app name comes from a call record anyone can write: it only ever names an installed
// application, and what runs is the desktop's launcher with that entry, never the name.
TEST(DesktopApps, OnlyInstalledApplicationsAreBroughtForward)
{
    QTemporaryDir user;
    QTemporaryDir system;
    ASSERT_TRUE(test::writeFile(system.path() + "/applications/org.mozilla.firefox.desktop",
                                "[Desktop Entry]\nType=Application\nName=Firefox Web Browser\nExec=firefox %u\n"));
    ASSERT_TRUE(test::writeFile(system.path() + "/applications/gnome/org.gnome.Terminal.desktop",
                                "[Desktop Entry]\nName=Terminal\nType=Application\nExec=gnome-terminal\n"));
    ASSERT_TRUE(test::writeFile(system.path() + "/applications/secret.desktop",
                                "[Desktop Entry]\nType=Application\nName=Secret\nExec=secret\n"));
    // Has the same file name as the system entry above; being hidden in the folder listed first,
    // it masks that one, so Secret is not found at all.
    ASSERT_TRUE(test::writeFile(user.path() + "/applications/secret.desktop",
                                "[Desktop Entry]\nType=Application\nName=Secret\nHidden=true\n"));
    ASSERT_TRUE(test::writeFile(system.path() + "/applications/docs.desktop",
                                "[Desktop Entry]\nType=Link\nName=Docs\nURL=https://example.com\n"));
    // Order is precedence: the user's folder comes before the system's.
    const QStringList folders{user.path(), system.path()};

    struct Case {
        const char* app;
        QString entry; // empty: no entry
    };
    // Matching ignores case and surrounding spaces and accepts the full name, the file name
    // without its suffix, or the shorter "Firefox". An entry in a subfolder is found too, while
    // one of type Link is not.
    const Case cases[] = {
        {"firefox web browser", system.path() + "/applications/org.mozilla.firefox.desktop"},
        {"  Firefox ", system.path() + "/applications/org.mozilla.firefox.desktop"},
        {"org.mozilla.firefox", system.path() + "/applications/org.mozilla.firefox.desktop"},
        {"Terminal", system.path() + "/applications/gnome/org.gnome.Terminal.desktop"},
        {"Secret", {}},
        {"Docs", {}},
        {"firefox; rm -rf ~", {}},
        {"../../../bin/sh", {}},
        {"$(touch pwned)", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        const auto found = DesktopApps::entryFor(c.app, folders);
        // A missing entry becomes a null string, which compares equal to the empty one in the
        // table.
        EXPECT_EQ(found.value_or(QString()), c.entry) << c.app;
        QStringList ran;
        const bool started = DesktopApps::bringForward(c.app, folders, [&](const QString& program, const QStringList& args) {
            ran << program << args;
            return true;
        });
        EXPECT_EQ(started, !c.entry.isEmpty()) << c.app;
        // With no entry the launcher must not be called, so the recorded list stays empty.
        const QStringList expected = c.entry.isEmpty() ? QStringList() : QStringList{"gio", "launch", c.entry};
        EXPECT_EQ(ran, expected) << c.app;
    }
}

TEST(PulseLevels, TheBalanceBetweenChannelsIsKept)
{
    pa_cvolume stereo;
    pa_cvolume_init(&stereo);
    // pa_cvolume_init leaves no usable channel count, so it is set by hand.
    stereo.channels = 2;
    stereo.values[0] = PA_VOLUME_NORM / 2;
    stereo.values[1] = PA_VOLUME_NORM / 4;
    // The level is that of the loudest channel as a share of PA_VOLUME_NORM: 0.5 here, where an
    // average would give 0.375.
    EXPECT_FLOAT_EQ(PulseLevels::level(stereo), 0.5f);
    // Going from 0.5 to 0.45 scales both channels by 0.9, so the right one goes from 0.25 to
    // 0.225.
    const pa_cvolume raised = PulseLevels::scaled(stereo, 0.45f);
    EXPECT_NEAR(PulseLevels::level(raised), 0.45f, 0.001f);
    EXPECT_NEAR(double(raised.values[1]) / double(raised.values[0]), 0.5, 0.001) << "left stays twice right";
    const pa_cvolume back = PulseLevels::scaled(raised, 0.5f);
    // Two scalings round to whole volume steps, hence the tolerance of two.
    EXPECT_NEAR(double(back.values[0]), double(stereo.values[0]), 2.0);
    EXPECT_NEAR(double(back.values[1]), double(stereo.values[1]), 2.0);

    // Silence has no balance to keep and no level to divide by, so both channels get the target.
    pa_cvolume silent;
    pa_cvolume_set(&silent, 2, PA_VOLUME_MUTED);
    const pa_cvolume lifted = PulseLevels::scaled(silent, 0.45f);
    EXPECT_NEAR(PulseLevels::level(lifted), 0.45f, 0.001f);
    EXPECT_EQ(lifted.values[0], lifted.values[1]);
}

TEST(PulseVolume, WithoutASoundServerNothingIsKnownAndNothingWaits)
{
    // Set before PulseVolume is constructed, so that it looks for this missing socket.
    test::ScopedEnv server("PULSE_SERVER", "unix:/nonexistent/pulse/native");
    QElapsedTimer t;
    // Started before construction, so time spent connecting counts against the limit as well.
    t.start();
    PulseVolume volume;
    EXPECT_EQ(volume.read(), std::nullopt);
    volume.set({0.45f, false});
    EXPECT_EQ(volume.read(), std::nullopt);
    EXPECT_LT(t.elapsed(), 2000);
}

TEST(SoundEffectPlayer, AClipThatCannotPlayNeverHangsTheVoice)
{
    SoundEffectPlayer player;
    bool finished = false;
    // Both results are acceptable: a refused clip returns false without running the callback, an
    // accepted one must run it once events are processed.
    const bool started = player.play(QUrl("qrc:/no/such/clip.wav"), [&] { finished = true; });
    if (started)
        EXPECT_TRUE(QTest::qWaitFor([&] { return finished; }, 5000)) << "a clip that fails reports its end";
    else
        EXPECT_FALSE(finished) << "never from within play()";
}

} // namespace
