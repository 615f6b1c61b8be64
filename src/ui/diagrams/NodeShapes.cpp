/*
 * Derives a node's outline, its extra strokes and its label margins from a shape and a rectangle,
 * keeping no state. The three functions draw on the same small length helpers, so changing one
 * helper moves the side, the line inside it and the label room together. FlowNodeOutline and
 * FlowNodeOrnament are thin value types over these functions: the first shrinks the rectangle
 * before asking for the path, the second turns a missing ornament into an empty path.
 */
#include "ui/diagrams/NodeShapes.h"

#include "ui/design/SurfacePainter.h"

#include <QPolygonF>
#include <algorithm>

namespace corvantis {

namespace {

using Shape = FlowChart::NodeShape;

// Callers list each corner once; closeSubpath adds the last side. No points give an empty path.
QPainterPath polygon(const QList<QPointF>& points)
{
    QPainterPath path;
    if (points.isEmpty())
        return path;
    path.moveTo(points.front());
    for (qsizetype i = 1; i < points.size(); ++i)
        path.lineTo(points[i]);
    path.closeSubpath();
    return path;
}

QPainterPath ellipse(const QRectF& rect)
{
    QPainterPath path;
    path.addEllipse(rect);
    return path;
}

// The lengths the slanted, pointed and capped shapes derive from their rectangle.
qreal bar(const QRectF& r) { return std::min<qreal>(9, 0.08 * r.width()); }
// 14% of the height, at most 9: a height of 50 gives 7, and 100 gives 9 rather than 14.
qreal cap(const QRectF& r) { return std::min<qreal>(9, 0.14 * r.height()); }
// Half the height is the limit, so a hexagon's pointed sides are never flatter than 45 degrees. A
// 200 by 40 rectangle gives 20, not 32.
qreal point(const QRectF& r) { return std::min(0.16 * r.width(), 0.5 * r.height()); }
// Shared by both parallelograms and both trapezoids: 14 for a width of 100, and 20 from about 143
// upwards.
qreal slant(const QRectF& r) { return std::min<qreal>(20, 0.14 * r.width()); }
qreal notch(const QRectF& r) { return std::min<qreal>(16, 0.12 * r.width()); }

QPainterPath cylinderBody(const QRectF& rect)
{
    const qreal r = cap(rect);
    const qreal x0 = rect.left();
    const qreal x1 = rect.right();
    const qreal y0 = rect.top();
    const qreal y1 = rect.bottom();
    QPainterPath path;
    path.moveTo(x0, y0 + r);
    path.cubicTo(x0, y0 - 0.55 * r, x1, y0 - 0.55 * r, x1, y0 + r);
    path.lineTo(x1, y1 - r);
    // 1.55, not 0.55: the bottom rim bulges well below the rectangle, like a can seen from above.
    path.cubicTo(x1, y1 + 1.55 * r, x0, y1 + 1.55 * r, x0, y1 - r);
    path.closeSubpath();
    return path;
}

} // namespace

QPainterPath NodeShapes::outline(Shape shape, const QRectF& rect)
{
    const qreal x0 = rect.left();
    const qreal x1 = rect.right();
    const qreal y0 = rect.top();
    const qreal y1 = rect.bottom();
    const qreal xm = rect.center().x();
    const qreal ym = rect.center().y();
    switch (shape) {
    case Shape::process: return SurfacePainter::outline(rect, 14);
    // The radius never exceeds half the height: 20 high gives 10, where the corners meet.
    case Shape::rounded: return SurfacePainter::outline(rect, std::min<qreal>(14, rect.height() / 2));
    case Shape::stadium: return SurfacePainter::outline(rect, rect.height() / 2);
    case Shape::subroutine: return SurfacePainter::outline(rect, 6);
    case Shape::cylinder: return cylinderBody(rect);
    // These come out round only if the rectangle is square; otherwise they are ellipses.
    case Shape::circle:
    case Shape::doubleCircle:
    case Shape::terminus: return ellipse(rect);
    case Shape::decision: return polygon({{xm, y0}, {x1, ym}, {xm, y1}, {x0, ym}});
    case Shape::hexagon: {
        const qreal i = point(rect);
        return polygon({{x0 + i, y0}, {x1 - i, y0}, {x1, ym}, {x1 - i, y1}, {x0 + i, y1}, {x0, ym}});
    }
    case Shape::parallelogram: {
        const qreal s = slant(rect);
        return polygon({{x0 + s, y0}, {x1, y0}, {x1 - s, y1}, {x0, y1}});
    }
    case Shape::parallelogramAlt: {
        const qreal s = slant(rect);
        return polygon({{x0, y0}, {x1 - s, y0}, {x1, y1}, {x0 + s, y1}});
    }
    case Shape::trapezoid: {
        const qreal s = slant(rect);
        return polygon({{x0 + s, y0}, {x1 - s, y0}, {x1, y1}, {x0, y1}});
    }
    case Shape::trapezoidAlt: {
        const qreal s = slant(rect);
        return polygon({{x0, y0}, {x1, y0}, {x1 - s, y1}, {x0 + s, y1}});
    }
    // The fifth corner pulls the left side inwards at mid-height, by 12 for a width of 100.
    case Shape::flag: return polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0 + notch(rect), ym}});
    }
    return SurfacePainter::outline(rect, 14);
}

