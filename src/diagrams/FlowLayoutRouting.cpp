// Edge routing: ports on node sides, lanes for bends between ranks, polylines along the
// chains, and self loops drawn as arcs beside their node.
#include "diagrams/FlowLayoutBuild.h"

#include <QHash>
#include <algorithm>
#include <cmath>

namespace corvantis::FlowLayoutEngine::detail {

namespace {

// Order-axis position where each arc leaves its first vertex and enters its last one, keyed by arc
// index.
struct Ports {
    QHash<int, qreal> outgoing;
    QHash<int, qreal> incoming;
};

// For each arc and gap, how far across the gap the sideways run lies, as a share strictly between
// 0 and 1. A gap is named by the rank it starts from.
struct Lanes {
    QHash<qint64, qreal> fraction;  // key: arc * 2^32 + gap
    // The unsigned cast keeps a negative gap from spilling its sign bits over the arc half of the
    // key.
    static qint64 key(int arc, int gap) { return (qint64(arc) << 32) | quint32(gap); }
};

// Collects the arcs at both ends of each chain and spreads them along the side of their node, so
// arcs that share a node do not leave or enter at one point.
Ports buildPorts(const Build& b)
{
    QHash<int, std::vector<int>> out;
    QHash<int, std::vector<int>> in;
    // Records the vertices in the order they are first met, since a QHash has no fixed iteration
    // order.
    std::vector<int> outOrder;
    std::vector<int> inOrder;
    for (size_t i = 0; i < b.chains.size(); ++i) {
        const auto& c = b.chains[i];
        if (c.empty())
            continue;
        if (!out.contains(c.front()))
            outOrder.push_back(c.front());
        out[c.front()].push_back(int(i));
        if (!in.contains(c.back()))
            inOrder.push_back(c.back());
        in[c.back()].push_back(int(i));
    }
    Ports ports;
    auto spread = [&b](int vertex, std::vector<int>& list, bool outgoing, QHash<int, qreal>& into) {
        // Sorting by the next vertex along the chain keeps the lines at a node from crossing right
        // beside it. A chain of one vertex falls back to that vertex.
        auto neighbour = [&](int arc) {
            const auto& c = b.chains[size_t(arc)];
            const int n = outgoing ? (c.size() > 1 ? c[1] : c[0]) : (c.size() > 1 ? c[c.size() - 2] : c[0]);
            return b.vertices[size_t(n)].pos;
        };
        std::stable_sort(list.begin(), list.end(), [&](int x, int y) {
            const qreal px = neighbour(x);
            const qreal py = neighbour(y);
            return px != py ? px < py : x < y;
        });
        const Vertex& v = b.vertices[size_t(vertex)];
        const size_t n = list.size();
        for (size_t j = 0; j < n; ++j) {
            // A single arc uses the centre; several share the middle 60 percent of the side. Three
            // arcs on a node 100 wide sit 20, 50 and 80 from its low edge.
            const qreal port = n == 1 ? v.pos
                                      : (0.2 + 0.6 * qreal(j) / qreal(n - 1)) * v.alongOrder + (v.pos - v.alongOrder / 2);
            into.insert(list[j], port);
        }
    };
    for (int v : outOrder)
        spread(v, out[v], true, ports.outgoing);
    for (int v : inOrder)
        spread(v, in[v], false, ports.incoming);
    return ports;
}

// Gives the bends in each gap different depths so that their sideways runs do not lie on top of
// each other.
Lanes buildLanes(const Build& b, const Ports& ports)
{
    struct Elbow {
        int arc;
        qreal span;
    };
    QHash<int, std::vector<Elbow>> gaps;
    for (size_t a = 0; a < b.chains.size(); ++a) {
        const auto& c = b.chains[a];
        if (c.empty())
            continue;
        qreal e = ports.outgoing.value(int(a), b.vertices[size_t(c[0])].pos);
        for (size_t i = 0; i + 1 < c.size(); ++i) {
            const bool last = i + 2 == c.size();
            // polyline picks its target in the same way. If the two differed, bends would turn up
            // there without a lane and fall back to the middle of the gap.
            const qreal o = (last && ports.incoming.contains(int(a))) ? ports.incoming.value(int(a))
                                                                      : b.vertices[size_t(c[i + 1])].pos;
            // A link that runs straight has no sideways run and takes no lane.
            if (o != e)
                gaps[b.vertices[size_t(c[i])].rank].push_back({int(a), std::abs(o - e)});
            e = o;
        }
    }
    Lanes lanes;
    for (auto it = gaps.begin(); it != gaps.end(); ++it) {
        auto& elbows = it.value();
        // The widest bend gets the lane nearest the start of the gap, and the arc index settles
        // ties.
        std::stable_sort(elbows.begin(), elbows.end(), [](const Elbow& x, const Elbow& y) {
            return x.span != y.span ? x.span > y.span : x.arc < y.arc;
        });
        // Dividing by one more than the count keeps the lanes off both rank edges: three bends lie
        // at 1/4, 1/2 and 3/4.
        for (size_t k = 0; k < elbows.size(); ++k)
            lanes.fraction.insert(Lanes::key(elbows[k].arc, it.key()), qreal(k + 1) / qreal(elbows.size() + 1));
    }
    return lanes;
}

// Builds right-angled segments along a chain, which must not be empty. Here e is the current order
// position and f the rank position where the current vertex ends.
QList<QPointF> polyline(const Build& b, const std::vector<int>& c, int a, const std::vector<qreal>& bands,
                        const Ports& ports, const Lanes& lanes)
{
    QList<QPointF> points;
    auto add = [&](qreal o, qreal r) {
        const QPointF p = b.mapPoint(o, r);
        // Drops a point equal to the one before, so no segment has zero length.
        if (points.isEmpty() || points.back().x() != p.x() || points.back().y() != p.y())
            points.append(p);
    };
    const Vertex& first = b.vertices[size_t(c[0])];
    qreal e = ports.outgoing.value(a, first.pos);
    qreal f = bands[size_t(first.rank)] + first.alongRank;
    points.append(b.mapPoint(e, f));
    for (size_t i = 0; i + 1 < c.size(); ++i) {
        const int n = c[i + 1];
        const Vertex& vn = b.vertices[size_t(n)];
        const bool last = i + 2 == c.size();
        const qreal o = (last && ports.incoming.contains(a)) ? ports.incoming.value(a) : vn.pos;
        const qreal t = bands[size_t(vn.rank)];
        if (o != e) {
            const qreal u = lanes.fraction.value(Lanes::key(a, b.vertices[size_t(c[i])].rank), 0.5);
            // With f 100, t 140 and a lane of 0.25 the sideways run lies at 110.
            const qreal v = f + (t - f) * u;
            add(e, v);
            add(o, v);
        }
        add(o, t);
        f = t + vn.alongRank;
        // Intermediate vertices are crossed in a straight line to their far edge; the last one is
        // only touched at its near edge.
        if (!last)
            add(o, f);
        e = o;
    }
    return points;
}

} // namespace

// The result is indexed by chart edge, and an edge that cannot be drawn stays empty. arcs and
// chains must run in parallel, and positions must be final.
QList<std::optional<FlowChartLayout::RoutedEdge>> Build::route(const std::vector<qreal>& bands) const
{
    QList<std::optional<FlowChartLayout::RoutedEdge>> routedEdges(chart.edges.size());
    const Ports ports = buildPorts(*this);
    const Lanes lanes = buildLanes(*this, ports);
    for (size_t i = 0; i < arcs.size(); ++i) {
        const auto& chain = chains[i];
        if (chain.empty())
            continue;
        QList<QPointF> points = polyline(*this, chain, int(i), bands, ports, lanes);
        // The chain of a reversed arc runs against its edge, so the points are turned round to
        // follow the edge.
        if (arcs[i].reversed)
            std::reverse(points.begin(), points.end());
        std::optional<QRectF> frame;
        for (int v : chain) {
            const Vertex& x = vertices[size_t(v)];
            // The label's box is that of the chain vertex reserved for it, so the layout has
            // already kept this space free.
            if (x.labelArc && *x.labelArc == int(i)) {
                frame = mapBox(x.pos - x.alongOrder / 2, x.alongOrder, bands[size_t(x.rank)], x.alongRank);
                break;
            }
        }
        const int e = arcs[i].edge;
        routedEdges[e] = FlowChartLayout::RoutedEdge{chart.edges[e], points, frame, labelLines.value(int(i))};
    }
    for (int s : selfLoops) {
        const auto& edge = chart.edges[s];
        // A loop whose node is not in the index is skipped and its entry stays empty.
        const auto found = index.constFind(edge.from);
        if (found == index.constEnd())
            continue;
        const Vertex& v = vertices[size_t(*found)];
        const qreal b = bands[size_t(v.rank)];
        const qreal E = v.pos + v.alongOrder / 2;
        const qreal cy = b + v.alongRank / 2;
        const qreal L = metrics.selfLoop;
        // The arc meets the node's side at h on either side of its centre, 3 short of the corners;
        // very thin nodes still get 6.
        const qreal h = std::max<qreal>(6, v.alongRank / 2 - 3);
        // Radius of the circle through both meeting points and a tip L beyond the side. With h 12
        // and L 16 it is (144 + 256) / 32 = 12.5, which puts the centre 3.5 outside the side.
        const qreal rho = (h * h + L * L) / (2 * L);
        const qreal cx = E + L - rho;
        // When the centre lies outside the node, E - cx is negative and atan2 returns more than a
        // quarter turn, so the arc still ends on the side.
        const qreal alpha = std::atan2(h, E - cx);
        QList<QPointF> points;
        for (int k = 0; k < 15; ++k) {
            // The 15 points run evenly from -alpha to alpha, with k = 7 exactly at the tip.
            const qreal theta = -alpha + 2 * alpha * qreal(k) / 14;
            points.append(mapPoint(cx + rho * std::cos(theta), cy + rho * std::sin(theta)));
        }
        std::optional<QRectF> frame;
        QStringList ls;
        if (edge.label && !edge.label->isEmpty()) {
            ls = wrap(*edge.label, metrics.maxLabelWidth);
            const QSizeF size = labelBox(ls);
            // The order axis is horizontal only in a vertical chart, so width and height trade
            // roles otherwise.
            const qreal lo = vertical ? size.width() : size.height();
            const qreal lr = vertical ? size.height() : size.width();
            // The label starts two label paddings beyond the tip of the loop and is centred on the
            // node along the rank axis.
            frame = mapBox(v.pos + v.alongOrder / 2 + metrics.selfLoop + 2 * metrics.labelPad, lo,
                           b + (v.alongRank - lr) / 2, lr);
        }
        routedEdges[s] = FlowChartLayout::RoutedEdge{edge, points, frame, ls};
    }
    return routedEdges;
}

} // namespace corvantis::FlowLayoutEngine::detail
