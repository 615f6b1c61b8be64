#include "ui/design/Typeface.h"

#include <QGuiApplication>

namespace corvantis::Typeface {

QFont system(double points, QFont::Weight weight)
{
    QFont font = QGuiApplication::font();
    // Qt's point is 1/72 inch on a 96 dpi logical screen; the design's point is one pixel.
    font.setPointSizeF(points * 72.0 / 96.0);
    font.setWeight(weight);
    return font;
}

QFont monospaced(double points, QFont::Weight weight)
{
    QFont font = system(points, weight);
    font.setFamily(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    return font;
}

} // namespace corvantis::Typeface
