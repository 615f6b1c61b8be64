/*
 * Draws a flowchart from a layout fetched once, during construction. The public constructor gets
 * that layout from the engine's cache and delegates to the private one, which copies the routed
 * edges into m_wires and moves their ends onto the node outlines. From then on painting only reads
 * that state: paintPicture works from back to front, so nodes cover the wires and the label and
 * title plates cover what runs beneath them. Wires are painted from m_wires, while wire labels
 * come from the same edges in m_laid, whose ends were never moved.
 */
#include "ui/diagrams/FlowDiagramView.h"

#include "ui/design/Chrome.h"
#include "ui/design/OV.h"
#include "ui/design/SurfacePainter.h"
#include "ui/diagrams/DiagramInk.h"
#include "ui/diagrams/NodeShapes.h"
#include "util/Text.h"

#include <QFontMetricsF>
#include <QHash>
#include <QLineF>
#include <QPolygonF>
#include <QPainter>

namespace corvantis {

namespace {

// The size of a wire's dots and the step from one to the next along it. wireDots gives the dot
// size to the caps as well, so a cap is built from the same dots as its line.
struct LineLook {
    qreal dot;
    qreal spacing;
};

// Thick wires get larger dots set closer together, dotted wires smaller ones set farther apart, so
// the three styles differ by texture even before colour is applied.
LineLook lookOf(FlowChart::LineStyle style)
{
    switch (style) {
    case FlowChart::LineStyle::solid: return {2.2, 6.5};
    case FlowChart::LineStyle::dotted: return {1.8, 10};
    case FlowChart::LineStyle::thick: return {3.0, 5};
    }
    // A value outside the cases above is drawn like a solid wire.
    return {2.2, 6.5};
}

// Room left free of wire dots before an end, so the cap drawn there stands clear.
qreal gapOf(FlowChart::Cap cap)
{
    switch (cap) {
    case FlowChart::Cap::none: return 2;
    case FlowChart::Cap::arrow: return 12;
    case FlowChart::Cap::cross: return 10;
    case FlowChart::Cap::circle: return 12;
    }
    return 2;
}


// Draws lines of text one under the other, `gap` apart, centred in `area` as a column; a line
// wider than the area wraps rather than spilling out of its node.
void paintColumn(QPainter& p, const QRectF& area, const QStringList& lines, qreal gap, const QFont& font,
                 const QColor& color)
{
    const QFontMetricsF fm(font);
    const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
    // Insets can use up a narrow node entirely; a width of at least 1 keeps the wrapping rectangle
    // valid.
    const qreal width = std::max<qreal>(area.width(), 1);
    QList<qreal> heights;
    qreal total = 0;
    for (const QString& line : lines) {
        // The rectangle is 1e6 high so that only the width limits the wrapping. Taking at least
        // one font height lets an empty line keep its place in the column.
        const qreal h = std::max(fm.height(), fm.boundingRect(QRectF(0, 0, width, 1e6), flags, line).height());
        heights.append(h);
        total += h;
    }
    // Gaps lie between lines, so there is one fewer than there are lines; the max keeps an empty
    // list from giving a negative total. Two lines of 14 with a gap of 4 make 32, so the column
    // starts 16 above the centre.
    total += gap * qreal(std::max<qsizetype>(lines.size() - 1, 0));
    qreal y = area.center().y() - total / 2;
    p.setFont(font);
    p.setPen(color);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The flags and width match those used for measuring, so the text wraps at the same places
        // and fits the height reserved for it.
        p.drawText(QRectF(area.center().x() - width / 2, y, width, heights[i]), flags, lines[i]);
        y += heights[i] + gap;
    }
}

} // namespace

FlowDiagramView::FlowDiagramView(const FlowChart& chart, std::optional<qreal> collapsedCap,
                                 std::optional<Color> ground, bool fitsWidth, QWidget* parent)
    : FlowDiagramView(chart, FlowLayoutEngine::cached(chart, metrics(), site(), &FlowDiagramView::measure,
                                                      &FlowDiagramView::measureStencil),
                      collapsedCap, std::move(ground), fitsWidth, parent)
{
}

