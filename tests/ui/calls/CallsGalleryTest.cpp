/*
 * Renders the call panel and the hookup control in three styles, light and dark, and hands the
 * pictures to GalleryShot. The panel test fills one panel and restyles it for its six pictures;
 * the control test builds a fresh sheet for each of its six from one prepared home folder. Since
 * pictures are compared, the contents have to be the same on every run, down to clock and fonts.
 */
#include "PanelFixture.h"
#include "support/GalleryShot.h"

#include "ui/calls/AgentHookupControl.h"
#include "ui/design/AppStyle.h"
#include "ui/design/StyleEnvironment.h"
#include "ui/design/Surface.h"
#include "ui/kit/ViewEnvironment.h"

#include <QSettings>
#include <QVBoxLayout>

using namespace corvantis;
using namespace corvantis::test;

// The call panel and the agent hookup control per style and appearance: compared with
// references/ and written to the build tree's gallery/ folder for a person to look through.
namespace {

void snapshot(QWidget* w, const QString& piece, AppStyle style, bool dark)
{
    GalleryShot::perRatio(w, QStringLiteral(CORVANTIS_CALLS_GALLERY), QStringLiteral(CORVANTIS_CALLS_REFERENCES), piece,
                          style, dark);
}

using CallsGallery = PanelFixture;

TEST_F(CallsGallery, ThePanelInEveryStyleAndAppearance)
{
    write(richCall("c_rich", 65));
    write(plainCall("c_plain", 3725));
    CallRecord bare = place("c_bare", 5);
    bare.agent = "  ";
    bare.title = "Press the security key";
    bare.kind = CallKind::securityKey;
    write(bare);
    pass();
    ASSERT_TRUE(panel());
    // The damaged answer file has to be there before the desk tries to store its answer, so that
    // the attempt fails and the row shows its error state.
    ASSERT_TRUE(writeFile(box().answerPath("c_bare"), "{ damaged"));
    desk->answer("c_bare", CallOutcome::done); // cannot be stored: the row says so
    for (AppStyle style : {AppStyle::horizon, AppStyle::window, AppStyle::soft}) {
        for (bool dark : {false, true}) {
            setAppStyle(panel(), style);
            ViewEnvironment::install(panel())->setDarkOverride(dark);
            // Styles may need different heights, so the panel is fitted after the style is set and
            // before the picture is taken.
            controller->fit(false);
            snapshot(panel(), "panel", style, dark);
        }
    }
}

TEST(HookupGallery, TheHookupControlInEveryStyleAndAppearance)
{
    ASSERT_TRUE(RenderHarness::useBundledFonts());
    MotionClock::freeze(0);
    QTemporaryDir dir;
    QSettings settings(dir.path() + "/defaults.ini", QSettings::IniFormat);
    AgentIntegration::Setup setup;
    setup.home = dir.path() + "/home";
    setup.configHome = setup.home + "/.config";
    setup.command = dir.path() + "/CorvantisMCP";
    setup.defaults = &settings;
    ASSERT_TRUE(writeFile(setup.command, "#!/bin/sh\n"));
    ASSERT_TRUE(writeFile(setup.home + "/.claude.json", "{}"));
    // Valid JSON, but an array where an object is needed, which gives the second row its
    // unreadable state. The other two, an empty object and a folder with no config file yet, can
    // be wired.
    ASSERT_TRUE(writeFile(setup.home + "/.cursor/mcp.json", "[\"not an object\"]"));
    QDir().mkpath(setup.home + "/.codex");
    settings.setValue(AgentIntegration::uplinkKey, true);
    AgentIntegration::ensureRegistered(setup);

    for (AppStyle style : {AppStyle::horizon, AppStyle::window, AppStyle::soft}) {
        for (bool dark : {false, true}) {
            QWidget sheet;
            sheet.resize(440, 10);
            ViewEnvironment::install(&sheet)->setDarkOverride(dark);
            setAppStyle(&sheet, style);
            Surface::apply(&sheet, SurfaceRole::page);
            auto* column = new QVBoxLayout(&sheet);
            column->setContentsMargins(20, 20, 20, 20);
            auto* control = new AgentHookupControl(setup, nullptr, &sheet);
            column->addWidget(control);
            // The height the control needs depends on the sheet's width, so it can be worked out
            // only once the control is in the layout.
            sheet.resize(440, column->totalHeightForWidth(440));
            EXPECT_EQ(control->rowWords(), (QStringList{"wired", "config unreadable", "wired"}));
            snapshot(&sheet, "hookup", style, dark);
        }
    }
    MotionClock::unfreeze();
}

} // namespace
