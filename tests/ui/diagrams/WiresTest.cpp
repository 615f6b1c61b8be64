#include "ui/diagrams/DiagramInk.h"
#include "ui/diagrams/FlowDiagramView.h"
#include "ui/diagrams/SequenceDiagramView.h"

#include <QPainterPath>
#include <gtest/gtest.h>

using namespace corvantis;

namespace {

// Each dot is one closed subpath; its centre and size are its bounds'.
struct Dot {
    QPointF centre;
    qreal diameter;
};

std::vector<Dot> dotsOf(const QPainterPath& path)
{
    std::vector<Dot> out;
    for (const QPolygonF& poly : path.toSubpathPolygons()) {
        const QRectF r = poly.boundingRect();
        out.push_back({r.center(), r.width()});
    }
    return out;
}

FlowChartLayout::RoutedEdge wire(QList<QPointF> points, FlowChart::LineStyle style, FlowChart::Cap head,
                                 FlowChart::Cap tail)
{
    FlowChartLayout::RoutedEdge e;
    e.edge.style = style;
    e.edge.head = head;
    e.edge.tail = tail;
    e.points = std::move(points);
    return e;
}

SequenceLayout::Arrow message(qreal length, SequenceDiagram::LineStyle style, SequenceDiagram::Head head)
{
    SequenceLayout::Arrow a;
    a.message.style = style;
    a.message.head = head;
    a.points = {{0, 0}, {length, 0}};
    return a;
}

std::vector<qreal> xsAlongTheAxis(const std::vector<Dot>& dots)
{
    std::vector<qreal> xs;
    for (const Dot& d : dots)
        if (std::abs(d.centre.y()) < 1e-6)
            xs.push_back(d.centre.x());
    std::sort(xs.begin(), xs.end());
    return xs;
}

} // namespace

TEST(DiagramWires, CapsAreBuiltOfDots)
{
    const QPointF tip(100, 0);
    const QPointF from(0, 0);
    const struct {
        FlowChart::Cap cap;
        int rows;
        size_t dots;
    } rows[] = {
        {FlowChart::Cap::arrow, 3, 6}, {FlowChart::Cap::arrow, 2, 3}, {FlowChart::Cap::arrow, 0, 1},
        {FlowChart::Cap::cross, 3, 5}, {FlowChart::Cap::circle, 3, 8}, {FlowChart::Cap::none, 3, 0},
    };
    for (const auto& r : rows) {
        QPainterPath p;
        DiagramInk::appendCap(r.cap, tip, from, 2.2, r.rows, p);
        EXPECT_EQ(dotsOf(p).size(), r.dots) << toText(r.cap).toStdString() << " rows " << r.rows;
    }
    // Arrow rows of 1, 2 and 3 dots stand 3, 6.5 and 10 before the tip, 3.5 apart across.
    QPainterPath arrow;
    DiagramInk::appendCap(FlowChart::Cap::arrow, tip, from, 2.2, 3, arrow);
    std::map<qreal, std::vector<qreal>> byRow;
    for (const Dot& d : dotsOf(arrow))
        byRow[std::round((100 - d.centre.x()) * 100) / 100].push_back(d.centre.y());
    ASSERT_EQ(byRow.size(), 3u);
    EXPECT_EQ(byRow[3].size(), 1u);
    EXPECT_EQ(byRow[6.5].size(), 2u);
    EXPECT_EQ(byRow[10].size(), 3u);
    std::sort(byRow[10].begin(), byRow[10].end());
    EXPECT_NEAR(byRow[10][0], -3.5, 1e-9);
    EXPECT_NEAR(byRow[10][2], 3.5, 1e-9);
    // A ring of eight smaller dots around 7.5 before the tip, two on the axis; a cross around 6.5.
    QPainterPath ring;
    DiagramInk::appendCap(FlowChart::Cap::circle, tip, from, 2.0, 3, ring);
    for (const Dot& d : dotsOf(ring)) {
        EXPECT_NEAR(QLineF(d.centre, QPointF(92.5, 0)).length(), 4, 1e-9);
        EXPECT_NEAR(d.diameter, 1.6, 1e-6);
    }
    EXPECT_EQ(xsAlongTheAxis(dotsOf(ring)).size(), 2u);
    QPainterPath cross;
    DiagramInk::appendCap(FlowChart::Cap::cross, tip, from, 2.0, 3, cross);
    const auto crossOnAxis = xsAlongTheAxis(dotsOf(cross));
    ASSERT_EQ(crossOnAxis.size(), 1u);
    EXPECT_NEAR(crossOnAxis[0], 93.5, 1e-6);
    // A tip on its from-point gets no cap.
    QPainterPath none;
    DiagramInk::appendCap(FlowChart::Cap::arrow, tip, tip, 2.2, 3, none);
    EXPECT_TRUE(none.isEmpty());
}

