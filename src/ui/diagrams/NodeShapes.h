#pragma once

#include "diagrams/FlowChart.h"

#include <QMarginsF>
#include <QPainterPath>
#include <QRectF>
#include <optional>

namespace corvantis {

// The geometry of the flowchart node shapes inside the rectangle a node occupies (y grows
// downwards): the closed outline, the extra strokes three shapes carry, and the insets that
// keep a label inside slanted or curved sides. Pure functions; nothing fails.
namespace NodeShapes {
QPainterPath outline(FlowChart::NodeShape shape, const QRectF& rect);
// Open strokes or an extra ellipse; none except for subroutine, cylinder and double circle.
std::optional<QPainterPath> ornament(FlowChart::NodeShape shape, const QRectF& rect);
// Top, leading (left), bottom and trailing (right) insets of the label area.
QMarginsF textInset(FlowChart::NodeShape shape, const QRectF& rect);
} // namespace NodeShapes

// The outline a node is filled and bordered with; a border stroked inside the outline insets
// it by half the stroke.
struct FlowNodeOutline {
    FlowChart::NodeShape shape = FlowChart::NodeShape::process;
    qreal inset = 0;

    QPainterPath path(const QRectF& rect) const;
    FlowNodeOutline insetBy(qreal amount) const { return {shape, inset + amount}; }
    bool operator==(const FlowNodeOutline&) const = default;
};

// The ornament stroked over the outline; the empty path for shapes without one. Never inset.
struct FlowNodeOrnament {
    FlowChart::NodeShape shape = FlowChart::NodeShape::process;

    QPainterPath path(const QRectF& rect) const;
    bool operator==(const FlowNodeOrnament&) const = default;
};

} // namespace corvantis
