/*
 * Supplies the geometry, painting and text measuring that diagram drawings build on. Dots and line
 * caps are first gathered as discs in a QPainterPath and then painted together by fill, while
 * outlines go through stroke. Both painters map path and brush to device coordinates themselves
 * and restore the painter afterwards. Positions along a line are arc lengths from its first point,
 * in the same units as the points.
 */
#include "ui/diagrams/DiagramInk.h"

#include "ui/design/OV.h"
#include "ui/design/SurfacePainter.h"
#include "ui/design/Typeface.h"

#include <QFontMetricsF>
#include <QLineF>
#include <QPainter>
#include <QPolygonF>
#include <QTransform>
#include <QStringList>
#include <cmath>

namespace corvantis {

qreal DiagramInk::length(const QList<QPointF>& points)
{
    qreal sum = 0;
    for (qsizetype i = 1; i < points.size(); ++i)
        sum += QLineF(points[i - 1], points[i]).length();
    return sum;
}

QRectF DiagramInk::bounds(const QList<QPointF>& points)
{
    if (points.isEmpty())
        return {};
    qreal x0 = points[0].x(), x1 = x0, y0 = points[0].y(), y1 = y0;
    for (const QPointF& q : points) {
        x0 = std::min(x0, q.x());
        x1 = std::max(x1, q.x());
        y0 = std::min(y0, q.y());
        y1 = std::max(y1, q.y());
    }
    // A straight horizontal or vertical line gives a rectangle of zero height or width, which Qt
    // counts as empty.
    return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

// Walks the segments until `arc` falls inside one. On (0,0), (10,0), (10,10) an arc of 15 passes
// the first segment and lands halfway down the second, at (10,5). Repeated points are skipped, as
// they would divide by zero, and an arc past the end gives the last point.
QPointF DiagramInk::pointAt(const QList<QPointF>& points, qreal arc)
{
    if (points.isEmpty())
        return {};
    qreal travelled = 0;
    for (qsizetype i = 1; i < points.size(); ++i) {
        const qreal l = QLineF(points[i - 1], points[i]).length();
        if (l <= 0)
            continue;
        if (arc <= travelled + l)
            return points[i - 1] + (points[i] - points[i - 1]) * ((arc - travelled) / l);
        travelled += l;
    }
    return points.back();
}

void DiagramInk::appendDisc(QPainterPath& path, QPointF centre, qreal diameter)
{
    path.addEllipse(centre, diameter / 2, diameter / 2);
}

void DiagramInk::appendDots(QPainterPath& path, const QList<QPointF>& points, qreal first, qreal spacing,
                         qreal last, qreal diameter, const QRectF& within)
{
    // A spacing of zero would never end the loop below; written this way the test turns away NaN
    // as well.
    if (points.size() < 2 || !(spacing > 0))
        return;
    const bool clipped = !within.isNull();
    // Grown by a dot's diameter, so that a dot centred just outside but reaching in is kept.
    const QRectF keep = within.adjusted(-diameter, -diameter, diameter, diameter);
    // One walk along the segments, not a search from the start for every dot.
    qsizetype segment = 1;
    qreal segmentStart = 0;
    qreal segmentLength = QLineF(points[0], points[1]).length();
    // The small tolerance admits a dot that repeated adding has put a hair past `last`. The end of
    // the line still stops the walk.
    for (qreal at = first; at <= last + 1e-9; at += spacing) {
        // Positions only grow, so the segment never has to move back. A while, not an if, because
        // one step of the spacing can cross several short segments.
        while (segment < points.size() && at > segmentStart + segmentLength) {
            segmentStart += segmentLength;
            ++segment;
            if (segment < points.size())
                segmentLength = QLineF(points[segment - 1], points[segment]).length();
        }
        if (segment >= points.size())
            break;
        if (segmentLength <= 0)
            continue;
        const QPointF a = points[segment - 1];
        const QPointF b = points[segment];
        const QPointF centre = a + (b - a) * ((at - segmentStart) / segmentLength);
        if (!clipped || keep.contains(centre))
            appendDisc(path, centre, diameter);
    }
}

void DiagramInk::appendCap(FlowChart::Cap cap, QPointF tip, QPointF from, qreal dot, int rows, QPainterPath& path)
{
    const QPointF d = tip - from;
    const qreal len = std::hypot(d.x(), d.y());
    if (cap == FlowChart::Cap::none || len <= 0)
        return;
    // u points along the line towards the tip and n lies across it, so the shapes below turn with
    // the line. The zero length ruled out above would leave them without a direction.
    const QPointF u = d / len;
    const QPointF n(-u.y(), u.x());
    switch (cap) {
    case FlowChart::Cap::none: return;
    case FlowChart::Cap::arrow:
        // Row k holds k + 1 dots, 3.5 apart and centred on the line, so the rows form a triangle.
        // Row 2 lies 10 behind the tip with dots at -3.5, 0 and 3.5 across. At least the front dot
        // is drawn, whatever `rows` says.
        for (int k = 0; k < std::max(rows, 1); ++k) {
            const QPointF centre = tip - (3 + 3.5 * k) * u;
            for (int j = 0; j <= k; ++j)
                appendDisc(path, centre + (-1.75 * k + 3.5 * j) * n, dot);
        }
        return;
    case FlowChart::Cap::cross: {
        const QPointF c = tip - 6.5 * u;
        appendDisc(path, c, dot);
        for (int su : {-1, 1})
            for (int sn : {-1, 1})
                appendDisc(path, c + 2.6 * su * u + 2.6 * sn * n, dot);
        return;
    }
    case FlowChart::Cap::circle: {
        // Eight smaller dots, 45 degrees apart on a radius of 4; the nearest one is centred 3.5
        // behind the tip.
        const QPointF c = tip - 7.5 * u;
        for (int k = 0; k < 8; ++k) {
            const qreal a = k * M_PI / 4;
            appendDisc(path, c + 4 * (std::cos(a) * u + std::sin(a) * n), 0.8 * dot);
        }
        return;
    }
    }
}

void DiagramInk::fill(QPainter& painter, const QPainterPath& dots, const QBrush& brush)
{
    if (dots.isEmpty())
        return;
    const QTransform world = painter.worldTransform();
    QBrush mapped = brush;
    // The brush takes the same mapping as the path, after its own transform, so a gradient or
    // texture stays fixed to the shape once the painter's transform is reset.
    mapped.setTransform(brush.transform() * world);
    painter.save();
    painter.resetTransform();
    painter.fillPath(world.map(dots), mapped);
    painter.restore();
}

void DiagramInk::stroke(QPainter& painter, const QPainterPath& path, const QPen& pen, const QRectF& exposed)
{
    if (path.isEmpty())
        return;
    const QTransform world = painter.worldTransform();
    // The square root of the determinant is the mean scale: a zoom of 2 has determinant 4 and
    // doubles the pen width. Dash lengths are counted in pen widths, so they grow along with it.
    const qreal scale = std::sqrt(std::abs(world.determinant()));
    QPen mapped = pen;
    mapped.setWidthF(pen.widthF() * scale);
    QBrush brush = pen.brush();
    brush.setTransform(brush.transform() * world);
    mapped.setBrush(brush);
    painter.save();
    painter.resetTransform();
    const QRectF bounds = path.controlPointRect();
    const bool dashed = pen.style() != Qt::SolidLine && !pen.dashPattern().isEmpty();
    // The outline is stroked whole unless it is dashed and large beside the exposed part, where
    // dashes nobody sees would be costly. For 400 by 300 exposed, the limit on width plus height
    // is 2800.
    if (!dashed || exposed.isNull() || bounds.width() + bounds.height() < 4 * (exposed.width() + exposed.height())) {
        painter.strokePath(world.map(path), mapped);
        painter.restore();
        return;
    }
    // Walk the flattened outline; every run of segments near the exposed rectangle is stroked
    // on its own, its dash offset the length walked so far in pen widths.
    const QRectF near = exposed.adjusted(-4, -4, 4, 4);
    for (const QPolygonF& poly : path.toSubpathPolygons()) {
        qreal walked = 0;
        QPolygonF run;
        qreal runStart = 0;
        const auto flush = [&] {
            if (run.size() >= 2) {
                QPen piece = mapped;
                // Keeps the dashes where a whole stroke would put them. With a pattern of 3 on and
                // 4 off and a pen 1 wide, a run starting 17 along has offset 17, two full patterns
                // and 3 more, so it begins with a gap. Both lengths here are unmapped, so the
                // unscaled width is the divisor.
                piece.setDashOffset(pen.dashOffset() + runStart / std::max(pen.widthF(), 1e-6));
                QPainterPath part;
                part.addPolygon(run);
                painter.strokePath(world.map(part), piece);
            }
            run.clear();
        };
        for (qsizetype i = 1; i < poly.size(); ++i) {
            const QLineF segment(poly[i - 1], poly[i]);
            // A level or upright segment has a rectangle without area, which never intersects
            // anything in Qt; growing it by 1 gives it some.
            const bool shows = QRectF(segment.p1(), segment.p2()).normalized().adjusted(-1, -1, 1, 1).intersects(near);
            if (shows) {
                if (run.isEmpty()) {
                    run << segment.p1();
                    runStart = walked;
                }
                run << segment.p2();
            } else {
                flush();
            }
            walked += segment.length();
        }
        // A run still open at the end of the subpath has no hidden segment after it to flush it.
        flush();
    }
    painter.restore();
}

QColor DiagramInk::groupLine(int depth, bool dark)
{
    return (depth == 0 ? OV::ash() : OV::ash().opacity(0.6)).resolve(dark);
}

void DiagramInk::paintGroupPanel(QPainter& painter, const QRectF& rect, int depth, bool dark, const QRectF& exposed)
{
    const QPainterPath panel = SurfacePainter::outline(rect, 18);
    fill(painter, panel, OV::groupingFill().resolve(dark));
    QPen border(groupLine(depth, dark), 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    border.setDashPattern({3, 4});
    border.setMiterLimit(10);
    stroke(painter, panel, border, exposed);
}

QFont DiagramType::mono(qreal points, QFont::Weight weight)
{
    return Typeface::monospaced(points, weight);
}

QFont DiagramType::label()
{
    return mono(11);
}

QFont DiagramType::wireLabel()
{
    return mono(9.5, QFont::Medium);
}

QFont DiagramType::stencil()
{
    QFont f = mono(9, QFont::Medium);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.62);
    return f;
}

QFont DiagramType::title()
{
    return mono(13, QFont::Medium);
}

// Measures the text as separate lines: the widest sets the width, and leading is added only
// between lines. Three lines of height 13 with leading 0.5 give 39 + 1 = 40. An empty text still
// splits into one line, so it keeps one line's height.
QSizeF DiagramType::measure(const QFont& font, const QString& text)
{
    const QFontMetricsF fm(font);
    qreal width = 0;
    const QStringList lines = text.split(u'\n');
    for (const QString& line : lines)
        width = std::max(width, fm.horizontalAdvance(line));
    const qreal height = fm.height() * qreal(lines.size()) + fm.leading() * qreal(lines.size() - 1);
    return {std::ceil(width), std::ceil(height)};
}

} // namespace corvantis
