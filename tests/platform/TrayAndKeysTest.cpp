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

// The panel as tall as its content asks, within the room the screen has beside the tray: down to
// the available bottom edge under a tray at the top, up to the top edge over one at the bottom,
// smaller than its usual 600 on a small screen, and never so small it shows no plan. Placed, it
// lies on the screen and, wherever there is the room, clear of the tray.
TEST(PanelHeight, FollowsTheContentWithinTheScreensRoom)
{
    struct Case {
        const char* what;
        QRect screen;
        QRect anchor;
        int wanted;
        int height;
    };
    const QRect wide(0, 28, 1440, 872);   // 1440 by 900 under a 28-point bar
    const QRect small(0, 28, 1024, 572);  // 1024 by 600 under the same bar
    const QRect docked(0, 0, 1440, 860);  // 1440 by 900 over a 40-point bar
    const QRect top(1300, 2, 24, 24);
    const QRect bottom(1300, 868, 24, 24);
    const Case cases[] = {
        {"a short day at its usual height", wide, top, 600, 600},
        {"a crowded day grows down", wide, top, 800, 800},
        {"down to the available edge", wide, top, 1400, 899 - 25 - 6},
        {"a small screen: less than usual", small, QRect(900, 2, 24, 24), 600, 599 - 25 - 6},
        {"a small screen, crowded", small, QRect(900, 2, 24, 24), 1200, 599 - 25 - 6},
        {"a tray at the bottom grows up", docked, bottom, 800, 800},
        {"up to the top edge", docked, bottom, 1400, docked.height()},
        {"a tiny screen: the least, over the tray", QRect(0, 0, 800, 340), QRect(700, 2, 24, 24), 600,
         panelLeast},
        {"a screen shorter than the least", QRect(0, 0, 800, 240), QRect(700, 2, 24, 24), 600, 240},
        {"the pointer's spot low on the screen", wide, QRect(700, 800, 1, 1), 1400, 800 - 6 - 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int height = panelHeight(c.anchor, c.wanted, c.screen);
        EXPECT_EQ(height, c.height);
        const QSize size(380, height);
        const QRect placed(panelPosition(c.anchor, size, c.screen), size);
        EXPECT_TRUE(c.screen.contains(placed));
        if (height < c.wanted && height > panelLeast) {
            EXPECT_FALSE(placed.intersects(c.anchor.adjusted(0, -5, 0, 5))) << "over the tray";
        }
    }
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
