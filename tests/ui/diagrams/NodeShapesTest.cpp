#include "ui/design/SurfacePainter.h"
#include "ui/diagrams/NodeShapes.h"

#include <QPainterPath>
#include <gtest/gtest.h>

using namespace corvantis;
using Shape = FlowChart::NodeShape;

namespace {

const QRectF kBox(10, 20, 100, 40);

// The corner points of a polygon outline, in drawing order, without the closing repeat.
QList<QPointF> corners(const QPainterPath& path)
{
    QList<QPointF> out;
    for (int i = 0; i < path.elementCount(); ++i) {
        const auto e = path.elementAt(i);
        const QPointF p(e.x, e.y);
        if (!out.isEmpty() && out.front() == p && i == path.elementCount() - 1)
            break;
        out.append(p);
    }
    return out;
}

} // namespace

// A 100 by 40 node: corner radii, slants, points, notch, bars and cap as the shapes derive them.
TEST(NodeShapes, PolygonsAndRadiiOfAHundredByForty)
{
    EXPECT_EQ(NodeShapes::outline(Shape::process, kBox), SurfacePainter::outline(kBox, 14));
    EXPECT_EQ(NodeShapes::outline(Shape::rounded, kBox), SurfacePainter::outline(kBox, 14));
    EXPECT_EQ(NodeShapes::outline(Shape::stadium, kBox), SurfacePainter::outline(kBox, 20));
    EXPECT_EQ(NodeShapes::outline(Shape::subroutine, kBox), SurfacePainter::outline(kBox, 6));
    // A low rounded node takes half its height, like the process shape does.
    const QRectF low(0, 0, 100, 20);
    EXPECT_EQ(NodeShapes::outline(Shape::rounded, low), NodeShapes::outline(Shape::process, low));

    const struct {
        Shape shape;
        QList<QPointF> points;
    } polygons[] = {
        {Shape::decision, {{60, 20}, {110, 40}, {60, 60}, {10, 40}}},
        {Shape::hexagon, {{26, 20}, {94, 20}, {110, 40}, {94, 60}, {26, 60}, {10, 40}}},
        {Shape::parallelogram, {{24, 20}, {110, 20}, {96, 60}, {10, 60}}},
        {Shape::parallelogramAlt, {{10, 20}, {96, 20}, {110, 60}, {24, 60}}},
        {Shape::trapezoid, {{24, 20}, {96, 20}, {110, 60}, {10, 60}}},
        {Shape::trapezoidAlt, {{10, 20}, {110, 20}, {96, 60}, {24, 60}}},
        {Shape::flag, {{10, 20}, {110, 20}, {110, 60}, {10, 60}, {22, 40}}},
    };
    for (const auto& row : polygons) {
        const auto got = corners(NodeShapes::outline(row.shape, kBox));
        ASSERT_EQ(got.size(), row.points.size()) << toText(row.shape).toStdString();
        for (qsizetype i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].x(), row.points[i].x(), 1e-9) << toText(row.shape).toStdString() << " point " << i;
            EXPECT_NEAR(got[i].y(), row.points[i].y(), 1e-9) << toText(row.shape).toStdString() << " point " << i;
        }
    }

    // The subroutine's bars stand 8 in; the cylinder's cap is 5.6 deep.
    const auto bars = *NodeShapes::ornament(Shape::subroutine, kBox);
    EXPECT_EQ(corners(bars), (QList<QPointF>{{18, 20}, {18, 60}, {102, 20}, {102, 60}}));
    EXPECT_NEAR(NodeShapes::ornament(Shape::cylinder, kBox)->boundingRect().height(), 11.2, 1e-9);

    const struct {
        Shape shape;
        QMarginsF inset;  // left, top, right, bottom
    } insets[] = {
        {Shape::process, {0, 0, 0, 0}},         {Shape::subroutine, {8, 0, 8, 0}},
        {Shape::cylinder, {0, 5.6, 0, 5.6}},   {Shape::circle, {15, 6, 15, 6}},
        {Shape::doubleCircle, {15, 6, 15, 6}}, {Shape::decision, {20, 8, 20, 8}},
        {Shape::hexagon, {16, 0, 16, 0}},      {Shape::parallelogram, {14, 0, 14, 0}},
        {Shape::trapezoidAlt, {14, 0, 14, 0}}, {Shape::flag, {12, 0, 0, 0}},
        {Shape::terminus, {0, 0, 0, 0}},
    };
    for (const auto& row : insets) {
        const QMarginsF got = NodeShapes::textInset(row.shape, kBox);
        EXPECT_NEAR(got.left(), row.inset.left(), 1e-9) << toText(row.shape).toStdString();
        EXPECT_NEAR(got.top(), row.inset.top(), 1e-9) << toText(row.shape).toStdString();
        EXPECT_NEAR(got.right(), row.inset.right(), 1e-9) << toText(row.shape).toStdString();
        EXPECT_NEAR(got.bottom(), row.inset.bottom(), 1e-9) << toText(row.shape).toStdString();
    }
}

