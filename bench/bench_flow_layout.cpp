// links: corvantis_diagrams corvantis_util
// Lays out the graphs that bench/flowlayout/compare.mjs generates, timing each one, and
// writes our layouts for its checker. Run through bench/flow_layout_ratio.sh.
//   CORVANTIS_FLOW_GRAPHS=<graphs.json> [CORVANTIS_FLOW_DUMP=<layouts.json>] bench_flow_layout
#include "diagrams/FlowLayoutEngine.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <benchmark/benchmark.h>
#include <vector>

using namespace corvantis;

namespace {

// The measure the graph generator assumes: 7 points per character, 14 high.
QSizeF measure(const QString& text) { return QSizeF(7.0 * qreal(text.size()), 14); }

struct Named {
    QString name;
    FlowChart chart;
};

// Expects an array of objects, each with a name, nodes as objects with id and label, and edges as
// two-element arrays such as ["a", "b"]. A file that can't be opened, or isn't a JSON array, gives
// an empty list, and then no benchmark is registered.
std::vector<Named> readGraphs(const QString& path)
{
    QFile f(path);
    std::vector<Named> out;
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QJsonValue& g : QJsonDocument::fromJson(f.readAll()).array()) {
        const QJsonObject o = g.toObject();
        FlowChart chart;
        for (const QJsonValue& n : o.value(QStringLiteral("nodes")).toArray())
            chart.nodes.append({n[QStringLiteral("id")].toString(), n[QStringLiteral("label")].toString(),
                                FlowChart::NodeShape::process});
        for (const QJsonValue& e : o.value(QStringLiteral("edges")).toArray()) {
            // Only the two ends are set; an edge array that is too short yields an empty id
            // instead of failing, because QJsonArray::at returns an undefined value out of range.
            FlowChart::Edge edge;
            edge.from = e.toArray().at(0).toString();
            edge.to = e.toArray().at(1).toString();
            chart.edges.append(edge);
        }
        out.push_back({o.value(QStringLiteral("name")).toString(), chart});
    }
    return out;
}

// Nodes and edges are written in the layout's own order and without ids, so a reader can match
// them to the input only by position. Each edge becomes a plain array of its points.
QJsonObject dump(const FlowChartLayout& l)
{
    QJsonArray nodes;
    for (const auto& n : l.nodes)
        nodes.append(QJsonObject{{QStringLiteral("x"), n.frame.x()}, {QStringLiteral("y"), n.frame.y()},
                                 {QStringLiteral("w"), n.frame.width()}, {QStringLiteral("h"), n.frame.height()}});
    QJsonArray edges;
    for (const auto& e : l.edges) {
        QJsonArray pts;
        for (const QPointF& p : e.points)
            pts.append(QJsonObject{{QStringLiteral("x"), p.x()}, {QStringLiteral("y"), p.y()}});
        edges.append(pts);
    }
    return {{QStringLiteral("nodes"), nodes}, {QStringLiteral("edges"), edges}};
}

} // namespace

// Graphs are read and their benchmarks registered before the benchmark main runs.
const bool registered = [] {
    // Static because the registered lambdas keep references to these elements and run long after
    // this initializer has returned. The vector must not change once registration starts.
    static const std::vector<Named> graphs = readGraphs(qEnvironmentVariable("CORVANTIS_FLOW_GRAPHS"));
    const FlowLayoutEngine::Metrics metrics;
    const QString dumpPath = qEnvironmentVariable("CORVANTIS_FLOW_DUMP");
    // The dump makes its own layouts before any timing starts, so writing it adds nothing to the
    // measured loops. Results are keyed by graph name, so of two graphs with the same name only
    // the later one stays in the file.
    if (!dumpPath.isEmpty()) {
        QJsonObject all;
        for (const Named& g : graphs)
            all.insert(g.name, dump(FlowLayoutEngine::layout(g.chart, metrics, measure, measure)));
        QFile out(dumpPath);
        if (out.open(QIODevice::WriteOnly))
            out.write(QJsonDocument(all).toJson(QJsonDocument::Compact));
    }
    for (const Named& g : graphs) {
        // The graph is captured by reference, metrics by copy, since metrics is a local that ends
        // with this initializer.
        benchmark::RegisterBenchmark(g.name.toStdString().c_str(), [&g, metrics](benchmark::State& state) {
            for (auto _ : state) {
                auto l = FlowLayoutEngine::layout(g.chart, metrics, measure, measure);
                benchmark::DoNotOptimize(l);
            }
        })->Unit(benchmark::kMicrosecond);
    }
    // The value carries nothing; the constant exists so that its initializer runs.
    return true;
}();

BENCHMARK_MAIN();
