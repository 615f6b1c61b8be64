#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace corvantis {

// A flowchart as a plain value: built once by a parser, afterwards only read. Equality and
// hashing cover every field in order, so charts of equal content share a cached layout and
// any difference, order included, keeps them apart.
struct FlowChart {
    enum class Direction { down, up, right, left };
    enum class NodeShape {
        process, rounded, stadium, subroutine, cylinder, circle, doubleCircle, decision,
        hexagon, parallelogram, parallelogramAlt, trapezoid, trapezoidAlt, flag, terminus
    };
    enum class LineStyle { solid, dotted, thick };
    enum class Cap { none, arrow, cross, circle };

    struct Node {
        QString id;
        QString label;
        NodeShape shape = NodeShape::process;
        bool operator==(const Node&) const = default;
    };

    struct Edge {
        QString from;
        QString to;
        std::optional<QString> label;
        LineStyle style = LineStyle::solid;
        Cap head = Cap::arrow;
        Cap tail = Cap::none;
        int minSpan = 1;
        bool operator==(const Edge&) const = default;
    };

    struct Subgraph {
        QString id;
        QString title;
        QStringList members;
        QStringList children;
        std::optional<QString> parent;
        bool operator==(const Subgraph&) const = default;
    };

    Direction direction = Direction::down;
    QList<Node> nodes;
    QList<Edge> edges;
    QList<Subgraph> subgraphs;

    bool operator==(const FlowChart&) const = default;

    // "TD"/"TB" down, "BT" up, "LR" right, "RL" left, in any letter case; nothing otherwise.
    static std::optional<Direction> directionFromToken(QStringView token);
};

size_t qHash(const FlowChart::Node& node, size_t seed = 0);
size_t qHash(const FlowChart::Edge& edge, size_t seed = 0);
size_t qHash(const FlowChart::Subgraph& subgraph, size_t seed = 0);
size_t qHash(const FlowChart& chart, size_t seed = 0);

// Names of the cases as written in code, for dumps and diagnostics.
QString toText(FlowChart::Direction direction);
QString toText(FlowChart::NodeShape shape);
QString toText(FlowChart::LineStyle style);
QString toText(FlowChart::Cap cap);
std::optional<FlowChart::Direction> flowDirectionFromText(QStringView text);
std::optional<FlowChart::NodeShape> nodeShapeFromText(QStringView text);
std::optional<FlowChart::LineStyle> flowLineStyleFromText(QStringView text);
std::optional<FlowChart::Cap> capFromText(QStringView text);

} // namespace corvantis
