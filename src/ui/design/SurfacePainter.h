#pragma once

#include "ui/design/SurfaceSpec.h"

#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace corvantis {

// Turns a surface look into pixels. Shadows may fall outside `rect`; the caller's clip decides
// how far. Blurred shadow images are cached by size, radius, blur, colour and pixel ratio, as
// their corners alone: their straight sides are stretched as they are drawn, so a surface of any
// size casts its shadow for the memory of a small one.
namespace SurfacePainter {
QPainterPath outline(const QRectF& rect, double radius);
void paint(QPainter& painter, const QRectF& rect, const SurfaceSpec& look);
// How far the look's drop shadows can reach beyond its bounds.
double spill(const SurfaceSpec& look);
} // namespace SurfacePainter

} // namespace corvantis
