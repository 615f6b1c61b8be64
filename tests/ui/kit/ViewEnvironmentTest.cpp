/*
 * Checks how settings pass down a widget tree: a lookup goes to the nearest environment at or
 * above a widget, which can hold a value, derive one from its parent's, or inherit it. Darkness
 * and reduced motion add process-wide sources beneath that, and a change in those must reach the
 * installed environments. Those sources are shared objects, so the cases put back the settings
 * they force.
 */
#include "ui/kit/ColorScheme.h"
#include "ui/kit/MotionPreference.h"
#include "ui/kit/ViewEnvironment.h"

#include <QSignalSpy>
#include <QWidget>
#include <gtest/gtest.h>

using namespace corvantis;

TEST(ViewEnvironment, NearestEnvironmentAndInheritance)
{
    QWidget root;
    auto* sheet = new QWidget(&root);
    auto* leaf = new QWidget(sheet);
    EXPECT_EQ(ViewEnvironment::of(leaf), nullptr);
    EXPECT_FALSE(ViewEnvironment::valueFor(leaf, "k").isValid());

    auto* top = ViewEnvironment::install(&root);
    // Installing twice on one widget gives back the same environment, so values already set there
    // survive.
    EXPECT_EQ(ViewEnvironment::install(&root), top);
    top->setValue("style", 1);
    EXPECT_EQ(ViewEnvironment::of(leaf), top);
    EXPECT_EQ(ViewEnvironment::valueFor(leaf, "style").toInt(), 1);

    auto* inner = ViewEnvironment::install(sheet);
    // The function is applied to the parent's current value at lookup: 1 gives 10 here, and 2
    // gives 20 once the top value changes.
    inner->setDerived("style", [](const QVariant& v) { return QVariant(v.toInt() * 10); });
    EXPECT_EQ(inner->parentEnvironment(), top);
    EXPECT_EQ(ViewEnvironment::valueFor(leaf, "style").toInt(), 10);

    // A change above reaches the nested environment's listeners and value.
    QSignalSpy spy(inner, &ViewEnvironment::changed);
    top->setValue("style", 2);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(ViewEnvironment::valueFor(leaf, "style").toInt(), 20);
    // A plain value replaces the derivation, so the 2 above no longer counts.
    inner->setValue("style", 7);
    EXPECT_EQ(ViewEnvironment::valueFor(leaf, "style").toInt(), 7);
}

TEST(ViewEnvironment, DarknessFollowsOverrideThenAppScheme)
{
    ColorScheme& scheme = ColorScheme::shared();
    // The scheme outlives the case, so its forced state is saved here and restored at the end.
    const auto forcedBefore = scheme.forced();
    QWidget root;
    auto* child = new QWidget(&root);
    auto* env = ViewEnvironment::install(&root);
    QSignalSpy spy(env, &ViewEnvironment::changed);

    scheme.setForced(true);
    EXPECT_TRUE(ViewEnvironment::isDarkFor(child));
    scheme.setForced(false);
    EXPECT_FALSE(ViewEnvironment::isDarkFor(child));
    EXPECT_GE(spy.count(), 2);

    env->setDarkOverride(true);
    EXPECT_TRUE(ViewEnvironment::isDarkFor(child));
    scheme.setForced(std::nullopt);
    // With nothing forced and a light system, only the override can still make the child dark;
    // clearing it brings back light.
    scheme.setSystemDark(false);
    EXPECT_TRUE(ViewEnvironment::isDarkFor(child));
    env->setDarkOverride(std::nullopt);
    EXPECT_FALSE(ViewEnvironment::isDarkFor(child));
    scheme.setForced(forcedBefore);
}

// Reduced motion is the desktop's unless an environment sets it: a change of the desktop's
// reaches every window root and what is nested in it at once, and a value set here wins.
TEST(ViewEnvironment, ReducedMotionFollowsTheDesktopUnlessSetHere)
{
    MotionPreference& desktop = MotionPreference::shared();
    QWidget window;
    auto* sheet = new QWidget(&window);
    auto* leaf = new QWidget(sheet);
    // A separate window with no environment, to show that the desktop's setting is the last resort
    // there too.
    QWidget bare;
    auto* top = ViewEnvironment::install(&window);
    auto* inner = ViewEnvironment::install(sheet);
    QSignalSpy topSpy(top, &ViewEnvironment::changed);
    QSignalSpy innerSpy(inner, &ViewEnvironment::changed);
    EXPECT_FALSE(ViewEnvironment::reduceMotionFor(leaf));

    desktop.setReduced(true);
    EXPECT_TRUE(ViewEnvironment::reduceMotionFor(leaf));
    EXPECT_TRUE(ViewEnvironment::reduceMotionFor(&bare)) << "also where no environment is installed";
    // The inner environment sits under one that also hears the change, yet each signals exactly
    // once.
    EXPECT_EQ(topSpy.count(), 1);
    EXPECT_EQ(innerSpy.count(), 1);
    EXPECT_EQ(innerSpy.first().first().toByteArray(), QByteArray("reduceMotion"));

    // Set on the sheet, the value covers the leaf below it but leaves the window above following
    // the desktop.
    inner->setReduceMotion(false);
    EXPECT_FALSE(ViewEnvironment::reduceMotionFor(leaf));
    EXPECT_TRUE(ViewEnvironment::reduceMotionFor(&window));
    desktop.setReduced(false);
    EXPECT_FALSE(ViewEnvironment::reduceMotionFor(&window));
}
