#pragma once

#include <QPainterPath>
#include <QString>

namespace corvantis {

// A small reader of SVG path data: M, L, H, V, C, A and Z, absolute and relative, with arcs
// turned into cubic curves. It never fails: it stops at the first thing it cannot read and
// returns what it has built.
namespace SVGPath {
QPainterPath parse(const QString& data);
} // namespace SVGPath

} // namespace corvantis