// Wide and tall nodes hit the caps of the derived lengths; a flat hexagon points in at 45°.
TEST(NodeShapes, DerivedLengthsStopAtTheirCaps)
{
    const QRectF wide(0, 0, 300, 40);
    EXPECT_NEAR(NodeShapes::textInset(Shape::parallelogram, wide).left(), 20, 1e-9);
    EXPECT_NEAR(NodeShapes::textInset(Shape::flag, wide).left(), 16, 1e-9);
    EXPECT_NEAR(NodeShapes::textInset(Shape::subroutine, wide).left(), 9, 1e-9);
    EXPECT_NEAR(NodeShapes::textInset(Shape::cylinder, QRectF(0, 0, 100, 100)).top(), 9, 1e-9);
    // Under 0.32 of its width high, a hexagon points in by half its height.
    EXPECT_NEAR(NodeShapes::textInset(Shape::hexagon, QRectF(0, 0, 200, 40)).left(), 20, 1e-9);
    EXPECT_NEAR(NodeShapes::textInset(Shape::hexagon, QRectF(0, 0, 100, 80)).left(), 16, 1e-9);
}

// The cylinder's rims: the top arc rises 0.1625 r above the box, the bottom one bulges 0.9125 r
// below it; its ornament is the whole top ellipse.
TEST(NodeShapes, CylinderRims)
{
    const QRectF box(0, 0, 100, 40);
    const qreal r = 5.6;
    const QRectF bounds = NodeShapes::outline(Shape::cylinder, box).boundingRect();
    EXPECT_NEAR(bounds.top(), -0.1625 * r, 1e-6);
    EXPECT_NEAR(bounds.bottom(), 40 + 0.9125 * r, 1e-6);
    EXPECT_EQ(NodeShapes::ornament(Shape::cylinder, box)->boundingRect(), QRectF(0, 0, 100, 2 * r));
}

TEST(NodeShapes, OutlineAndOrnamentValues)
{
    // Insetting adds up, and the outline is drawn in the rectangle shrunk by the inset.
    const FlowNodeOutline outline{Shape::decision, 0.5};
    EXPECT_EQ(outline.insetBy(0.5), (FlowNodeOutline{Shape::decision, 1}));
    EXPECT_EQ(outline.path(kBox), NodeShapes::outline(Shape::decision, kBox.adjusted(0.5, 0.5, -0.5, -0.5)));
    // Circle, double circle and terminus share one outline; only the double circle adds a ring,
    // 4 in on every side.
    for (Shape s : {Shape::doubleCircle, Shape::terminus})
        EXPECT_EQ(NodeShapes::outline(s, kBox), NodeShapes::outline(Shape::circle, kBox));
    EXPECT_EQ(NodeShapes::ornament(Shape::doubleCircle, kBox)->boundingRect(), kBox.adjusted(4, 4, -4, -4));
    for (Shape s : {Shape::process, Shape::circle, Shape::terminus, Shape::flag}) {
        EXPECT_FALSE(NodeShapes::ornament(s, kBox)) << toText(s).toStdString();
        EXPECT_TRUE(FlowNodeOrnament{s}.path(kBox).isEmpty()) << toText(s).toStdString();
    }
    EXPECT_FALSE(FlowNodeOrnament{Shape::subroutine}.path(kBox).isEmpty());
}
