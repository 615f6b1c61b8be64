/*
 * Draws a round box whose look follows one number, the fill, from 0 to 1. The setters store state,
 * and paintEvent hands it with the current style and appearance to the static paint, which lays
 * down ring, disc and mark in that order so that the mark ends on top. The checked flag takes no
 * part in the drawing: it feeds isChecked and the accessibility event, so a caller that changes
 * the state sets the fill as well.
 */
#include "ui/controls/TickBox.h"

#include "ui/design/OV.h"
#include "ui/design/StyleEnvironment.h"
#include "ui/design/SurfacePainter.h"
#include "ui/kit/ViewEnvironment.h"

#include <QAccessible>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace corvantis {

TickBox::TickBox(bool checked, double fill, const Color& ring, Tone tone, QWidget* parent)
    : QWidget(parent), m_checked(checked), m_fill(fill), m_ring(ring), m_tone(tone)
{
    // The 18-point circle with hitMargin on both sides: 18 + 2 * 5 = 28. sizeHint repeats the
    // result, so these numbers change together.
    setFixedSize(28, 28);
}

void TickBox::setChecked(bool checked)
{
    if (checked == m_checked)
        return;
    m_checked = checked;
    QAccessible::State changed;
    // Marks which flag changed, not its new value, so it is true for unticking as well.
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

void TickBox::setFill(double fill)
{
    if (fill == m_fill)
        return;
    m_fill = fill;
    update();
}

void TickBox::setRing(const Color& ring)
{
    m_ring = ring;
    update();
}

double TickBox::discDiameter(double fill)
{
    if (fill <= 0)
        return 0;
    // Linear up to a fill of 0.7, then full size: 0.35 gives 9, and 0.7 or more gives 18.
    return 18 * std::clamp(fill / 0.7, 0.0, 1.0);
}

double TickBox::markFraction(double fill)
{
    // The mark sets out at 0.55, while the disc is still growing, and is half drawn at 0.775.
    // Below 0.55 the clamp gives 0, which paint takes as no mark.
    return std::clamp((fill - 0.55) / 0.45, 0.0, 1.0);
}

bool TickBox::speaks(const QColor& c)
{
    const double hi = std::max({c.redF(), c.greenF(), c.blueF()});
    const double lo = std::min({c.redF(), c.greenF(), c.blueF()});
    // A grey has nearly equal channels, so the gap between the strongest and the weakest tells a
    // colour from it.
    return c.alphaF() > 0.2 && hi - lo > 0.2;
}

void TickBox::paint(QPainter& p, QPointF o, double fill, const Color& ring, Tone tone, int style,
                    bool dark)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(o, QSizeF(18, 18));
    if (const auto well = SurfaceSpec::tickWell(AppStyle(style), dark)) {
        SurfacePainter::paint(p, box, *well);
        const QColor r = ring.resolve(dark);
        if (speaks(r)) {
            QColor faded = r;
            faded.setAlphaF(r.alphaF() * 0.6f);
            p.setPen(QPen(faded, 2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(box.adjusted(-1, -1, 1, 1)); // inside a 22 circle: centred on 21
        } else {
            // The well alone is the paper pressed in by a shade or two: an empty box all but
            // vanished (about 1.2:1), most of all on dark paper. A grey ring keeps a hairline
            // on the well's rim, so the box shows in both appearances without the coloured ring.
            p.setPen(QPen(r, 1));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
        }
    } else {
        p.setPen(QPen(ring.resolve(dark), 1.5));
        p.setBrush(Qt::NoBrush);
        // Inset by half the pen's width, so the stroke's outer edge meets the box instead of
        // spilling over it.
        p.drawEllipse(box.adjusted(0.75, 0.75, -0.75, -0.75));
    }
    const double d = discDiameter(fill);
    if (d > 0) {
        const QRectF disc(box.center().x() - d / 2, box.center().y() - d / 2, d, d);
        p.setPen(Qt::NoPen);
        if (tone == Tone::burn)
            p.setBrush(OV::burn().resolve(disc, dark));
        else
            p.setBrush(OV::bone().resolve(dark));
        p.drawEllipse(disc);
    }
    const double f = markFraction(fill);
    if (f > 0) {
        QPainterPath mark;
        mark.moveTo(o + QPointF(0.28 * 18, 0.52 * 18));
        mark.lineTo(o + QPointF(0.44 * 18, 0.67 * 18));
        mark.lineTo(o + QPointF(0.72 * 18, 0.35 * 18));
        QPainterPath trimmed;
        trimmed.moveTo(mark.pointAtPercent(0));
        const double total = mark.length();
        const double first = QLineF(mark.elementAt(0), mark.elementAt(1)).length();
        // Length of mark to draw. The short stroke is about 3.9 of 11.6, so the pen turns the
        // corner at f near 0.34, a fill of about 0.70; past that the corner must be added as a
        // point of its own, or the line would cut straight across.
        const double upto = f * total;
        if (upto <= first) {
            trimmed.lineTo(mark.pointAtPercent(mark.percentAtLength(upto)));
        } else {
            trimmed.lineTo(QPointF(mark.elementAt(1)));
            trimmed.lineTo(mark.pointAtPercent(mark.percentAtLength(upto)));
        }
        QPen pen(OV::knockout().resolve(dark), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPath(trimmed);
    }
    p.restore();
}

void TickBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, QPointF(hitMargin, hitMargin), m_fill, m_ring, m_tone, int(appStyleOf(this)),
          ViewEnvironment::isDarkFor(this));
}

} // namespace corvantis
