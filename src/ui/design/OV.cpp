/*
 * Builds the palette as function-local statics, so a colour is made at its first call and the
 * returned reference stays good until the program ends. Plain entries come from the design tokens
 * through one macro; the derived ones call those functions, which puts their base colours in place
 * first whatever the order of use. Gradients and stop lists are assembled from the same colours.
 */
#include "ui/design/OV.h"

namespace corvantis::OV {

// Function and token are given separately because their names can differ: whisper reads
// styleWhisper.
#define CORVANTIS_TOKEN_COLOR(name, token)                                                       \
    const Color& name()                                                                          \
    {                                                                                            \
        static const Color c = Color::rail(Tokens::token);                                       \
        return c;                                                                                \
    }

CORVANTIS_TOKEN_COLOR(void_, void_)
CORVANTIS_TOKEN_COLOR(carbon, carbon)
CORVANTIS_TOKEN_COLOR(graphite, graphite)
CORVANTIS_TOKEN_COLOR(ash, ash)
CORVANTIS_TOKEN_COLOR(whisper, styleWhisper)
CORVANTIS_TOKEN_COLOR(smoke, styleSmoke)
CORVANTIS_TOKEN_COLOR(clock, clock)
CORVANTIS_TOKEN_COLOR(chalk, chalk)
CORVANTIS_TOKEN_COLOR(bone, bone)
CORVANTIS_TOKEN_COLOR(ignition, ignition)
CORVANTIS_TOKEN_COLOR(afterburner, afterburner)
CORVANTIS_TOKEN_COLOR(placeholder, placeholder)
CORVANTIS_TOKEN_COLOR(well, well)
CORVANTIS_TOKEN_COLOR(phosphor, phosphor)
CORVANTIS_TOKEN_COLOR(knockout, knockout)
CORVANTIS_TOKEN_COLOR(annunciatorFill, annunciatorFill)
CORVANTIS_TOKEN_COLOR(annunciatorMark, annunciatorMark)
CORVANTIS_TOKEN_COLOR(vendorClaude, vendorClaude)
CORVANTIS_TOKEN_COLOR(vendorMono, vendorMono)
CORVANTIS_TOKEN_COLOR(moved, moved)

#undef CORVANTIS_TOKEN_COLOR

const Color& unlit()
{
    static const Color c = ash().opacity(0.55);
    return c;
}

const Color& ignitionStroke()
{
    static const Color c = ignition().opacity(0.6);
    return c;
}

const Color& afterburnerStroke()
{
    static const Color c = afterburner().opacity(0.6);
    return c;
}

const Color& groupingFill()
{
    // The first of the pair is for dark, the second for light. The fill has alpha 102 in dark and
    // vanishes in light, where groupingStroke does the marking instead.
    static const Color c = Color::pair(QColor(0x0D, 0x0D, 0x0F, qRound(0.4 * 255)),
                                       QColor(0, 0, 0, 0));
    return c;
}

const Color& groupingStroke()
{
    // The reverse of groupingFill: nothing in dark, an outline of alpha 140 in light.
    static const Color c = Color::pair(QColor(0, 0, 0, 0),
                                       QColor(0x8A, 0x91, 0x84, qRound(0.55 * 255)));
    return c;
}

const Gradient& burn()
{
    static const Gradient g{QPointF(0, 1), QPointF(1, 0), {{0, ignition()}, {1, afterburner()}}};
    return g;
}

const Gradient& burnFlat()
{
    static const Gradient g{QPointF(0, 0.5), QPointF(1, 0.5),
                            {{0, ignition()}, {1, afterburner()}}};
    return g;
}

const std::array<Color, 2>& burnStops()
{
    // The far stop is the afterburnerHero token, not the afterburner colour that ends burn and
    // burnFlat, so the two are not interchangeable.
    static const std::array<Color, 2> stops{ignition(), Color::rail(Tokens::afterburnerHero)};
    return stops;
}

const std::array<Color, 7>& projectInks()
{
    // Filled once, inside the initializer. The array's size sets the loop's end, so the token
    // table must hold at least as many entries as the array.
    static const std::array<Color, 7> inks = [] {
        std::array<Color, 7> out;
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = Color::rail(Tokens::projectInks[i]);
        return out;
    }();
    return inks;
}

} // namespace corvantis::OV
