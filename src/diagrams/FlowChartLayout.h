/*
 * Holds the geometry of a laid-out flowchart as a plain value. Placed items carry their own copy
 * of the node, edge or subgraph they stand for, so a layout can be read without the chart it came
 * from.
 */
#pragma once

#include "diagrams/FlowChart.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QStringList>
#include <optional>

namespace corvantis {

// A flowchart placed in points: x to the right, y downward, the drawing starting at (0, 0).
struct FlowChartLayout {
    struct PlacedNode {
        FlowChart::Node node;
        QRectF frame;
        QStringList lines;
        bool operator==(const PlacedNode&) const = default;
    };
    struct RoutedEdge {
        FlowChart::Edge edge;
        QList<QPointF> points;
        std::optional<QRectF> labelFrame;
        QStringList labelLines;
        bool operator==(const RoutedEdge&) const = default;
    };
    struct PlacedSubgraph {
        FlowChart::Subgraph subgraph;
        QRectF frame;
        int depth = 0;
        bool operator==(const PlacedSubgraph&) const = default;
    };

    QList<PlacedNode> nodes;
    QList<RoutedEdge> edges;
    QList<PlacedSubgraph> subgraphs;
    QSizeF size{0, 0};

    // Qt compares floating-point points, sizes and rectangles with a small tolerance, so layouts
    // that differ only by rounding can still be equal.
    bool operator==(const FlowChartLayout&) const = default;
};

} // namespace corvantis
