#include "platform/shell/GlobalHotKeys.h"
#include "platform/shell/TrayIcon.h"
#include "support/Xvfb.h"

#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

using namespace corvantis::platform;
using namespace corvantis::test;

TEST(PanelPosition, DropsFromTheTrayAndStaysOnTheScreen)
{
    const QRect screen(0, 0, 1280, 800);
    const QSize panel(360, 500);
    // A tray at the top: under the icon, centred on it.
    EXPECT_EQ(panelPosition(QRect(600, 0, 24, 24), panel, screen), QPoint(431, 30));
    // At the bottom: above it.
    EXPECT_EQ(panelPosition(QRect(600, 776, 24, 24), panel, screen), QPoint(431, 776 - 6 - 500));
    // Near the right edge: pulled back onto the screen.
    EXPECT_EQ(panelPosition(QRect(1270, 0, 10, 24), panel, screen).x(), 1280 - 360);
    // No geometry from the tray: the pointer's spot stands in, still on screen.
    EXPECT_EQ(panelPosition(QRect(5, 5, 1, 1), panel, screen), QPoint(0, 12));
}

namespace {

void pressKeys(const QByteArray& display, const QString& keys)
{
    QProcess xdotool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", QString::fromLatin1(display));
    xdotool.setProcessEnvironment(env);
    xdotool.start("xdotool", {"key", keys});
    xdotool.waitForFinished(5000);
}

} // namespace

TEST(GlobalHotKeys, ControlAltGAndPRunTheirActionsOnX11)
{
    XvfbDisplay display;
    if (!display.ok() || QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "needs Xvfb and xdotool (scripts/install-deps.sh installs them)";
    int goAround = 0;
    int openApp = 0;
    {
        GlobalHotKeys keys([&] { ++goAround; }, [&] { ++openApp; }, display.name());
        ASSERT_TRUE(keys.connected());
        EXPECT_TRUE(keys.isRegistered(GlobalHotKeys::Key::goAround));
        EXPECT_TRUE(keys.isRegistered(GlobalHotKeys::Key::openApp));

        pressKeys(display.name(), "ctrl+alt+g");
        pressKeys(display.name(), "ctrl+alt+g");
        EXPECT_TRUE(QTest::qWaitFor([&] { return goAround == 2; }, 3000));
        pressKeys(display.name(), "ctrl+alt+p");
        EXPECT_TRUE(QTest::qWaitFor([&] { return openApp == 1; }, 3000));
        // Other modifiers trigger nothing.
        pressKeys(display.name(), "ctrl+g");
        pressKeys(display.name(), "alt+p");
        QTest::qWait(300);
        EXPECT_EQ(goAround, 2);
        EXPECT_EQ(openApp, 1);
    }
    // Released: both combinations are free for other programs at once.
    int screen = 0;
    xcb_connection_t* other = xcb_connect(display.name().constData(), &screen);
    ASSERT_EQ(xcb_connection_has_error(other), 0);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    const int g = GlobalHotKeys::keycodeForName(other, "AC05");
    ASSERT_GT(g, 0);
    auto cookie = xcb_grab_key_checked(other, 1, root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, xcb_keycode_t(g),
                                       XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    xcb_generic_error_t* error = xcb_request_check(other, cookie);
    EXPECT_EQ(error, nullptr);
    free(error);

    // While another program holds control-alt-G, it is skipped without a word and P still works.
    GlobalHotKeys keys([&] { ++goAround; }, [&] { ++openApp; }, display.name());
    EXPECT_FALSE(keys.isRegistered(GlobalHotKeys::Key::goAround));
    EXPECT_TRUE(keys.isRegistered(GlobalHotKeys::Key::openApp));
    pressKeys(display.name(), "ctrl+alt+p");
    EXPECT_TRUE(QTest::qWaitFor([&] { return openApp == 2; }, 3000));
    EXPECT_EQ(goAround, 2);
    xcb_disconnect(other);
}

TEST(GlobalHotKeys, WithoutADisplayNothingIsRegistered)
{
    GlobalHotKeys keys([] {}, [] {}, ":987654");
    EXPECT_FALSE(keys.connected());
    EXPECT_FALSE(keys.isRegistered(GlobalHotKeys::Key::goAround));
}
