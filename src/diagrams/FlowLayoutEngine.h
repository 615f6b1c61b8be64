#pragma once

#include "diagrams/DiagramLayoutMemo.h"
#include "diagrams/FlowChartLayout.h"

#include <QSizeF>
#include <QString>
#include <functional>

// The layered flowchart layout: sizing, cycle breaking, half ranks with dummy and label
// vertices, crossing reduction, coordinate placement, clearing subgraph boxes, routing.
namespace corvantis::FlowLayoutEngine {

// Layout constants in points; the defaults are those the flowchart cards use.
struct Metrics {
    qreal nodePadH = 12;
    qreal nodePadV = 7;
    qreal rankGap = 44;
    qreal siblingGap = 26;
    qreal maxNodeWidth = 230;
    qreal minNodeWidth = 46;
    qreal lineGap = 2;
    qreal wireLane = 14;
    qreal subgraphPad = 16;
    qreal subgraphTitle = 15;
    qreal selfLoop = 30;
    qreal terminus = 15;
    qreal maxLabelWidth = 170;
    qreal labelPad = 4;
    int orderingPasses = 4;
    bool operator==(const Metrics&) const = default;
};
size_t qHash(const Metrics& metrics, size_t seed = 0);

// The size of one line of text.
using TextMeasure = std::function<QSizeF(const QString& text)>;

// The whole layout; `measureTitle` sizes the trimmed, upper-cased subgraph titles (the
// label measure stands in when it is absent).
FlowChartLayout layout(const FlowChart& chart, const Metrics& metrics,
                       const TextMeasure& measureLabel, const TextMeasure& measureTitle = {});

// The work a layout would take, counted from the ranks alone, before any vertex of a long wire
// exists: every node, one vertex per two ranks a wire crosses and one per wire label, and the
// number of rank levels the drawing runs through.
struct Extent {
    qsizetype vertices = 0;
    int ranks = 0;
    bool operator==(const Extent&) const = default;
};
Extent extent(const FlowChart& chart);

// A chart within the language's limits can still ask for a layout of a hundred thousand
// vertices (wires across a chain of long links cross thousands of ranks each): seconds of work
// on the interface's thread and a drawing metres long. Past these the views show the source
// instead. A 160-node chart of ordinary links stays well inside both.
inline constexpr qsizetype maxLaidVertices = 12000;
inline constexpr int maxLaidRanks = 1280;
bool withinBudget(const FlowChart& chart);

struct MemoKey {
    FlowChart chart;
    Metrics metrics;
    QString site;
    // Sizes both measures give for a few probe texts, so a change of font or pixel ratio
    // never serves a layout measured with other text sizes.
    QString measureFingerprint;
    bool operator==(const MemoKey&) const = default;
};
size_t qHash(const MemoKey& key, size_t seed = 0);

// Holds at most 64 layouts and about 16 MB of them.
DiagramLayoutMemo<MemoKey, FlowChartLayout>& memo();
inline constexpr qsizetype memoByteBudget = 16 * 1024 * 1024;

// The memo's layout for the chart; an empty one, neither computed nor stored, for a chart past
// the budget above.
FlowChartLayout cached(const FlowChart& chart, const Metrics& metrics, const QString& site,
                       const TextMeasure& measureLabel, const TextMeasure& measureTitle);

} // namespace corvantis::FlowLayoutEngine