TEST(DiagramWires, FlowchartWiresKeepTheirEndsClearForTheCaps)
{
    using LS = FlowChart::LineStyle;
    using Cap = FlowChart::Cap;
    // A solid arrow 20 long: one dot at 2 (8.5 is past 20 - 12), then six head dots.
    auto dots = dotsOf(FlowDiagramView::wireDots(wire({{0, 0}, {20, 0}}, LS::solid, Cap::arrow, Cap::none)));
    EXPECT_EQ(dots.size(), 7u);
    EXPECT_NEAR(xsAlongTheAxis(dots).front(), 2, 1e-6);
    EXPECT_NEAR(dots.front().diameter, 2.2, 1e-6);
    // 14 long or less: the arrowhead alone.
    EXPECT_EQ(dotsOf(FlowDiagramView::wireDots(wire({{0, 0}, {14, 0}}, LS::solid, Cap::arrow, Cap::none))).size(), 6u);
    // Dotted, 100 long, bare ends: 1.8 across at 2, 12, ..., 92.
    dots = dotsOf(FlowDiagramView::wireDots(wire({{0, 0}, {100, 0}}, LS::dotted, Cap::none, Cap::none)));
    ASSERT_EQ(dots.size(), 10u);
    const auto spaced = xsAlongTheAxis(dots);
    for (size_t i = 0; i < spaced.size(); ++i)
        EXPECT_NEAR(spaced[i], 2 + 10 * qreal(i), 1e-6);
    EXPECT_NEAR(dots.front().diameter, 1.8, 1e-6);
    // Thick wires: 3 across, every 5; the dots follow the bend of a polyline.
    dots = dotsOf(FlowDiagramView::wireDots(wire({{0, 0}, {0, 10}, {30, 10}}, LS::thick, Cap::none, Cap::none)));
    EXPECT_NEAR(dots.front().diameter, 3.0, 1e-6);
    EXPECT_EQ(dots.size(), 8u);  // arc lengths 2, 7, ..., 37 of 40 - 2
    EXPECT_NEAR(dots[2].centre.x(), 2, 1e-9);
    EXPECT_NEAR(dots[2].centre.y(), 10, 1e-9);
    // Fewer than two points: nothing at all; a last segment of no length: no cap at that end.
    EXPECT_TRUE(FlowDiagramView::wireDots(wire({{5, 5}}, LS::solid, Cap::arrow, Cap::arrow)).isEmpty());
    dots = dotsOf(FlowDiagramView::wireDots(wire({{0, 0}, {40, 0}, {40, 0}}, LS::solid, Cap::arrow, Cap::none)));
    for (const Dot& d : dots)
        EXPECT_NEAR(d.centre.y(), 0, 1e-9) << "no head dots off the axis";
}

TEST(DiagramWires, SequenceMessagesStartAtOneAndEndInTheirHead)
{
    using SD = SequenceDiagram;
    // Solid, 40 long, filled head: 2.4 dots at 1, 5.5, ..., 28 and six head dots.
    auto dots = dotsOf(SequenceDiagramView::messageDots(message(40, SD::LineStyle::solid, SD::Head::filled)));
    const auto xs = xsAlongTheAxis(dots);
    EXPECT_NEAR(xs.front(), 1, 1e-6);
    EXPECT_NEAR(xs[6], 28, 1e-9);
    EXPECT_EQ(dots.size(), 7u + 6u);
    // Open head: three dots; cross: five; none: nothing, the last 2 still free.
    EXPECT_EQ(dotsOf(SequenceDiagramView::messageDots(message(40, SD::LineStyle::solid, SD::Head::open))).size(), 7u + 3u);
    EXPECT_EQ(dotsOf(SequenceDiagramView::messageDots(message(40, SD::LineStyle::solid, SD::Head::cross))).size(), 7u + 5u);
    const auto bare = xsAlongTheAxis(dotsOf(SequenceDiagramView::messageDots(message(40, SD::LineStyle::solid, SD::Head::none))));
    EXPECT_LE(bare.back(), 38);
    // Dotted lines keep 1.8 every 10, heads stay 2.4.
    dots = dotsOf(SequenceDiagramView::messageDots(message(40, SD::LineStyle::dotted, SD::Head::filled)));
    EXPECT_EQ(dots.size(), 3u + 6u);
    EXPECT_NEAR(dots.front().diameter, 1.8, 1e-6);
    EXPECT_NEAR(dots.back().diameter, 2.4, 1e-6);
    SequenceLayout::Arrow lone;
    lone.points = {{3, 3}};
    EXPECT_TRUE(SequenceDiagramView::messageDots(lone).isEmpty());
}

// A wire that ends beside a round or pointed node meets its outline instead.
TEST(DiagramWires, WiresMeetTheOutlineOfTheirNodes)
{
    FlowChartLayout::PlacedNode diamond;
    diamond.node.shape = FlowChart::NodeShape::decision;
    diamond.frame = QRectF(0, 0, 100, 40);
    // A port at 20 % down the right side of the frame, a wire leaving to the right.
    const auto met = FlowDiagramView::meetOutlines({{100, 8}, {140, 8}}, &diamond, nullptr);
    EXPECT_NEAR(met.front().y(), 8, 1e-9);
    EXPECT_NEAR(met.front().x(), 70, 1e-6);  // the upper right edge, from (50, 0) to (100, 20), at y = 8
    EXPECT_EQ(met.back(), QPointF(140, 8));
    // A rectangle's side is its outline: ports stay where they are.
    FlowChartLayout::PlacedNode box = diamond;
    box.node.shape = FlowChart::NodeShape::process;
    const auto kept = FlowDiagramView::meetOutlines({{-40, 20}, {0, 20}}, nullptr, &box);
    EXPECT_NEAR(kept.back().x(), 0, 1e-6);
    EXPECT_NEAR(kept.back().y(), 20, 1e-6);
}