std::optional<QPainterPath> NodeShapes::ornament(Shape shape, const QRectF& rect)
{
    switch (shape) {
    // Two separate upright lines, each 8 in from its side for a width of 100; the path is left
    // open.
    case Shape::subroutine: {
        const qreal b = bar(rect);
        QPainterPath path;
        path.moveTo(rect.left() + b, rect.top());
        path.lineTo(rect.left() + b, rect.bottom());
        path.moveTo(rect.right() - b, rect.top());
        path.lineTo(rect.right() - b, rect.bottom());
        return path;
    }
    // Twice the cap's height puts the ellipse's middle at the level where the body's straight
    // sides begin.
    case Shape::cylinder:
        // The front rim of the top cap, drawn whole so its lower half shows on the body.
        return ellipse(QRectF(rect.left(), rect.top(), rect.width(), 2 * cap(rect)));
    case Shape::doubleCircle: return ellipse(rect.adjusted(4, 4, -4, -4));
    default: return std::nullopt;
    }
}

QMarginsF NodeShapes::textInset(Shape shape, const QRectF& rect)
{
    const qreal w = rect.width();
    const qreal h = rect.height();
    switch (shape) {
    // QMarginsF is filled in the order left, top, right, bottom.
    case Shape::subroutine: return {bar(rect), 0, bar(rect), 0};
    case Shape::cylinder: return {0, cap(rect), 0, cap(rect)};
    case Shape::circle:
    case Shape::doubleCircle: return {0.15 * w, 0.15 * h, 0.15 * w, 0.15 * h};
    // A 100 by 60 diamond gives up 20 at each side and 12 above and below, leaving 60 by 36 for
    // the label.
    case Shape::decision: return {0.2 * w, 0.2 * h, 0.2 * w, 0.2 * h};
    case Shape::hexagon: return {point(rect), 0, point(rect), 0};
    case Shape::parallelogram:
    case Shape::parallelogramAlt:
    case Shape::trapezoid:
    case Shape::trapezoidAlt: return {slant(rect), 0, slant(rect), 0};
    // Only the notched side is inset, so the label's centre shifts right by half the notch.
    case Shape::flag: return {notch(rect), 0, 0, 0};
    default: return {};
    }
}

QPainterPath FlowNodeOutline::path(const QRectF& rect) const
{
    // The derived lengths are computed from the shrunken rectangle, so slants and notches of an
    // inset outline can be slightly smaller too.
    return NodeShapes::outline(shape, rect.adjusted(inset, inset, -inset, -inset));
}

QPainterPath FlowNodeOrnament::path(const QRectF& rect) const
{
    return NodeShapes::ornament(shape, rect).value_or(QPainterPath());
}

} // namespace corvantis
