/*
 * Fills a chip's background at a given strength, then leaves the painter ready for the caller to
 * draw the text.
 */
#include "ui/controls/ChipFace.h"

#include "ui/design/Color.h"
#include "ui/design/OV.h"
#include "ui/design/SurfacePainter.h"
#include "ui/design/Typeface.h"

#include <QPainter>

namespace corvantis::ChipFace {

QFont font()
{
    return Typeface::system(11, QFont::Medium);
}

void paint(QPainter& p, const QRectF& rect, double look, bool dark)
{
    if (look > 0) {
        // The restore keeps the partial opacity to the fill, so the caller's text is drawn at full
        // strength.
        p.save();
        p.setOpacity(look);
        p.fillPath(SurfacePainter::outline(rect, 8), OV::bone().resolve(dark));
        p.restore();
    }
    p.setFont(font());
    p.setPen(mixColors(OV::smoke().resolve(dark), OV::knockout().resolve(dark), look));
}

} // namespace corvantis::ChipFace
