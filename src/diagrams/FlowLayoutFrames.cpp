// Clearing subgraph frames: every frame is a rectangle over all the ranks of its members, so a
// vertex of another group standing in one of those ranks has to be on one side of it, even in
// a rank where the group has no member. The sides are read from the one order that regrouping
// gave the rows; the positions then follow from a system of difference constraints.
#include "diagrams/FlowLayoutBuild.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvantis::FlowLayoutEngine::detail {

namespace {

// Constraints of the form x[to] - x[from] >= gap over vertices and frame edges.
struct Constraints {
    struct Arc {
        int to;
        qreal gap;
    };
    explicit Constraints(size_t count) : out(count), in(count) {}
    void require(int from, int to, qreal gap)
    {
        out[size_t(from)].push_back({to, gap});
        in[size_t(to)].push_back({from, gap});
    }
    // Kahn's order; empty when the constraints close a cycle (they then cannot all hold).
    std::vector<int> order() const
    {
        std::vector<int> pending(in.size());
        std::vector<int> ready;
        for (size_t v = 0; v < in.size(); ++v) {
            pending[v] = int(in[v].size());
            if (pending[v] == 0)
                ready.push_back(int(v));
        }
        std::vector<int> sorted;
        sorted.reserve(in.size());
        while (!ready.empty()) {
            const int u = ready.back();
            ready.pop_back();
            sorted.push_back(u);
            for (const Arc& a : out[size_t(u)])
                if (--pending[size_t(a.to)] == 0)
                    ready.push_back(a.to);
        }
        if (sorted.size() != in.size())
            sorted.clear();
        return sorted;
    }
    std::vector<std::vector<Arc>> out;
    std::vector<std::vector<Arc>> in;
};

constexpr qreal kInf = std::numeric_limits<qreal>::infinity();

} // namespace

