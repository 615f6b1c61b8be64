#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace corvantis {

// The stencil caption drawn straight into a canvas (grids and strips that paint their own
// labels): the same casing and size mapping as StencilLabel, plain text.
namespace StencilText {
QFont font(double size, QFont::Weight weight);
void draw(QPainter& painter, const QRectF& rect, const QString& text, double size,
          QFont::Weight weight, const QColor& color, Qt::Alignment alignment);
} // namespace StencilText

} // namespace corvantis
