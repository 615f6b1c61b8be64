/*
 * Paints sentence-cased captions with a font sized by StencilLabel's mapping.
 */
#include "ui/design/StencilText.h"

#include "ui/design/Casing.h"
#include "ui/design/InkLabel.h"
#include "ui/design/Typeface.h"

#include <QPainter>

namespace corvantis::StencilText {

QFont font(double size, QFont::Weight weight)
{
    return Typeface::system(StencilLabel::pointSize(size), weight);
}

void draw(QPainter& p, const QRectF& rect, const QString& text, double size, QFont::Weight weight,
          const QColor& color, Qt::Alignment alignment)
{
    // The caller's font and pen come back afterwards, so captions can be drawn in the middle of
    // other painting.
    p.save();
    p.setFont(font(size, weight));
    p.setPen(color);
    p.drawText(rect, int(alignment), Casing::sentence(text));
    p.restore();
}

} // namespace corvantis::StencilText