void Build::evictStrangers()
{
    m_frameSpans.assign(size_t(chart.subgraphs.size()), std::nullopt);
    if (chart.subgraphs.isEmpty())
        return;

    struct Frame {
        int subgraph = 0;
        QStringList path;
        int r0 = std::numeric_limits<int>::max();
        int r1 = std::numeric_limits<int>::min();
        qreal padLow = 0;
        qreal padHigh = 0;
        qreal title = 0;
    };
    std::vector<Frame> frames;
    QHash<QString, int> frameOf;  // by subgraph id, first of each id
    for (int s = 0; s < chart.subgraphs.size(); ++s) {
        const auto& sg = chart.subgraphs[s];
        if (frameOf.contains(sg.id))
            continue;
        Frame f;
        f.subgraph = s;
        f.path = framePath(sg);
        for (int v : memberVertices(sg)) {
            f.r0 = std::min(f.r0, vertices[size_t(v)].rank);
            f.r1 = std::max(f.r1, vertices[size_t(v)].rank);
        }
        if (f.r0 > f.r1)
            continue;
        const qreal pad = metrics.subgraphPad - 3 * qreal(ancestryDepth(sg));
        f.padLow = pad + (vertical ? 0 : metrics.subgraphTitle);
        f.padHigh = pad;
        f.title = vertical ? titleWidth(sg) : 0;
        frameOf.insert(sg.id, int(frames.size()));
        frames.push_back(f);
    }
    if (frames.empty())
        return;

    const int n = int(vertices.size());
    const auto low = [n](size_t f) { return n + 2 * int(f); };
    const auto high = [n](size_t f) { return n + 2 * int(f) + 1; };
    Constraints c(size_t(n) + 2 * frames.size());
    const auto reachHigh = [this](int v) { return vertices[size_t(v)].alongOrder / 2 + selfLoopReach.value(v, 0); };
    const auto halfLow = [this](int v) { return vertices[size_t(v)].alongOrder / 2; };
    const qreal strangerGap = metrics.siblingGap / 2;

    for (const auto& row : ranks)
        for (size_t k = 0; k + 1 < row.size(); ++k)
            c.require(row[k], row[k + 1], separation(row[k], row[k + 1]));

    for (size_t f = 0; f < frames.size(); ++f) {
        const Frame& fr = frames[f];
        if (fr.title > 0)
            c.require(low(f), high(f), fr.title);
        // A nested frame stays inside its parent, 3 points in; in a chart running sideways the
        // parent's title band lies on the low side and the nested frame starts below it.
        if (fr.path.size() > 1) {
            const auto parent = frameOf.constFind(fr.path[fr.path.size() - 2]);
            if (parent != frameOf.constEnd() && frames[size_t(*parent)].path == fr.path.mid(0, fr.path.size() - 1)) {
                c.require(low(size_t(*parent)), low(f), vertical ? 3 : metrics.subgraphTitle + 3);
                c.require(high(f), high(size_t(*parent)), 3);
            }
        }
        for (int r = fr.r0; r <= fr.r1; ++r) {
            for (int v : ranks[size_t(r)]) {
                const QStringList& clusters = vertices[size_t(v)].clusters;
                if (startsWith(clusters, fr.path)) {
                    c.require(low(f), v, halfLow(v) + fr.padLow);
                    c.require(v, high(f), reachHigh(v) + fr.padHigh);
                    continue;
                }
                qsizetype i = 0;
                while (i < clusters.size() && clusters[i] == fr.path[i])
                    ++i;
                // A vertex inside a sibling group is kept out by that group's own frame.
                if (i < clusters.size() && frameOf.contains(clusters[i]))
                    continue;
                const PieceKey mine = i < clusters.size() ? groupPiece(clusters[i]) : vertexPiece(v);
                if (mine < groupPiece(fr.path[i]))
                    c.require(v, low(f), reachHigh(v) + strangerGap);
                else
                    c.require(high(f), v, halfLow(v) + strangerGap);
            }
        }
    }
    // Sibling frames whose ranks meet keep apart, in the order their groups keep in the rows.
    for (size_t a = 0; a < frames.size(); ++a) {
        for (size_t b = a + 1; b < frames.size(); ++b) {
            const Frame& fa = frames[a];
            const Frame& fb = frames[b];
            if (fa.path.size() != fb.path.size() || fa.r1 < fb.r0 || fb.r1 < fa.r0
                || fa.path.mid(0, fa.path.size() - 1) != fb.path.mid(0, fb.path.size() - 1))
                continue;
            if (groupPiece(fa.path.back()) < groupPiece(fb.path.back()))
                c.require(high(a), low(b), metrics.siblingGap);
            else
                c.require(high(b), low(a), metrics.siblingGap);
        }
    }

    const std::vector<int> order = c.order();
    if (order.empty())
        return;  // sides that contradict each other: keep the rows as placed

    // Two feasible solutions, one pushing right from the placed positions and one pushing
    // left; their mean is feasible too (every constraint is linear) and drifts to neither side.
    const size_t total = c.out.size();
    std::vector<qreal> right(total, -kInf);
    std::vector<qreal> left(total, kInf);
    for (int v = 0; v < n; ++v)
        right[size_t(v)] = left[size_t(v)] = vertices[size_t(v)].pos;
    for (int u : order)
        for (const auto& a : c.out[size_t(u)])
            right[size_t(a.to)] = std::max(right[size_t(a.to)], right[size_t(u)] + a.gap);
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        for (const auto& a : c.out[size_t(*it)])
            left[size_t(*it)] = std::min(left[size_t(*it)], left[size_t(a.to)] - a.gap);
    std::vector<qreal> x(total);
    for (size_t i = 0; i < total; ++i)
        x[i] = std::isfinite(right[i]) && std::isfinite(left[i]) ? (right[i] + left[i]) / 2
             : std::isfinite(right[i])                         ? right[i]
                                                               : left[i];
    for (int v = 0; v < n; ++v)
        vertices[size_t(v)].pos = x[size_t(v)];

    // Frames hug their contents: the low edge rises as far as what it must stay below allows,
    // then the high edge drops as far as what it must stay above allows. Inner frames first,
    // so each parent wraps its children's final edges.
    std::vector<size_t> deepestFirst(frames.size());
    for (size_t f = 0; f < frames.size(); ++f)
        deepestFirst[f] = f;
    std::stable_sort(deepestFirst.begin(), deepestFirst.end(),
                     [&](size_t a, size_t b) { return frames[a].path.size() > frames[b].path.size(); });
    for (size_t f : deepestFirst) {
        qreal lo = kInf;
        for (const auto& a : c.out[size_t(low(f))])
            lo = std::min(lo, x[size_t(a.to)] - a.gap);
        x[size_t(low(f))] = lo;
        qreal hi = -kInf;
        for (const auto& a : c.in[size_t(high(f))])
            hi = std::max(hi, x[size_t(a.to)] + a.gap);
        x[size_t(high(f))] = hi;
        m_frameSpans[size_t(frames[f].subgraph)] = std::make_pair(lo, hi);
    }
    normalizeOrderAxis();
}

} // namespace corvantis::FlowLayoutEngine::detail
