/*
 * Computes flowchart layouts, predicts how large one would get, and keeps finished ones for reuse.
 * A call to cached() first turns the text measures into a fingerprint, then checks the budget, and
 * only then asks the shared memo, handing it layout() as the way to make the value. The budget
 * check runs the first phases of the same Build that layout() runs in full, stopping once ranks
 * are known.
 */
#include "diagrams/FlowLayoutEngine.h"

#include "diagrams/FlowLayoutBuild.h"
#include "diagrams/LayoutBytes.h"

#include <QHashFunctions>
#include <algorithm>

namespace corvantis::FlowLayoutEngine {

// Covers the same fields as the defaulted comparison, so equal metrics hash alike.
size_t qHash(const Metrics& m, size_t seed)
{
    seed = qHashMulti(seed, m.nodePadH, m.nodePadV, m.rankGap, m.siblingGap, m.maxNodeWidth,
                      m.minNodeWidth, m.lineGap);
    return qHashMulti(seed, m.wireLane, m.subgraphPad, m.subgraphTitle, m.selfLoop, m.terminus,
                      m.maxLabelWidth, m.labelPad, m.orderingPasses);
}

size_t qHash(const MemoKey& key, size_t seed)
{
    seed = qHash(key.chart, seed);
    seed = qHash(key.metrics, seed);
    return qHashMulti(seed, key.site, key.measureFingerprint);
}

FlowChartLayout layout(const FlowChart& chart, const Metrics& metrics, const TextMeasure& measureLabel,
                       const TextMeasure& measureTitle)
{
    if (chart.nodes.isEmpty())
        return {};
    return detail::Build(chart, metrics, measureLabel, measureTitle).run();
}

Extent extent(const FlowChart& chart)
{
    if (chart.nodes.isEmpty())
        return {};
    // Ranks come from the same cycle breaking and ranking the layout runs; sizes do not matter
    // for them, so text is not measured.
    const TextMeasure none = [](const QString&) { return QSizeF(0, 0); };
    detail::Build b(chart, Metrics{}, none, none);
    b.sizeNodes();
    b.breakCycles();
    b.assignRanks();
    Extent out;
    out.vertices = qsizetype(b.vertices.size());
    int top = 0;
    for (const auto& v : b.vertices)
        top = std::max(top, v.rank);
    out.ranks = top + 1;
    for (size_t i = 0; i < b.arcs.size(); ++i) {
        const auto& arc = b.arcs[i];
        int r1 = b.vertices[size_t(arc.from)].rank;
        int r2 = b.vertices[size_t(arc.to)].rank;
        if (r1 > r2)
            std::swap(r1, r2);
        // Wire vertices stand on the even ranks strictly between the ends (ranks are never
        // negative); a label takes one odd rank more.
        const auto evensUpTo = [](int r) { return r < 0 ? 0 : r / 2 + 1; };
        // A wire from rank 0 to rank 6 gives 3 - 1 = 2, for ranks 2 and 4. Without the test, two
        // ends on the same even rank would count as -1.
        if (r2 - r1 > 1)
            out.vertices += evensUpTo(r2 - 1) - evensUpTo(r1);
        if (b.labelHalfRank(int(i), r1, r2))
            out.vertices += 1;
    }
    return out;
}

bool withinBudget(const FlowChart& chart)
{
    const Extent e = extent(chart);
    return e.vertices <= maxLaidVertices && e.ranks <= maxLaidRanks;
}

namespace {
qsizetype memoCost(const MemoKey& key, const FlowChartLayout& layout)
{
    return LayoutBytes::of(key.chart) + LayoutBytes::of(layout) + LayoutBytes::of(key.site)
        + LayoutBytes::of(key.measureFingerprint);
}
} // namespace

DiagramLayoutMemo<MemoKey, FlowChartLayout>& memo()
{
    static DiagramLayoutMemo<MemoKey, FlowChartLayout> instance(64, memoByteBudget, &memoCost);
    return instance;
}

FlowChartLayout cached(const FlowChart& chart, const Metrics& metrics, const QString& site,
                       const TextMeasure& measureLabel, const TextMeasure& measureTitle)
{
    // An absent measure adds "-" and is not called, since calling an empty std::function throws.
    // Seventeen significant digits keep any two different doubles apart in the text.
    QString fingerprint;
    for (const TextMeasure* m : {&measureLabel, &measureTitle}) {
        if (!*m) {
            fingerprint += u'-';
            continue;
        }
        for (const char16_t* probe : {u"Xg", u"W", u"mmmm", u"0"}) {
            const QSizeF s = (*m)(QString::fromUtf16(probe));
            fingerprint += QStringLiteral("%1x%2;").arg(s.width(), 0, 'g', 17).arg(s.height(), 0, 'g', 17);
        }
    }
    // Tested on each call before the lookup, so extent() runs even for a chart whose layout is
    // already stored.
    if (!withinBudget(chart))
        return {};
    const MemoKey key{chart, metrics, site, fingerprint};
    // The function captures the arguments by reference, so it must not be kept beyond this call.
    return memo().value(key, [&] { return layout(chart, metrics, measureLabel, measureTitle); });
}

} // namespace corvantis::FlowLayoutEngine
