#include "diagrams/FlowLayoutEngine.h"

#include "diagrams/FlowLayoutBuild.h"

#include <QHashFunctions>

namespace corvantis::FlowLayoutEngine {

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

DiagramLayoutMemo<MemoKey, FlowChartLayout>& memo()
{
    static DiagramLayoutMemo<MemoKey, FlowChartLayout> instance(64);
    return instance;
}

FlowChartLayout cached(const FlowChart& chart, const Metrics& metrics, const QString& site,
                       const TextMeasure& measureLabel, const TextMeasure& measureTitle)
{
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
    const MemoKey key{chart, metrics, site, fingerprint};
    return memo().value(key, [&] { return layout(chart, metrics, measureLabel, measureTitle); });
}

} // namespace corvantis::FlowLayoutEngine
