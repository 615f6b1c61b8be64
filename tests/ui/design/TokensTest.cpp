/*
 * Checks that design colours resolve to the right value for dark and for light, that the lamp
 * table holds its own letters and no others, and that a change of appearance reaches a widget that
 * already exists. A Color stays unresolved until it is used, which is what lets the last test
 * recolour one Swatch several times. That test works on the shared ColorScheme and puts the forced
 * value back when it is done.
 */
#include "ui/design/AppStyle.h"
#include "ui/design/Chrome.h"
#include "ui/design/InkLabel.h"
#include "ui/design/OV.h"
#include "ui/kit/ColorScheme.h"
#include "ui/kit/RenderHarness.h"
#include "ui/kit/ViewEnvironment.h"

#include <QPainter>
#include <gtest/gtest.h>

using namespace corvantis;

namespace {
QColor tokenRgb(quint32 hex)
{
    return QColor::fromRgb(int(hex >> 16), int((hex >> 8) & 0xFF), int(hex & 0xFF));
}

// Resolves its colour in each paint instead of once in the constructor, so the next render after a
// change of appearance shows the new value.
class Swatch : public QWidget {
public:
    explicit Swatch(Color c) : m_color(std::move(c)) { resize(4, 4); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), m_color.resolve(ViewEnvironment::isDarkFor(this)));
    }

private:
    Color m_color;
};
} // namespace

TEST(Tokens, OVColoursResolvePerAppearance)
{
    EXPECT_EQ(OV::bone().resolve(true), tokenRgb(0xF2F0EC));
    EXPECT_EQ(OV::bone().resolve(false), tokenRgb(0x171B14));
    EXPECT_EQ(OV::whisper().resolve(true), tokenRgb(0x9BA1AE));
    EXPECT_EQ(OV::smoke().resolve(true), tokenRgb(0xAEB3BF));
    EXPECT_EQ(OV::smoke().resolve(false), tokenRgb(0x5A6054));
    EXPECT_NEAR(OV::unlit().resolve(true).alphaF(), 0.55, 0.01);
    // QColor::rgb() reports full alpha, so the colour is compared here apart from the 0.55 opacity
    // checked above.
    EXPECT_EQ(OV::unlit().resolve(true).rgb(), tokenRgb(0x2A2A31).rgb());
    // A group is marked by a fill in dark and by a stroke in light; the one not in use is fully
    // transparent.
    EXPECT_EQ(OV::groupingFill().resolve(false).alpha(), 0);
    EXPECT_GT(OV::groupingFill().resolve(true).alpha(), 0);
    EXPECT_EQ(OV::groupingStroke().resolve(true).alpha(), 0);
    EXPECT_EQ(OV::groupingStroke().resolve(false).rgb(), tokenRgb(0x8A9184).rgb());
    // Stops on a wrong count before the first entry is read.
    ASSERT_EQ(OV::projectInks().size(), 7u);
    EXPECT_EQ(OV::projectInks()[0], Color::rail(Tokens::afterburnerHero));
    EXPECT_EQ(OV::burnStops()[1], Color::rail(Tokens::afterburnerHero));
    EXPECT_EQ(Chrome::rule().stops.size(), 5u);
    EXPECT_EQ(Chrome::bezelTop().resolve(false), QColor::fromRgbF(0, 0, 0, 0.2f));
}

TEST(Tokens, LampTableHoldsOnlyItsEightLetters)
{
    EXPECT_EQ(Tokens::lamp().size(), 8);
    for (QChar c : {u'w', u'g', u'c', u'k'})
        EXPECT_FALSE(Tokens::lamp().contains(c));
    EXPECT_EQ(Tokens::lamp().value(u'y'), Rail(0xFFC24B, 0x8A6410));
}

TEST(Tokens, ChangingTheAppearanceRecoloursAnOpenView)
{
    ColorScheme& scheme = ColorScheme::shared();
    // The scheme is shared by the whole process, so the forced value is kept here and set again at
    // the end.
    const auto before = scheme.forced();
    Swatch swatch(OV::bone());
    applyAppearance(QStringLiteral("dark"));
    EXPECT_EQ(RenderHarness::render(&swatch, 1).pixelColor(1, 1), tokenRgb(0xF2F0EC));
    applyAppearance(QStringLiteral("light"));
    EXPECT_EQ(RenderHarness::render(&swatch, 1).pixelColor(1, 1), tokenRgb(0x171B14));
    // A capitalised value is no appearance: the desktop's scheme decides.
    scheme.setSystemDark(true);
    // Light was forced just before and the system is now dark, so the dark colour below can only
    // come from the forced value having been cleared.
    applyAppearance(QStringLiteral("Dark"));
    EXPECT_EQ(scheme.forced(), std::nullopt);
    EXPECT_EQ(RenderHarness::render(&swatch, 1).pixelColor(1, 1), tokenRgb(0xF2F0EC));
    scheme.setSystemDark(false);
    scheme.setForced(before);
}
