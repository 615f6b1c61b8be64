// Coordinates: rank bands, order-axis placement, clearing subgraph boxes, assembly.
#include "diagrams/FlowLayoutBuild.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace corvantis::FlowLayoutEngine::detail {

// Returns the start of each rank on the rank axis and sets totalRank. Each rank is as thick as its
// thickest vertex, with extra room before and after it for the subgraph frames that begin or end
// there.
std::vector<qreal> Build::placeAlongRank()
{
    const size_t n = ranks.size();
    std::vector<qreal> thickness(n, 0);
    for (size_t r = 0; r < n; ++r)
        for (int v : ranks[r])
            thickness[r] = std::max(thickness[r], vertices[size_t(v)].alongRank);
    std::vector<qreal> before(n, 0);
    std::vector<qreal> after(n, 0);
    for (const auto& sg : chart.subgraphs) {
        const auto members = memberVertices(sg);
        if (members.empty())
            continue;
        int lo = std::numeric_limits<int>::max();
        int hi = std::numeric_limits<int>::min();
        for (int v : members) {
            lo = std::min(lo, vertices[size_t(v)].rank);
            hi = std::max(hi, vertices[size_t(v)].rank);
        }
        // In a vertical chart the title band sits on top of the frame: before the first rank
        // going down, after the last one going up.
        const qreal title = vertical ? metrics.subgraphTitle : 0;
        const bool titleAfter = chart.direction == FlowChart::Direction::up;
        // The room adds up per subgraph, so nested frames that start in the same rank each get
        // their own padding.
        before[size_t(lo)] += metrics.subgraphPad + (titleAfter ? 0 : title);
        after[size_t(hi)] += metrics.subgraphPad + (titleAfter ? title : 0);
        if (!vertical) {
            qreal sum = 0;
            for (int r = lo; r <= hi; ++r)
                sum += thickness[size_t(r)];
            // In a horizontal chart the title runs along the rank axis, so a frame shorter than
            // its title needs extra room behind its last rank. With a title of 200, ranks 50 and
            // 60 thick, rankGap 40 and padding 10, that is 200 - (20 + 110) - 20 = 50.
            const qreal extra = titleWidth(sg) - (metrics.rankGap * qreal(hi - lo) / 2 + sum) - 2 * metrics.subgraphPad;
            if (extra > 0)
                after[size_t(hi)] += extra;
        }
    }
    std::vector<qreal> bands(n, 0);
    qreal s = 0;
    for (size_t r = 0; r < n; ++r) {
        s += before[r];
        bands[r] = s;
        s += thickness[r] + after[r];
        // Neighbouring ranks lie half a rankGap apart; the title check above counts its gaps the
        // same way and must change along with this.
        if (r + 1 < n)
            s += metrics.rankGap / 2;
    }
    // mapPoint and mapBox mirror against this total, so it must be set before either is used for
    // an upward or leftward chart.
    totalRank = s;
    return bands;
}

// Smallest distance between the centres of a and b when a stands directly before b. The order of
// the arguments matters, because only a's self loop reaches into the space between them.
qreal Build::separation(int a, int b) const
{
    const Vertex& va = vertices[size_t(a)];
    const Vertex& vb = vertices[size_t(b)];
    // Counts the frame borders between the two: chains {A, B} and {A, C} with A shared give 2 + 2
    // - 2 = 2, one frame to leave and one to enter.
    const qsizetype borders = va.clusters.size() + vb.clusters.size()
        - 2 * sharedAncestry(va.clusters, vb.clusters).size();
    return va.alongOrder / 2 + vb.alongOrder / 2 + selfLoopReach.value(a, 0) + metrics.siblingGap
        + qreal(borders) * (metrics.subgraphPad + (vertical ? 0 : metrics.subgraphTitle));
}

