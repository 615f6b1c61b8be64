/*
 * Checks how stored text, launch arguments and the time of day are turned into an app style, a
 * scenery and an appearance, and how a style travels down a widget tree. The launch arguments are
 * process-wide state, so an Args object has to be alive while the resolving calls run. The last
 * test writes to the shared Defaults store and expects a widget tree under AppStyleReader to
 * follow each write.
 */
#include "ui/design/AppStyle.h"
#include "ui/design/StyleEnvironment.h"
#include "ui/kit/DebugLaunch.h"
#include "ui/kit/Defaults.h"

#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

using namespace corvantis;

namespace {
// Overrides the launch arguments for its own lifetime. The destructor drops the override instead
// of putting an earlier one back, so if two of these overlap, the end of the inner one ends the
// outer one's effect too.
struct Args {
    explicit Args(QStringList list)
    {
        // The program name takes index 0, as in argv, so the test's own words start at index 1.
        list.prepend("corvantis");
        DebugLaunch::overrideArguments(list);
    }
    ~Args() { DebugLaunch::overrideArguments(std::nullopt); }
};
} // namespace

TEST(Style, StoredAndLaunchStyles)
{
    EXPECT_EQ(appStyleFromText("window"), AppStyle::window);
    EXPECT_EQ(appStyleFromText("Window"), std::nullopt);
    {
        Args a({});
        EXPECT_EQ(resolveAppStyle("Window"), AppStyle::horizon);
        EXPECT_EQ(resolveAppStyle("soft"), AppStyle::soft);
    }
    {
        // The launch argument accepts the capital that stored text refuses, and it wins over the
        // stored soft.
        Args a({"-cv-style", "Window"});
        EXPECT_EQ(resolveAppStyle("soft"), AppStyle::window);
    }
    // A flag with no value and a flag with an unknown value both count as no override, so the
    // stored style stands.
    for (const QStringList& args : {QStringList{"-cv-style"}, QStringList{"-cv-style", "paper"}}) {
        Args a(args);
        EXPECT_EQ(appStyleLaunchOverride(), std::nullopt);
        EXPECT_EQ(resolveAppStyle("soft"), AppStyle::soft);
    }
}

TEST(Style, SceneryByHourDarkAndOverride)
{
    Args none({});
    const QTimeZone berlin("Europe/Berlin");
    auto at = [&](int h, int m) {
        return QDateTime(QDate(2026, 3, 2), QTime(h, m), berlin);
    };
    // Each pair of times sits on both sides of a boundary: morning runs from 5:00 to 10:59, noon
    // from 11:00 to 16:59, and dusk from 17:00 past midnight to 4:59.
    const struct {
        int h, m;
        Scenery expected;
    } cases[] = {{4, 59, Scenery::dusk},  {5, 0, Scenery::morning}, {10, 59, Scenery::morning},
                 {11, 0, Scenery::noon},  {16, 59, Scenery::noon},  {17, 0, Scenery::dusk},
                 {0, 30, Scenery::dusk}};
    for (const auto& c : cases)
        EXPECT_EQ(sceneryAt(at(c.h, c.m), false, berlin), c.expected) << c.h << ":" << c.m;
    EXPECT_EQ(sceneryAt(at(12, 0), true, berlin), Scenery::night);
    Args forced({"-cv-scenery", "NOON"});
    // Dark alone would give night here, so the forced scenery outranks both the dark flag and the
    // hour.
    EXPECT_EQ(sceneryAt(at(2, 0), true, berlin), Scenery::noon);
}

TEST(Style, AppearanceStorage)
{
    EXPECT_EQ(appearanceFromStorage("dark"), Appearance::dark);
    EXPECT_EQ(appearanceFromStorage("Dark"), Appearance::system);
    EXPECT_EQ(appearanceFromStorage(""), Appearance::system);
}

TEST(Style, ReaderFollowsTheStoredStyleAndSheetsReadWindowAsHorizon)
{
    Args none({});
    QTemporaryDir dir;
    Defaults::shared().useFile(dir.filePath("d.ini"));
    QWidget root;
    auto* sheet = new QWidget(&root);
    auto* inside = new QWidget(sheet);
    EXPECT_EQ(appStyleOf(inside), AppStyle::horizon);
    AppStyleReader::apply(&root);
    applySheetPaper(sheet);
    Defaults::shared().setValue("appStyle", "window");
    EXPECT_EQ(appStyleOf(&root), AppStyle::window);
    // The sheet turns window into horizon for everything inside it, while soft passes through
    // unchanged below.
    EXPECT_EQ(appStyleOf(inside), AppStyle::horizon);
    Defaults::shared().setValue("appStyle", "soft");
    EXPECT_EQ(appStyleOf(inside), AppStyle::soft);
    Defaults::shared().setValue("appStyle", "nonsense");
    EXPECT_EQ(appStyleOf(&root), AppStyle::horizon);
}
