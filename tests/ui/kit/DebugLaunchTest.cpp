/*
 * Checks how launch arguments are read: as raw flag and value pairs, through typed readers that
 * accept a limited set of values, and as a switch that changes which mode is presented. Each block
 * installs a replacement argument list through a scoped guard, which the static readers then see
 * until the block ends.
 */
#include "ui/kit/DebugLaunch.h"

#include <gtest/gtest.h>

using namespace corvantis;

namespace {

// Keep one of these alive at a time: the override is shared static state, and the destructor
// clears it instead of bringing back an earlier list.
struct Args {
    explicit Args(QStringList list)
    {
        // A program path goes first, as in a real argument list, so the flags under test start at
        // index 1.
        list.prepend(QStringLiteral("/usr/bin/corvantis"));
        DebugLaunch::overrideArguments(list);
    }
    ~Args() { DebugLaunch::overrideArguments(std::nullopt); }
};

enum class Mode { local, scratch, custom };

} // namespace

TEST(DebugLaunch, ValueIsTheArgumentAfterTheFirstOccurrence)
{
    // The first -cv-style is followed by -cv-tab, so a flag's name can come back as a value; the
    // later pair with "soft" is not reached.
    Args a({"-cv-style", "-cv-tab", "-cv-tab", "log", "-cv-style", "soft"});
    EXPECT_EQ(DebugLaunch::value("-cv-style"), QString("-cv-tab"));
    EXPECT_EQ(DebugLaunch::value("-cv-tab"), QString("-cv-tab"));
    EXPECT_EQ(DebugLaunch::value("-cv-missing"), std::nullopt);
    EXPECT_TRUE(DebugLaunch::isPresent("-cv-style"));
    EXPECT_FALSE(DebugLaunch::isPresent("-cv-sty"));
}

TEST(DebugLaunch, LastArgumentHasNoValue)
{
    Args a({"-cv-tab"});
    EXPECT_EQ(DebugLaunch::value("-cv-tab"), std::nullopt);
    EXPECT_EQ(DebugLaunch::initialTab(), std::nullopt);
}

TEST(DebugLaunch, TypedReadersFoldCaseAndMatchWholeValues)
{
    {
        Args a({"-cv-tab", "log", "-cv-settings", "AGENTS"});
        EXPECT_EQ(DebugLaunch::initialTab(), QString("LOG"));
        EXPECT_EQ(DebugLaunch::initialSettingsCategory(), QString("agents"));
    }
    {
        Args a({"-cv-tab", "logs", "-cv-settings", "-cv-tab"});
        EXPECT_EQ(DebugLaunch::initialTab(), std::nullopt);
        EXPECT_EQ(DebugLaunch::initialSettingsCategory(), std::nullopt);
    }
    {
        Args a({"-cv-tab", " log"});
        EXPECT_EQ(DebugLaunch::initialTab(), std::nullopt);
    }
}

TEST(DebugLaunch, OnboardingBeat)
{
    {
        Args a({"-cv-onboarding", "Capacity"});
        EXPECT_EQ(DebugLaunch::onboardingBeat(), QString("capacity"));
    }
    // With "-cv-tab" as the value, the trailing "log" completes a valid tab pair, yet the beat
    // still reads as absent.
    for (const char* v : {"live", "-cv-tab", "nope"}) {
        Args a({"-cv-onboarding", v, "log"});
        EXPECT_EQ(DebugLaunch::onboardingBeat(), std::nullopt) << v;
    }
    {
        Args a({"-cv-onboarding"});
        EXPECT_TRUE(DebugLaunch::isPresent("-cv-onboarding"));
        EXPECT_EQ(DebugLaunch::onboardingBeat(), std::nullopt);
    }
}

TEST(DebugLaunch, ScreenshotModePresentsScratchAsLocal)
{
    {
        Args a({"-cv-shot"});
        EXPECT_EQ(DebugLaunch::presented(Mode::scratch), Mode::local);
        EXPECT_EQ(DebugLaunch::presented(Mode::custom), Mode::custom);
    }
    Args a({});
    EXPECT_EQ(DebugLaunch::presented(Mode::scratch), Mode::scratch);
}
