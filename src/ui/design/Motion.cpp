/*
 * Makes each shared motion curve, and the one Haptics object, on first use and hands out
 * references to them. It also draws the tray picture, filling sixteen black squares with the alpha
 * that squareAlpha gives for each.
 */
#include "ui/design/Motion.h"

#include <QPainter>

namespace corvantis {

namespace Motion {
const SpringCurve& crisp()
{
    static const SpringCurve c{0.26, 0.92, 0};
    return c;
}
const SpringCurve& snap()
{
    static const SpringCurve c{0.16, 1.0, 0};
    return c;
}
const SpringCurve& glide()
{
    static const SpringCurve c{0.42, 0.88, 0};
    return c;
}
const SpringCurve& arm()
{
    static const SpringCurve c{0.34, 0.62, 0};
    return c;
}
const TimedCurve& sweep()
{
    static const TimedCurve c = TimedCurve::easeOut(0.55);
    return c;
}
} // namespace Motion

Haptics& Haptics::shared()
{
    static Haptics instance;
    return instance;
}

namespace MenubarGlyph {

double squareAlpha(int index)
{
    if (index < 0 || index > 15)
        return 0;
    if (index <= 8)
        return 0.55;
    if (index == 9)
        return 1.0;
    return 0.22;
}

QImage image(qreal pixelRatio)
{
    // At ratio 2 this is 30 by 30 pixels, while painting below stays in the 15-point space.
    QImage out(QSize(15, 15) * pixelRatio, QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(pixelRatio);
    out.fill(Qt::transparent);
    QPainter p(&out);
    for (int i = 0; i < 16; ++i) {
        QColor black(0, 0, 0);
        black.setAlphaF(float(squareAlpha(i)));
        // Square 9, the one at full alpha, falls in column 1 of row 2, so it starts at (4, 8).
        p.fillRect(QRectF(4 * (i % 4), 4 * (i / 4), 3, 3), black);
    }
    return out;
}

} // namespace MenubarGlyph

} // namespace corvantis
