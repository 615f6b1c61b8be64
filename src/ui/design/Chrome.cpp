/*
 * Builds the light and shade of rules and bezels, each with one value for dark and one for light.
 * Each is a function-local static made on first call, so the gradients can draw on the colours
 * whatever the start-up order.
 */
#include "ui/design/Chrome.h"

namespace corvantis::Chrome {

const Color& specular()
{
    static const Color c = Color::rail(Tokens::specular);
    return c;
}

const Color& bezelTop()
{
    static const Color c = Color::pair(QColor::fromRgbF(1, 1, 1, 0.22f),
                                       QColor::fromRgbF(0, 0, 0, 0.2f));
    return c;
}

const Color& bezelBottom()
{
    static const Color c = Color::pair(QColor::fromRgbF(0, 0, 0, 0.35f),
                                       QColor::fromRgbF(1, 1, 1, 0.55f));
    return c;
}

const Gradient& rule()
{
    // Symmetric about the middle: the alpha factor climbs from 0 to 0.42 at half width and falls
    // back, so both ends fade out.
    static const Gradient g{QPointF(0, 0.5), QPointF(1, 0.5),
                            {{0, specular().opacity(0)},
                             {0.18, specular().opacity(0.1)},
                             {0.5, specular().opacity(0.42)},
                             {0.82, specular().opacity(0.1)},
                             {1, specular().opacity(0)}}};
    return g;
}

const Gradient& bezel()
{
    static const Gradient g{QPointF(0.5, 0), QPointF(0.5, 1),
                            {{0, bezelTop()}, {0.35, specular().opacity(0.04)}, {1, bezelBottom()}}};
    return g;
}

} // namespace corvantis::Chrome
