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

DiagramLayoutMemo<MemoKey, FlowChartLayout>& memo();

FlowChartLayout cached(const FlowChart& chart, const Metrics& metrics, const QString& site,
                       const TextMeasure& measureLabel, const TextMeasure& measureTitle);

} // namespace corvantis::FlowLayoutEngine
