#pragma once

#include "ui/design/Tokens.h"

#include <QColor>
#include <QLinearGradient>
#include <QPointF>
#include <QRectF>
#include <vector>

namespace corvantis {

// A colour that is resolved when it is drawn: one value under the dark appearance, one under
// the light. Views keep these, never a resolved QColor, so an appearance change recolours them.
class Color {
public:
    Color() = default;
    // The colour of a token.
    static Color rail(const Rail& rail);
    // Two fixed colours (any alpha), dark first.
    static Color pair(const QColor& dark, const QColor& light);
    static Color fixed(const QColor& both) { return pair(both, both); }

    QColor resolve(bool dark) const { return dark ? m_dark : m_light; }
    // The same colour with its alpha multiplied, still dynamic.
    Color opacity(double factor) const;

    friend bool operator==(const Color&, const Color&) = default;

private:
    QColor m_dark;
    QColor m_light;
};

// The colour a share `t` of the way from `a` to `b` (animated colour changes).
QColor mixColors(const QColor& a, const QColor& b, double t);

// A linear gradient of dynamic colours. Start and end are unit points of the rectangle it
// fills (0, 0 top left; 1, 1 bottom right).
struct Gradient {
    struct Stop {
        double at = 0;
        Color color;
        friend bool operator==(const Stop&, const Stop&) = default;
    };
    QPointF start;
    QPointF end;
    std::vector<Stop> stops;

    QLinearGradient resolve(const QRectF& rect, bool dark) const;
    friend bool operator==(const Gradient&, const Gradient&) = default;
};

} // namespace corvantis