// Finds the positions closest to desired, by weighted squares, that keep the row order and every
// separation. Subtracting the accumulated offsets reduces the task to a non-decreasing sequence,
// which is solved by merging neighbouring blocks that are out of order.
std::vector<qreal> Build::isotonic(const std::vector<int>& row, const std::vector<qreal>& desired) const
{
    const size_t n = row.size();
    if (n < 2)
        return desired;
    std::vector<qreal> offset(n, 0);
    for (size_t i = 0; i + 1 < n; ++i)
        offset[i + 1] = offset[i] + separation(row[i], row[i + 1]);
    struct Block {
        qreal value;
        qreal weight;
        int count;
    };
    std::vector<Block> stack;
    for (size_t i = 0; i < n; ++i) {
        // Vertices that are not real weigh eight times as much, so where space is short the real
        // nodes give way and long edges stay straighter.
        Block block{desired[i] - offset[i], vertices[size_t(row[i])].real ? 1.0 : 8.0, 1};
        // A merge can pull the mean below the block before it, so merging goes on until the values
        // rise again. Wishes 10 and 12 with separation 6 become 10 and 6, merge to 8, and come out
        // as 8 and 14.
        while (!stack.empty() && stack.back().value > block.value) {
            const Block top = stack.back();
            stack.pop_back();
            block.value = (top.value * top.weight + block.value * block.weight) / (top.weight + block.weight);
            block.weight += top.weight;
            block.count += top.count;
        }
        stack.push_back(block);
    }
    std::vector<qreal> out;
    out.reserve(n);
    // out.size() is the row index of the element about to be added, which puts back the offset
    // subtracted above.
    for (const Block& b : stack)
        for (int k = 0; k < b.count; ++k)
            out.push_back(b.value + offset[out.size()]);
    return out;
}

// Lower is better, and 0 means that all links run straight. A sideways step of 3 costs 9 between
// two real nodes and 18 when either end is not real.
qreal Build::straightness() const
{
    qreal sum = 0;
    for (const auto& chain : chains) {
        for (size_t i = 0; i + 1 < chain.size(); ++i) {
            const Vertex& c = vertices[size_t(chain[i])];
            const Vertex& d = vertices[size_t(chain[i + 1])];
            const qreal w = (c.real && d.real) ? 1 : 2;
            sum += w * (c.pos - d.pos) * (c.pos - d.pos);
        }
    }
    return sum;
}

// Starts from tightly packed rows, then moves the vertices towards the median of their neighbours
// over 16 rounds and keeps the straightest result.
void Build::placeAlongOrder()
{
    for (const auto& row : ranks) {
        for (size_t k = 0; k < row.size(); ++k) {
            Vertex& v = vertices[size_t(row[k])];
            v.pos = k == 0 ? v.alongOrder / 2 : vertices[size_t(row[k - 1])].pos + separation(row[k - 1], row[k]);
        }
    }
    Adjacency up;
    Adjacency down;
    layered(up, down);
    auto snapshot = [this] {
        std::vector<qreal> p(vertices.size());
        for (size_t i = 0; i < vertices.size(); ++i)
            p[i] = vertices[i].pos;
        return p;
    };
    qreal best = straightness();
    std::vector<qreal> bestPos = snapshot();
    for (int round = 0; round < 16; ++round) {
        // All wishes are computed before any row moves, so the outcome of a round does not depend
        // on which row is fitted first.
        std::vector<qreal> desired(vertices.size());
        for (size_t i = 0; i < vertices.size(); ++i) {
            std::vector<qreal> p;
            for (int w : up[i])
                p.push_back(vertices[size_t(w)].pos);
            for (int w : down[i])
                p.push_back(vertices[size_t(w)].pos);
            std::sort(p.begin(), p.end());
            const qreal pos = vertices[i].pos;
            // Going only half way damps the movement, since the neighbours move in the same round:
            // from 10 with a median of 20 the wish is 15. A vertex without links wishes to stay
            // where it is.
            desired[i] = p.empty() ? pos : pos + (weightedMedian(p) - pos) / 2;
        }
        for (const auto& row : ranks) {
            std::vector<qreal> want;
            want.reserve(row.size());
            for (int v : row)
                want.push_back(desired[size_t(v)]);
            // The wishes may overlap or change the order; isotonic restores the separations within
            // the row.
            const std::vector<qreal> fitted = isotonic(row, want);
            for (size_t k = 0; k < row.size(); ++k)
                vertices[size_t(row[k])].pos = fitted[k];
        }
        const qreal s = straightness();
        // A round can also make things worse, so the best positions are saved and put back after
        // the loop.
        if (s < best) {
            best = s;
            bestPos = snapshot();
        }
    }
    for (size_t i = 0; i < vertices.size(); ++i)
        vertices[i].pos = bestPos[i];
    normalizeOrderAxis();
}

