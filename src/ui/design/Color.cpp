/*
 * Implements colours that carry a dark and a light value until they are drawn, with alpha scaling,
 * blending and gradients built on that pair.
 */
#include "ui/design/Color.h"

#include <algorithm>

namespace corvantis {

namespace {
QColor fromHex(std::uint32_t hex)
{
    // Reads the low 24 bits as red, green and blue and leaves the colour opaque: 0x336699 gives
    // 51, 102, 153.
    return QColor::fromRgb(int((hex >> 16) & 0xFF), int((hex >> 8) & 0xFF), int(hex & 0xFF));
}
} // namespace

Color Color::rail(const Rail& rail)
{
    return pair(fromHex(rail.emissive.hex), fromHex(rail.reflective.hex));
}

Color Color::pair(const QColor& dark, const QColor& light)
{
    Color c;
    c.m_dark = dark;
    c.m_light = light;
    return c;
}

Color Color::opacity(double factor) const
{
    Color c = *this;
    c.m_dark.setAlphaF(float(m_dark.alphaF() * factor));
    c.m_light.setAlphaF(float(m_light.alphaF() * factor));
    return c;
}

QColor mixColors(const QColor& a, const QColor& b, double t)
{
    // Clamped, so an animation curve that overshoots stops at a or b.
    const float k = float(std::clamp(t, 0.0, 1.0));
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * k,
                            a.greenF() + (b.greenF() - a.greenF()) * k,
                            a.blueF() + (b.blueF() - a.blueF()) * k,
                            a.alphaF() + (b.alphaF() - a.alphaF()) * k);
}

QLinearGradient Gradient::resolve(const QRectF& rect, bool dark) const
{
    auto at = [&rect](QPointF unit) {
        // Unit points become absolute positions: x 0.5 in a rectangle at left 10, width 200, is
        // 110. The result fits this rectangle only, so resolve again after a resize.
        return QPointF(rect.left() + unit.x() * rect.width(), rect.top() + unit.y() * rect.height());
    };
    QLinearGradient g(at(start), at(end));
    for (const Stop& stop : stops)
        g.setColorAt(stop.at, stop.color.resolve(dark));
    return g;
}

} // namespace corvantis
