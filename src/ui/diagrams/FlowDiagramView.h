#pragma once

#include "diagrams/FlowChartLayout.h"
#include "diagrams/FlowLayoutEngine.h"
#include "ui/design/Color.h"
#include "ui/diagrams/DiagramViewport.h"

#include <QPainterPath>
#include <QSet>
#include <optional>

namespace corvantis {

// One flowchart (also the charts state diagrams become) drawn as an instrument panel: groups
// as dashed rounded frames, wires as rows of dots with dot-built caps, nodes as filled and
// bordered outlines with monospaced labels, plates under wire labels and upper-case group
// titles. Laid out once, at creation, through the shared layout memo; nothing in it is
// interactive.
class FlowDiagramView : public DiagramViewport {
    Q_OBJECT
public:
    // `ground` is the colour behind the diagram (it fills the plates that cut labels out of the
    // lines beneath); none is the card ground of the style the view is shown in.
    FlowDiagramView(const FlowChart& chart, std::optional<qreal> collapsedCap, std::optional<Color> ground,
                    bool fitsWidth, QWidget* parent = nullptr);

    // The constants every flowchart is laid out with.
    static const FlowLayoutEngine::Metrics& metrics();
    // Node and wire labels: the monospaced font at 11 points; group titles: 9 points, medium,
    // tracked 1.62. Each rounded up to whole points.
    static QSizeF measure(const QString& text);
    static QSizeF measureStencil(const QString& text);
    // The layout site flowchart drawings share.
    static QString site() { return QStringLiteral("flow-card"); }
    static void appendCap(FlowChart::Cap cap, QPointF tip, QPointF from, qreal dot, int rows, QPainterPath& path);
    // The dots one routed wire adds to its ink: the row along it, kept clear of its ends by the
    // caps drawn there, and both caps. Empty for a wire of fewer than two points.
    // With `within`, only the dots that fall inside it.
    static QPainterPath wireDots(const FlowChartLayout::RoutedEdge& edge, const QRectF& within = QRectF());
    // The wire's ends moved from the side of its node's frame onto the node's outline, so a
    // wire meets a diamond, a circle or a capsule's round end instead of stopping in the air
    // beside it. Ends already on the outline stay where they are.
    static QList<QPointF> meetOutlines(const QList<QPointF>& points, const FlowChartLayout::PlacedNode* from,
                                       const FlowChartLayout::PlacedNode* to);
    // The layout's wires with their ends on the outlines, in the layout's edge order.
    const QList<FlowChartLayout::RoutedEdge>& wires() const { return m_wires; }

    const FlowChart& chart() const { return m_chart; }
    const FlowChartLayout& laid() const { return m_laid; }
    const QSet<QString>& emphasized() const { return m_emphasized; }

    void paintPicture(QPainter& painter, bool dark, const QRectF& exposed) const override;

private:
    FlowDiagramView(const FlowChart& chart, FlowChartLayout laid, std::optional<qreal> collapsedCap,
                    std::optional<Color> ground, bool fitsWidth, QWidget* parent);
    void paintContainers(QPainter& p, bool dark, const QRectF& exposed) const;
    void paintWires(QPainter& p, bool dark, const QRectF& exposed) const;
    void paintNodes(QPainter& p, bool dark, const QRectF& exposed) const;
    void paintWireLabels(QPainter& p, bool dark, const QRectF& exposed) const;
    void paintTitles(QPainter& p, bool dark, const QRectF& exposed) const;

    FlowChart m_chart;
    FlowChartLayout m_laid;
    QList<FlowChartLayout::RoutedEdge> m_wires;
    QSet<QString> m_emphasized;
};

} // namespace corvantis