// Shifts everything so that the lowest vertex edge lies at 0. Stored frame spans move by the same
// amount to stay aligned with their vertices; they are not part of the minimum, so a span may
// still begin below 0.
void Build::normalizeOrderAxis()
{
    qreal lo = std::numeric_limits<qreal>::infinity();
    qreal hi = -std::numeric_limits<qreal>::infinity();
    for (const Vertex& v : vertices) {
        lo = std::min(lo, v.pos - v.alongOrder / 2);
        hi = std::max(hi, v.pos + v.alongOrder / 2);
    }
    // Without vertices the bounds remain infinite and nothing is moved.
    if (std::isfinite(lo) && std::isfinite(hi)) {
        for (Vertex& v : vertices)
            v.pos -= lo;
        for (auto& span : m_frameSpans)
            if (span)
                *span = {span->first - lo, span->second - lo};
    }
}

// Turns an order coordinate o and a rank coordinate r into chart coordinates. Upward and leftward
// charts mirror the rank axis within totalRank.
QPointF Build::mapPoint(qreal o, qreal r) const
{
    switch (chart.direction) {
    case FlowChart::Direction::down: return {o, r};
    case FlowChart::Direction::up: return {o, totalRank - r};
    case FlowChart::Direction::right: return {r, o};
    case FlowChart::Direction::left: return {totalRank - r, o};
    }
    return {o, r};
}

// Here lo and lr are the extents along the order and rank axes. A mirrored box must also subtract
// its own extent to yield the top left corner: with totalRank 100, r 10 and lr 20 it starts at 70
// and ends at 90.
QRectF Build::mapBox(qreal o, qreal lo, qreal r, qreal lr) const
{
    switch (chart.direction) {
    case FlowChart::Direction::down: return {o, r, lo, lr};
    case FlowChart::Direction::up: return {o, totalRank - r - lr, lo, lr};
    case FlowChart::Direction::right: return {r, o, lr, lo};
    case FlowChart::Direction::left: return {totalRank - r - lr, o, lr, lo};
    }
    return {o, r, lo, lr};
}

