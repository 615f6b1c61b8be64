/*
 * Hashes flowcharts and converts their enum cases to and from text. The chart hash threads one
 * seed through its nodes, edges and subgraphs in list order, which keeps it in step with the
 * field-by-field equality that a hash container also checks. The text conversions share one name
 * table per enum, read by index in one direction and searched in the other.
 */
#include "diagrams/FlowChart.h"

#include "diagrams/DiagramHash.h"
#include "diagrams/DiagramText.h"

#include <QHashFunctions>
#include <array>

namespace corvantis {

namespace {

// Position ties a case to its name: Cap::cross has the value 2 and reads capNames[2], and finding
// "cross" at index 2 casts back to it. Inserting or reordering a case means changing its table at
// the same place, and toText() relies on the value lying inside the table.
constexpr std::array<const char16_t*, 4> directionNames{u"down", u"up", u"right", u"left"};
constexpr std::array<const char16_t*, 15> shapeNames{
    u"process", u"rounded", u"stadium", u"subroutine", u"cylinder", u"circle",
    u"doubleCircle", u"decision", u"hexagon", u"parallelogram", u"parallelogramAlt",
    u"trapezoid", u"trapezoidAlt", u"flag", u"terminus"};
constexpr std::array<const char16_t*, 3> styleNames{u"solid", u"dotted", u"thick"};
constexpr std::array<const char16_t*, 4> capNames{u"none", u"arrow", u"cross", u"circle"};

} // namespace

std::optional<FlowChart::Direction> FlowChart::directionFromToken(QStringView token)
{
    // These are the tokens of diagram source, so "lr" gives right. flowDirectionFromText() reads
    // the case names instead, such as "right", and matches them exactly.
    const QString upper = token.toString().toUpper();
    if (upper == u"TD" || upper == u"TB")
        return Direction::down;
    if (upper == u"BT")
        return Direction::up;
    if (upper == u"LR")
        return Direction::right;
    if (upper == u"RL")
        return Direction::left;
    return std::nullopt;
}

size_t qHash(const FlowChart::Node& node, size_t seed)
{
    return qHashMulti(seed, node.id, node.label, static_cast<int>(node.shape));
}

size_t qHash(const FlowChart::Edge& edge, size_t seed)
{
    seed = qHashMulti(seed, edge.from, edge.to);
    seed = DiagramHash::optionalText(edge.label, seed);
    return qHashMulti(seed, static_cast<int>(edge.style), static_cast<int>(edge.head),
                      static_cast<int>(edge.tail), edge.minSpan);
}

size_t qHash(const FlowChart::Subgraph& subgraph, size_t seed)
{
    seed = qHashMulti(seed, subgraph.id, subgraph.title);
    seed = DiagramHash::texts(subgraph.members, seed);
    seed = DiagramHash::texts(subgraph.children, seed);
    return DiagramHash::optionalText(subgraph.parent, seed);
}

size_t qHash(const FlowChart& chart, size_t seed)
{
    seed = qHashMulti(seed, static_cast<int>(chart.direction), chart.nodes.size());
    // qHashMulti finds the overloads for nodes, edges and subgraphs by argument-dependent lookup,
    // so they belong in the same namespace as FlowChart.
    for (const auto& n : chart.nodes)
        seed = qHashMulti(seed, n);
    seed = qHashMulti(seed, chart.edges.size());
    for (const auto& e : chart.edges)
        seed = qHashMulti(seed, e);
    seed = qHashMulti(seed, chart.subgraphs.size());
    for (const auto& s : chart.subgraphs)
        seed = qHashMulti(seed, s);
    return seed;
}

QString toText(FlowChart::Direction d) { return QString::fromUtf16(directionNames[size_t(d)]); }
QString toText(FlowChart::NodeShape s) { return QString::fromUtf16(shapeNames[size_t(s)]); }
QString toText(FlowChart::LineStyle s) { return QString::fromUtf16(styleNames[size_t(s)]); }
QString toText(FlowChart::Cap c) { return QString::fromUtf16(capNames[size_t(c)]); }

std::optional<FlowChart::Direction> flowDirectionFromText(QStringView text)
{
    return DiagramText::fromNames<FlowChart::Direction>(text, directionNames);
}
std::optional<FlowChart::NodeShape> nodeShapeFromText(QStringView text)
{
    return DiagramText::fromNames<FlowChart::NodeShape>(text, shapeNames);
}
std::optional<FlowChart::LineStyle> flowLineStyleFromText(QStringView text)
{
    return DiagramText::fromNames<FlowChart::LineStyle>(text, styleNames);
}
std::optional<FlowChart::Cap> capFromText(QStringView text)
{
    return DiagramText::fromNames<FlowChart::Cap>(text, capNames);
}

} // namespace corvantis
