/*
 * Checks the values SurfaceSpec::of returns for a role, a style and dark or light: material,
 * radius, drop shadows, insets and seam. Nothing is drawn, since specs are plain values that can
 * be copied, edited and compared. The tests go from a sweep over all combinations, through chosen
 * entries and the relations between them, to what equality takes into account.
 */
#include "ui/design/SurfaceSpec.h"

#include <gtest/gtest.h>

using namespace corvantis;

TEST(SurfaceSpec, EveryRoleHasASpecAndRolesRoundTrip)
{
    for (SurfaceRole role : allSurfaceRoles) {
        EXPECT_EQ(surfaceRoleFromText(toText(role)), role);
        for (AppStyle style : {AppStyle::horizon, AppStyle::window, AppStyle::soft}) {
            for (bool dark : {false, true}) {
                const SurfaceSpec a = SurfaceSpec::of(role, style, dark);
                const SurfaceSpec b = SurfaceSpec::of(role, style, !dark);
                // The radius may depend on role and style but not on dark, so switching the
                // appearance recolours a surface without changing its shape.
                EXPECT_EQ(a.radius, b.radius) << toText(role).toStdString();
            }
        }
    }
    // Role names are matched exactly: a capital or an empty text gives no role rather than a
    // default one.
    EXPECT_EQ(surfaceRoleFromText("Selected"), std::nullopt);
    EXPECT_EQ(surfaceRoleFromText(""), std::nullopt);
}

TEST(SurfaceSpec, TableRules)
{
    for (bool dark : {false, true}) {
        const SurfaceSpec chip = SurfaceSpec::of(SurfaceRole::chip, AppStyle::horizon, dark);
        EXPECT_EQ(chip.material, SurfaceMaterial::clear());
        EXPECT_EQ(chip.radius, 8);
        const SurfaceSpec rail = SurfaceSpec::of(SurfaceRole::rail, AppStyle::soft, dark);
        EXPECT_EQ(rail.material, SurfaceMaterial::clear());
        EXPECT_EQ(rail.radius, 0);
        SurfaceSpec selected = SurfaceSpec::of(SurfaceRole::selected, AppStyle::horizon, dark);
        EXPECT_EQ(selected.radius, 10);
        // On horizon, selected is the card with a smaller radius. Raising 10 to 14 lets one
        // comparison cover all the other fields, and it also fixes the card's radius at 14.
        selected.radius = 14;
        EXPECT_EQ(selected, SurfaceSpec::of(SurfaceRole::card, AppStyle::horizon, dark));
        EXPECT_EQ(SurfaceSpec::tickWell(AppStyle::horizon, dark), std::nullopt);
        EXPECT_EQ(SurfaceSpec::tickWell(AppStyle::window, dark), std::nullopt);
        // Has to be an assertion that stops the test, because the next line dereferences the
        // optional.
        ASSERT_TRUE(SurfaceSpec::tickWell(AppStyle::soft, dark));
        EXPECT_EQ(SurfaceSpec::tickWell(AppStyle::soft, dark)->insets.size(), 2u);
        // primary is one colour pair in every style; page is shared by horizon and window.
        for (AppStyle style : {AppStyle::window, AppStyle::soft})
            EXPECT_EQ(SurfaceSpec::of(SurfaceRole::primary, style, dark).material,
                      SurfaceSpec::of(SurfaceRole::primary, AppStyle::horizon, dark).material);
        // The whole spec is shared here, not just the material as with primary above.
        EXPECT_EQ(SurfaceSpec::of(SurfaceRole::page, AppStyle::window, dark),
                  SurfaceSpec::of(SurfaceRole::page, AppStyle::horizon, dark));
    }
    const SurfaceSpec windowCard = SurfaceSpec::of(SurfaceRole::card, AppStyle::window, true);
    EXPECT_EQ(windowCard.material, SurfaceMaterial::solid({0x1A1E28, 0.72}));
    const SurfaceSpec softPrimary = SurfaceSpec::of(SurfaceRole::primary, AppStyle::soft, false);
    // Stops on a wrong count, as drops[1] below would otherwise read past the end.
    ASSERT_EQ(softPrimary.drops.size(), 2u);
    EXPECT_EQ(softPrimary.drops[1], (SurfaceShadow{{0xA02814, 0.35}, 3, 3, 8}));
    const SurfaceSpec softLane = SurfaceSpec::of(SurfaceRole::lane, AppStyle::soft, false);
    ASSERT_EQ(softLane.insets.size(), 2u);
    EXPECT_EQ(softLane.insets[0].ink.hex, 0xA6A08Cu); // shade first
    const SurfaceSpec horizonRail = SurfaceSpec::of(SurfaceRole::rail, AppStyle::horizon, true);
    EXPECT_EQ(horizonRail.seam, (SurfaceInk{0xFFFFFF, 0.05}));
}

TEST(SurfaceSpec, EqualityIncludesShadowOrder)
{
    SurfaceSpec a = SurfaceSpec::of(SurfaceRole::card, AppStyle::soft, false);
    SurfaceSpec b = a;
    EXPECT_EQ(a, b);
    // Leaves the same two shadows in the other order. The check works because this spec has at
    // least two drops and they differ from each other.
    std::swap(b.drops[0], b.drops[1]);
    EXPECT_NE(a, b);
}