FlowChartLayout Build::assemble(const std::vector<qreal>& bands)
{
    FlowChartLayout out;
    // Subgraphs without members get no frame, so positions in out.subgraphs can differ from chart
    // indices; -1 marks the ones left out.
    std::vector<int> placedIndex(size_t(chart.subgraphs.size()), -1);
    for (int s = 0; s < chart.subgraphs.size(); ++s) {
        const auto& sg = chart.subgraphs[s];
        const auto members = memberVertices(sg);
        if (members.empty())
            continue;
        qreal r0 = std::numeric_limits<qreal>::infinity();
        qreal r1 = -std::numeric_limits<qreal>::infinity();
        qreal o0 = std::numeric_limits<qreal>::infinity();
        qreal o1 = -std::numeric_limits<qreal>::infinity();
        for (int v : members) {
            const Vertex& x = vertices[size_t(v)];
            const qreal b = bands[size_t(x.rank)];
            r0 = std::min(r0, b);
            r1 = std::max(r1, b + x.alongRank);
            o0 = std::min(o0, x.pos - x.alongOrder / 2);
            o1 = std::max(o1, x.pos + x.alongOrder / 2);
        }
        const int depth = ancestryDepth(sg);
        // Each level of depth takes 3 off the padding, so a nested frame around the same vertices
        // does not coincide with its parent's.
        const qreal pad = metrics.subgraphPad - 3 * qreal(depth);
        qreal orderLow = o0 - pad - (vertical ? 0 : metrics.subgraphTitle);
        qreal orderHigh = std::max(o1 + pad, vertical ? o0 - pad + titleWidth(sg) : o1 + pad);
        // A stored span replaces both bounds computed from the members.
        if (size_t(s) < m_frameSpans.size() && m_frameSpans[size_t(s)]) {
            orderLow = m_frameSpans[size_t(s)]->first;
            orderHigh = m_frameSpans[size_t(s)]->second;
        }
        qreal rankSize = r1 - r0 + 2 * pad;
        // Uses the room that placeAlongRank reserved behind the last rank for a long title.
        if (!vertical)
            rankSize = std::max(rankSize, titleWidth(sg));
        QRectF frame = mapBox(orderLow, orderHigh - orderLow, r0 - pad, rankSize);
        // Moving only the top edge enlarges the frame upward. This happens after the mapping, so
        // the title is at the top in upward charts too.
        if (vertical)
            frame.setTop(frame.top() - metrics.subgraphTitle);
        placedIndex[size_t(s)] = int(out.subgraphs.size());
        out.subgraphs.append({sg, frame, depth});
    }
    if (vertical) {
        // A nested frame that starts in its parent's first rank would run through the parent's
        // title; the parent grows upward over it instead, into the room its rank keeps free.
        std::vector<int> deepestFirst;
        for (int s = 0; s < chart.subgraphs.size(); ++s)
            if (placedIndex[size_t(s)] >= 0)
                deepestFirst.push_back(s);
        // A child's top must be final before its parent is fitted around it, or growth would not
        // carry through several levels.
        std::stable_sort(deepestFirst.begin(), deepestFirst.end(), [&](int a, int b) {
            return out.subgraphs[placedIndex[size_t(a)]].depth > out.subgraphs[placedIndex[size_t(b)]].depth;
        });
        for (int s : deepestFirst) {
            const auto& parent = chart.subgraphs[s].parent;
            if (!parent)
                continue;
            const auto it = m_subgraphById.constFind(*parent);
            // Skips a parent that is unknown, has no frame or is the subgraph itself.
            if (it == m_subgraphById.constEnd() || placedIndex[size_t(*it)] < 0 || *it == s)
                continue;
            const QRectF child = out.subgraphs[placedIndex[size_t(s)]].frame;
            QRectF& outer = out.subgraphs[placedIndex[size_t(*it)]].frame;
            outer.setTop(std::min(outer.top(), child.top() - metrics.subgraphTitle - 3));
        }
    }
    for (int i = 0; i < chart.nodes.size(); ++i) {
        const Vertex& v = vertices[size_t(i)];
        out.nodes.append({chart.nodes[i],
                          mapBox(v.pos - v.alongOrder / 2, v.alongOrder, bands[size_t(v.rank)], v.alongRank),
                          lines[i]});
    }
    for (const auto& routed : route(bands))
        if (routed)
            out.edges.append(*routed);

    qreal minX = std::numeric_limits<qreal>::infinity();
    qreal minY = minX;
    qreal maxX = -minX;
    qreal maxY = -minX;
    // Plain minima and maxima are used because edge points come in as rectangles of zero size,
    // which QRectF::united would ignore.
    auto addRect = [&](const QRectF& r) {
        minX = std::min(minX, r.left());
        minY = std::min(minY, r.top());
        maxX = std::max(maxX, r.right());
        maxY = std::max(maxY, r.bottom());
    };
    for (const auto& n : std::as_const(out.nodes))
        addRect(n.frame);
    for (const auto& s : std::as_const(out.subgraphs))
        addRect(s.frame);
    for (const auto& e : std::as_const(out.edges)) {
        for (const QPointF& p : e.points)
            addRect(QRectF(p, QSizeF(0, 0)));
        if (e.labelFrame)
            addRect(*e.labelFrame);
    }
    // Nothing was placed, so there is nothing to shift and the size keeps its default.
    if (!std::isfinite(minX))
        return out;
    // Padding, titles, loops and labels can reach beyond the vertices, so the whole drawing is
    // moved to start at (0, 0).
    const QPointF shift(-minX, -minY);
    for (auto& n : out.nodes)
        n.frame.translate(shift);
    for (auto& s : out.subgraphs)
        s.frame.translate(shift);
    for (auto& e : out.edges) {
        for (QPointF& p : e.points)
            p += shift;
        if (e.labelFrame)
            e.labelFrame->translate(shift);
    }
    out.size = QSizeF(maxX - minX, maxY - minY);
    return out;
}

// The order of the steps is fixed: initialOrder needs the ranks, orderRows improves the rows it
// builds, and both placement steps read those rows. assemble comes last because it needs final
// positions as well as totalRank.
FlowChartLayout Build::run()
{
    sizeNodes();
    breakCycles();
    assignRanks();
    insertDummies();
    initialOrder();
    orderRows();
    const std::vector<qreal> bands = placeAlongRank();
    placeAlongOrder();
    evictStrangers();
    return assemble(bands);
}

} // namespace corvantis::FlowLayoutEngine::detail
