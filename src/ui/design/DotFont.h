#pragma once

#include "ui/design/Color.h"

#include <QString>
#include <QSizeF>
#include <array>
#include <cstdint>
#include <vector>

namespace corvantis {

// A 5 by 7 dot glyph: seven rows, top first; bit 4 is the leftmost column.
using DotGlyph = std::array<std::uint8_t, 7>;

namespace DotFont {
// One glyph per user-perceived character; lower case draws as capitals, anything outside the
// table as a blank cell.
std::vector<DotGlyph> bitmap(const QString& text);
// How many glyphs the table holds.
int glyphCount();
} // namespace DotFont

// Dot geometry in points.
struct DotScale {
    double dot = 2;
    double gap = 1;
    double tracking = 2;

    double pitch() const { return dot + gap; }
    double glyphWidth() const { return 5 * pitch() - gap; }
    double glyphHeight() const { return 7 * pitch() - gap; }
    double advance() const { return glyphWidth() + tracking; }
    // How many glyph cells fit in `width`.
    int glyphs(double fittingWidth) const;
    // The size of a text of `count` glyphs.
    QSizeF textSize(int count) const;

    friend bool operator==(const DotScale&, const DotScale&) = default;
};

// The colour of lit dots: one colour, or the burn gradient.
struct DotInk {
    bool burn = false;
    Color color;
    static DotInk solid(const Color& c) { return {false, c}; }
    static DotInk burnInk() { return {true, {}}; }
    friend bool operator==(const DotInk& a, const DotInk& b)
    {
        return a.burn == b.burn && (a.burn || a.color == b.color);
    }
};

} // namespace corvantis