// The base class is initialised before the members, so it reads laid.size while `laid` is still
// whole; only then is it moved into m_laid. Taking the size from m_laid instead would read a
// member not yet constructed.
FlowDiagramView::FlowDiagramView(const FlowChart& chart, FlowChartLayout laid, std::optional<qreal> collapsedCap,
                                 std::optional<Color> ground, bool fitsWidth, QWidget* parent)
    : DiagramViewport(laid.size, collapsedCap, fitsWidth, parent), m_chart(chart),
      m_laid(std::move(laid))
{
    setGround(std::move(ground));
    // The pointers refer to elements of m_laid.nodes, so the table is filled after m_laid has its
    // content and is used only inside this constructor. If an id occurs twice, the later node
    // replaces the earlier one.
    QHash<QString, const FlowChartLayout::PlacedNode*> byId;
    for (const auto& n : m_laid.nodes)
        byId.insert(n.node.id, &n);
    m_wires = m_laid.edges;
    // An id with no placed node gives a null pointer, and meetOutlines then leaves that end of the
    // wire where the layout put it.
    for (auto& wire : m_wires)
        wire.points = meetOutlines(wire.points, byId.value(wire.edge.from), byId.value(wire.edge.to));
    // Both ends of a thick edge are remembered by id; paintNodes gives those nodes the burn
    // border.
    for (const auto& edge : chart.edges)
        if (edge.style == FlowChart::LineStyle::thick) {
            m_emphasized.insert(edge.from);
            m_emphasized.insert(edge.to);
        }
    // Mouse input passes through to whatever lies behind, as if this widget were not there.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

const FlowLayoutEngine::Metrics& FlowDiagramView::metrics()
{
    // Built on the first call and shared afterwards. The numbers are matched by position, so they
    // must stay in the order Metrics takes them. paintNodes reads lineGap from here too, which
    // keeps the drawn column in step with the layout.
    static const FlowLayoutEngine::Metrics m{12, 7, 44, 26, 230, 46, 2, 14, 16, 15, 30, 15, 170, 4, 4};
    return m;
}

// Measures in the font paintNodes draws with; changing one without the other would let labels
// outgrow the frames laid out for them.
QSizeF FlowDiagramView::measure(const QString& text)
{
    return DiagramType::measure(DiagramType::label(), text);
}

// Uses the stencil font, the one paintTitles draws group titles in.
QSizeF FlowDiagramView::measureStencil(const QString& text)
{
    return DiagramType::measure(DiagramType::stencil(), text);
}

void FlowDiagramView::appendCap(FlowChart::Cap cap, QPointF tip, QPointF from, qreal dot, int rows, QPainterPath& path)
{
    DiagramInk::appendCap(cap, tip, from, dot, rows, path);
}


namespace {

// Where the segment from `outside` to `end` first crosses the outline, nearest `outside`.
std::optional<QPointF> firstCrossing(const QPolygonF& outline, QPointF outside, QPointF end)
{
    std::optional<QPointF> best;
    qreal bestDistance = 0;
    const QLineF ray(outside, end);
    // A closed outline ends on the point it began with, so neighbouring pairs already cover each
    // side, the closing one included.
    for (qsizetype i = 0; i + 1 < outline.size(); ++i) {
        QPointF at;
        // Only a crossing that lies on both segments counts; parallel sides and crossings on their
        // extensions are passed over.
        if (ray.intersects(QLineF(outline[i], outline[i + 1]), &at) != QLineF::BoundedIntersection)
            continue;
        const qreal d = QLineF(outside, at).length();
        // The segment can enter and leave the shape, or meet a notch, so several sides may be hit.
        // The hit closest to the wire's outer point is where the wire first touches the node.
        if (!best || d < bestDistance) {
            best = at;
            bestDistance = d;
        }
    }
    return best;
}

QPointF onOutline(QPointF end, QPointF outside, const FlowChartLayout::PlacedNode& node)
{
    // Curves become short straight sides here, so one crossing test serves each shape. The
    // extension below is as long as the frame's width plus height, more than its diagonal, so it
    // can reach right across the node. The 1e-9 floor avoids dividing by zero when the wire's last
    // two points coincide.
    const QPolygonF outline = FlowNodeOutline{node.node.shape, 0}.path(node.frame).toFillPolygon();
    // Along the wire's own last segment, carried on into the node; failing that, toward the
    // node's centre.
    const QPointF inward = end + (end - outside) / std::max<qreal>(QLineF(outside, end).length(), 1e-9)
                                     * (node.frame.width() + node.frame.height());
    // A diamond in a 100 by 60 frame at the origin, met by a wire from (70, -40) to (70, 0), has
    // its upper right side at y 12 for x 70, so the end moves to (70, 12). The search starts from
    // `outside`, not from `end`, so an end already past the outline is drawn back to it.
    if (const auto hit = firstCrossing(outline, outside, inward))
        return *hit;
    if (const auto hit = firstCrossing(outline, end, node.frame.center()))
        return *hit;
    // Neither search met the outline, so the end stays where it was.
    return end;
}

} // namespace

QList<QPointF> FlowDiagramView::meetOutlines(const QList<QPointF>& points, const FlowChartLayout::PlacedNode* from,
                                             const FlowChartLayout::PlacedNode* to)
{
    QList<QPointF> out = points;
    if (out.size() < 2)
        return out;
    // The first end is moved before the last. On a wire of two points the second call therefore
    // takes its direction from the front already moved.
    if (from)
        out.front() = onOutline(out[0], out[1], *from);
    if (to)
        out.back() = onOutline(out[out.size() - 1], out[out.size() - 2], *to);
    return out;
}

QPainterPath FlowDiagramView::wireDots(const FlowChartLayout::RoutedEdge& routed, const QRectF& within)
{
    QPainterPath ink;
    const auto& pts = routed.points;
    if (pts.size() < 2)
        return ink;
    const LineLook look = lookOf(routed.edge.style);
    // The row starts after the tail's gap and stops before the head's. A wire 100 long with an
    // arrow head and no tail cap has gaps of 2 and 12, so its dots run from 2 to 88.
    const qreal gt = gapOf(routed.edge.tail);
    const qreal gh = gapOf(routed.edge.head);
    const qreal length = DiagramInk::length(pts);
    // A wire too short for its gaps gets no row, only its caps: with those same gaps a length of
    // 14 leaves 2 against 2, and nothing is appended.
    if (length - gh > gt)
        DiagramInk::appendDots(ink, pts, gt, look.spacing, length - gh, look.dot, within);
    // Each cap is aimed by the neighbouring point, so it follows the wire's end segment rather
    // than the line between the nodes. `within` does not apply to caps; they are added whole.
    appendCap(routed.edge.head, pts[pts.size() - 1], pts[pts.size() - 2], look.dot, 3, ink);
    appendCap(routed.edge.tail, pts[0], pts[1], look.dot, 3, ink);
    return ink;
}

void FlowDiagramView::paintPicture(QPainter& p, bool dark, const QRectF& exposed) const
{
    // Without nodes nothing is drawn, group panels and titles included.
    if (m_laid.nodes.isEmpty())
        return;
    paintContainers(p, dark, exposed);
    paintWires(p, dark, exposed);
    paintNodes(p, dark, exposed);
    paintWireLabels(p, dark, exposed);
    paintTitles(p, dark, exposed);
}

void FlowDiagramView::paintContainers(QPainter& p, bool dark, const QRectF& exposed) const
{
    for (const auto& sg : m_laid.subgraphs) {
        if (!sg.frame.adjusted(-1, -1, 1, 1).intersects(exposed))
            continue;
        DiagramInk::paintGroupPanel(p, sg.frame, sg.depth, dark, exposed);
    }
}

void FlowDiagramView::paintWires(QPainter& p, bool dark, const QRectF& exposed) const
{
    // One path per ink however many wires there are: plain, weak and hot.
    QPainterPath plain;
    QPainterPath weak;
    QPainterPath hot;
    for (const auto& routed : m_wires) {
        const auto& pts = routed.points;
        // The margin leaves room for dots and caps that stand out from the line. It also matters
        // for straight wires: their bounds have no width or no height, and QRectF::intersects is
        // false for such a rectangle.
        if (pts.size() < 2 || !DiagramInk::bounds(pts).adjusted(-12, -12, 12, 12).intersects(exposed))
            continue;
        // A style that is neither solid nor dotted goes to the hot ink.
        QPainterPath& ink = routed.edge.style == FlowChart::LineStyle::solid    ? plain
                          : routed.edge.style == FlowChart::LineStyle::dotted ? weak
                                                                               : hot;
        ink.addPath(wireDots(routed, exposed));
    }
    DiagramInk::fill(p, plain, OV::smoke().resolve(dark));
    DiagramInk::fill(p, weak, OV::smoke().opacity(0.85).resolve(dark));
    // The hot ink runs across the whole canvas, so a dot's colour tells where it stands.
    QLinearGradient burn(0, 0, std::max<qreal>(m_laid.size.width(), 1), 0);
    // The stops are tied to the width of the laid-out picture, not to the exposed part, so
    // repainting a strip gives each dot the same colour as before.
    burn.setColorAt(0, OV::burnStops()[0].resolve(dark));
    burn.setColorAt(1, OV::burnStops()[1].resolve(dark));
    DiagramInk::fill(p, hot, burn);
}

void FlowDiagramView::paintNodes(QPainter& p, bool dark, const QRectF& exposed) const
{
    const QFont font = DiagramType::label();
    for (const auto& placed : m_laid.nodes) {
        const QRectF r = placed.frame;
        if (!r.adjusted(-2, -2, 2, 2).intersects(exposed))
            continue;
        const auto shape = placed.node.shape;
        const FlowNodeOutline outline{shape, 0};
        // A terminus is one solid disc in the text colour; skipping the rest means it has no
        // border, ornament or label.
        if (shape == FlowChart::NodeShape::terminus) {
            DiagramInk::fill(p, outline.path(r), OV::bone().resolve(dark));
            continue;
        }
        DiagramInk::fill(p, outline.path(r), OV::carbon().resolve(dark));
        // Borders are stroked inside the outline: the outline inset by half the stroke.
        const QPainterPath border = outline.insetBy(0.5).path(r);
        // The burn border replaces the bezel at 60% opacity. save and restore confine that opacity
        // to this stroke; otherwise the grouping stroke, the label and later nodes would fade as
        // well.
        if (m_emphasized.contains(placed.node.id)) {
            p.save();
            p.setOpacity(0.6);
            DiagramInk::stroke(p, border, QPen(QBrush(OV::burn().resolve(r, dark)), 1));
            p.restore();
        } else {
            DiagramInk::stroke(p, border, QPen(QBrush(Chrome::bezel().resolve(r, dark)), 1));
        }
        DiagramInk::stroke(p, border, QPen(OV::groupingStroke().resolve(dark), 1));
        // The ornament is given the full frame, not the inset one the border uses.
        const QPainterPath ornament = FlowNodeOrnament{shape}.path(r);
        if (!ornament.isEmpty())
            DiagramInk::stroke(p, ornament, QPen(OV::ash().resolve(dark), 1));
        // textInset depends only on the size, so the rectangle may sit at the origin. Its margins
        // are then taken off the real frame to get the label area.
        const QMarginsF inset = NodeShapes::textInset(shape, QRectF(QPointF(0, 0), r.size()));
        paintColumn(p, r.marginsRemoved(inset), placed.lines, metrics().lineGap, font, OV::bone().resolve(dark));
    }
}

void FlowDiagramView::paintWireLabels(QPainter& p, bool dark, const QRectF& exposed) const
{
    const QFont font = DiagramType::wireLabel();
    const QColor ground = groundColor(dark);
    const QColor ink = OV::smoke().resolve(dark);
    p.setFont(font);
    for (const auto& routed : m_laid.edges) {
        // The frame is optional, so it is tested before it is read.
        if (!routed.labelFrame || routed.labelLines.isEmpty() || !routed.labelFrame->intersects(exposed))
            continue;
        DiagramInk::fill(p, SurfacePainter::outline(*routed.labelFrame, 6), ground);
        // Centred on the frame's centre whatever the text's own size.
        const QPointF c = routed.labelFrame->center();
        const QRectF box(c.x() - 500, c.y() - 500, 1000, 1000);
        p.setPen(ink);
        // No word wrap is set, so lines break only where the layout broke them, and the oversized
        // box keeps the text from being cut at the plate.
        p.drawText(box, Qt::AlignCenter, routed.labelLines.join(u'\n'));
    }
}

void FlowDiagramView::paintTitles(QPainter& p, bool dark, const QRectF& exposed) const
{
    const QFont font = DiagramType::stencil();
    const QFontMetricsF fm(font);
    const QColor ground = groundColor(dark);
    p.setFont(font);
    p.setPen(OV::smoke().resolve(dark));
    for (const auto& sg : m_laid.subgraphs) {
        // The title is upper-cased before it is measured, because capitals are the text that is
        // drawn. A title of blanks alone gets no plate.
        const QString title = Text::trimmed(sg.subgraph.title).toUpper();
        if (title.isEmpty())
            continue;
        // The anchor is the middle of the text's left edge. For a frame at the origin and text of
        // 50 by 12, it is (12, 10) and the plate starts at (12, 3), 58 wide and 14 high.
        const QPointF anchor(sg.frame.left() + 12, sg.frame.top() + 10);
        const QSizeF text = DiagramType::measure(font, title);
        const QRectF plate(anchor.x(), anchor.y() - (text.height() + 2) / 2, text.width() + 8, text.height() + 2);
        // The plate is tested, not the group's frame, since a long title can reach beyond a narrow
        // group.
        if (!plate.intersects(exposed))
            continue;
        DiagramInk::fill(p, SurfacePainter::outline(plate, 6), ground);
        p.drawText(QRectF(anchor.x(), anchor.y() - fm.height() / 2, text.width() + 8, fm.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, title);
    }
}

} // namespace corvantis
