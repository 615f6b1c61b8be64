/*
 * Draws the shell's windows with fixed fonts, tasks and clock, and compares each picture with a
 * stored reference. A test sets any launch arguments first, because the settings route is read
 * from them while the window's context is made. shot() then builds and settles a window of one
 * look, and check() saves its picture and compares it.
 */
#include "ShellFixture.h"

#include "ui/art/StylePicker.h"
#include "ui/design/AppStyle.h"
#include "ui/kit/RenderHarness.h"
#include "ui/kit/ViewEnvironment.h"
#include "ui/shell/PanelWindow.h"
#include "ui/settings/SettingsServices.h"
#include "ui/settings/SettingsView.h"
#include "ui/shell/SidebarRail.h"

#include <QSettings>
#include <QTest>

using namespace corvantis;
using namespace corvantis::test;

// The main window, its rail, the launch splash and the settings sheet per style and appearance:
// written whole to the build tree's gallery/ folder, and compared at half size with references/.
namespace {

class ShellGallery : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        ASSERT_TRUE(RenderHarness::useBundledFonts());
        // Replaces the base fixture's list. These titles and times are drawn, so a change here can
        // call for new references. The last task is deferred to ten days after the clock's date.
        put("todos.md", "# Todos\n\n"
                        "- [ ] Review the quarterly plan | project: Atlas | effort: 45m | priority: 1\n"
                        "- [ ] Reply to Jonas about the migration | project: Atlas | effort: 15m\n"
                        "- [ ] Write the release notes | project: Corvantis | effort: 1h\n"
                        "- [ ] Sketch the onboarding flow | effort: 2h | defer: 2026-03-20\n");
        put("done.md", "## 2026-03-10\n- [x] Water the plants | effort: 5m | at: 08:40\n");
        m_clock.set(QDateTime(QDate(2026, 3, 10), QTime(8, 30)));
    }

    // A window of the given look, shown, with its store read and its springs settled.
    MainWindow& shot(AppStyle style, bool dark)
    {
        Defaults::shared().setValue("appStyle", toText(style));
        auto w = std::make_unique<MainWindow>(context());
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        // Appearance and motion are fixed before show(), so that the first drawing already uses
        // them.
        auto* env = ViewEnvironment::install(w.get());
        env->setDarkOverride(dark);
        env->setReduceMotion(true);
        w->setSystemTop(0);
        w->show();
        // A test's windows share one store: the first waits for the file to be read, later ones
        // find the lines there and have only the pause below to settle.
        EXPECT_TRUE(waitFor([&] { return !shellStore().rawTodoLines().isEmpty(); }));
        QTest::qWait(400);
        m_windows.push_back(std::move(w));
        return *m_windows.back();
    }

    static QString look(AppStyle style, bool dark)
    {
        return toText(style) + (dark ? "-dark" : "-light");
    }

    static void check(const QImage& image, const QString& name)
    {
        // Written before the comparison, so a mismatch still leaves the full-size picture to look
        // at. A failed ASSERT here leaves check() only, not the test that called it.
        ASSERT_TRUE(RenderHarness::writePng(image, QStringLiteral(CORVANTIS_SHELL_GALLERY) + "/" + name + ".png"));
        // A rail 216 pixels wide is compared at 108.
        const QImage half = image.scaled(image.size() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QString ref = QStringLiteral(CORVANTIS_SHELL_REFERENCES) + "/" + name + ".png";
        EXPECT_EQ(RenderHarness::matchReference(half, ref, 24, 0.02), QString()) << ref.toStdString();
    }
};

} // namespace

TEST_F(ShellGallery, TheMainWindowAndItsRailInEveryStyleAndAppearance)
{
    LaunchArgs args({"-cv-shot"});
    for (AppStyle style : {AppStyle::horizon, AppStyle::window, AppStyle::soft}) {
        for (bool dark : {false, true}) {
            MainWindow& w = shot(style, dark);
            const QImage whole = RenderHarness::render(&w, 1);
            check(whole, "main-window-" + look(style, dark));
            // At scale 1 a point is one pixel, so the rail's 216 points can be cut straight from
            // the picture; in the double-size render the same rectangle would hold half its width.
            const QRect rail(QPoint(0, 0), QSize(216, w.height()));
            check(whole.copy(rail), "rail-" + look(style, dark));
            // Twice the pixels, for a person to look at.
            ASSERT_TRUE(RenderHarness::writePng(RenderHarness::render(&w, 2),
                                                QStringLiteral(CORVANTIS_SHELL_GALLERY) + "/main-window-" +
                                                    look(style, dark) + "@2x.png"));
        }
    }
}

TEST_F(ShellGallery, TheLaunchSplashFrozenAtItsMoments)
{
    for (bool dark : {false, true}) {
        for (const char* at : {"0.2", "1.38", "1.75"}) {
            // Made inside the loop, so each window is built under its own moment and the override
            // ends with the round.
            LaunchArgs args({"-cv-launch", "-cv-launch-at", at});
            MainWindow& w = shot(AppStyle::horizon, dark);
            // Asked after shot()'s pause: if the splash were over by now, the picture would show
            // the window without it.
            ASSERT_TRUE(w.splashing());
            check(RenderHarness::render(&w, 1), QStringLiteral("splash-%1-at-%2").arg(dark ? "dark" : "light", at));
        }
    }
}

// The settings sheet as the app shows it (its settings view, not the place-holder), on the
// application category with the style picker, in every style and appearance: the picker's
// selected card is the style the window is drawn in.
TEST_F(ShellGallery, TheSettingsSheetWithTheStylePicker)
{
    QSettings appSettings(home() + "/corvantis.conf", QSettings::IniFormat);
    ShellScreens::setSettings([&appSettings](const ShellContext& c, QWidget* parent) -> QWidget* {
        SettingsServices services;
        services.store = &c.store;
        services.settings = &appSettings;
        return new SettingsView(c.settingsRoute, services, parent);
    });
    // Resets the registered screen however the test ends, including the early return of a failed
    // ASSERT, so later tests do not get this builder.
    struct Unregister {
        ~Unregister() { ShellScreens::reset(); }
    } unregister;
    for (AppStyle style : {AppStyle::horizon, AppStyle::window, AppStyle::soft}) {
        for (bool dark : {false, true}) {
            LaunchArgs args({"-cv-shot", "-cv-settings", "application"});
            // context() would hand out the route kept from the round before. Dropping it once the
            // arguments are set has each window's route read from them anew.
            m_route.reset();
            MainWindow& w = shot(style, dark);
            ASSERT_TRUE(w.settingsShown());
            ASSERT_NE(w.findChild<SettingsView*>(), nullptr);
            auto* picker = w.findChild<StylePicker*>();
            ASSERT_NE(picker, nullptr);
            EXPECT_TRUE(picker->option(style)->isSelected());
            check(RenderHarness::render(&w, 1), "settings-application-" + look(style, dark));
        }
    }
}

TEST_F(ShellGallery, ThePanelsPlainState)
{
    for (bool dark : {false, true}) {
        shellStore().start();
        ASSERT_TRUE(waitFor([&] { return !shellStore().rawTodoLines().isEmpty(); }));
        PanelWindow panel(context());
        ViewEnvironment::install(&panel)->setDarkOverride(dark);
        // The panel is drawn without being shown, so it is given its size by hand first.
        panel.adjustSize();
        check(RenderHarness::render(&panel, 1), QStringLiteral("panel-%1").arg(dark ? "dark" : "light"));
    }
}
