// Coordinates: rank bands, order-axis placement, clearing subgraph boxes, assembly.
#include "diagrams/FlowLayoutBuild.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace corvantis::FlowLayoutEngine::detail {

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
        before[size_t(lo)] += metrics.subgraphPad + (vertical ? metrics.subgraphTitle : 0);
        after[size_t(hi)] += metrics.subgraphPad;
        if (!vertical) {
            qreal sum = 0;
            for (int r = lo; r <= hi; ++r)
                sum += thickness[size_t(r)];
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
        if (r + 1 < n)
            s += metrics.rankGap / 2;
    }
    totalRank = s;
    return bands;
}

qreal Build::separation(int a, int b) const
{
    const Vertex& va = vertices[size_t(a)];
    const Vertex& vb = vertices[size_t(b)];
    const qsizetype borders = va.clusters.size() + vb.clusters.size()
        - 2 * sharedAncestry(va.clusters, vb.clusters).size();
    return va.alongOrder / 2 + vb.alongOrder / 2 + selfLoopReach.value(a, 0) + metrics.siblingGap
        + qreal(borders) * (metrics.subgraphPad + (vertical ? 0 : metrics.subgraphTitle));
}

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
        Block block{desired[i] - offset[i], vertices[size_t(row[i])].real ? 1.0 : 8.0, 1};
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
    for (const Block& b : stack)
        for (int k = 0; k < b.count; ++k)
            out.push_back(b.value + offset[out.size()]);
    return out;
}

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
        std::vector<qreal> desired(vertices.size());
        for (size_t i = 0; i < vertices.size(); ++i) {
            std::vector<qreal> p;
            for (int w : up[i])
                p.push_back(vertices[size_t(w)].pos);
            for (int w : down[i])
                p.push_back(vertices[size_t(w)].pos);
            std::sort(p.begin(), p.end());
            const qreal pos = vertices[i].pos;
            desired[i] = p.empty() ? pos : pos + (weightedMedian(p) - pos) / 2;
        }
        for (const auto& row : ranks) {
            std::vector<qreal> want;
            want.reserve(row.size());
            for (int v : row)
                want.push_back(desired[size_t(v)]);
            const std::vector<qreal> fitted = isotonic(row, want);
            for (size_t k = 0; k < row.size(); ++k)
                vertices[size_t(row[k])].pos = fitted[k];
        }
        const qreal s = straightness();
        if (s < best) {
            best = s;
            bestPos = snapshot();
        }
    }
    for (size_t i = 0; i < vertices.size(); ++i)
        vertices[i].pos = bestPos[i];
    normalizeOrderAxis();
}

void Build::normalizeOrderAxis()
{
    qreal lo = std::numeric_limits<qreal>::infinity();
    qreal hi = -std::numeric_limits<qreal>::infinity();
    for (const Vertex& v : vertices) {
        lo = std::min(lo, v.pos - v.alongOrder / 2);
        hi = std::max(hi, v.pos + v.alongOrder / 2);
    }
    if (std::isfinite(lo) && std::isfinite(hi))
        for (Vertex& v : vertices)
            v.pos -= lo;
}

namespace {

// Whether two neighbours share a subgraph other than those in `around` (the subgraph being
// cleared and its ancestors, which the members share with strangers of an enclosing group).
bool sharesBeyond(const QStringList& a, const QStringList& b, const QStringList& around)
{
    for (const QString& id : Build::sharedAncestry(a, b))
        if (!around.contains(id))
            return true;
    return false;
}

} // namespace

void Build::shiftThrough(int rank, int slot, qreal by, const QStringList& around)
{
    if (!(by < 0))
        return;
    const auto& row = ranks[size_t(rank)];
    size_t j = size_t(slot);
    while (j + 1 < row.size() && sharesBeyond(vertices[size_t(row[j])].clusters, vertices[size_t(row[j + 1])].clusters, around))
        ++j;
    for (size_t k = 0; k <= j; ++k)
        vertices[size_t(row[k])].pos += by;
}

void Build::shiftFrom(int rank, int slot, qreal by, const QStringList& around)
{
    if (!(by > 0))
        return;
    const auto& row = ranks[size_t(rank)];
    size_t j = size_t(slot);
    while (j > 0 && sharesBeyond(vertices[size_t(row[j])].clusters, vertices[size_t(row[j - 1])].clusters, around))
        --j;
    for (size_t k = j; k < row.size(); ++k)
        vertices[size_t(row[k])].pos += by;
}

void Build::evictStrangers()
{
    if (chart.subgraphs.isEmpty())
        return;
    // When groups interleave badly, pushing strangers out can chase rows further and further
    // apart; a drawing many times wider than the placed one is worse than a frame that takes
    // in a stranger, so a pass that goes that far is undone and clearing stops there.
    auto extent = [this] {
        qreal lo = std::numeric_limits<qreal>::infinity();
        qreal hi = -std::numeric_limits<qreal>::infinity();
        for (const Vertex& v : vertices) {
            lo = std::min(lo, v.pos - v.alongOrder / 2);
            hi = std::max(hi, v.pos + v.alongOrder / 2);
        }
        return hi > lo ? hi - lo : 0;
    };
    std::vector<qreal> placed(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i)
        placed[i] = vertices[i].pos;
    const qreal allowance = 8 * extent()
        + qreal(chart.subgraphs.size()) * 4 * (metrics.subgraphPad + metrics.subgraphTitle + 6 + metrics.siblingGap);
    std::vector<int> order(size_t(chart.subgraphs.size()));
    std::iota(order.begin(), order.end(), 0);
    std::vector<int> depth(order.size());
    for (size_t i = 0; i < order.size(); ++i)
        depth[i] = ancestryDepth(chart.subgraphs[int(i)]);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return depth[size_t(a)] > depth[size_t(b)]; });

    for (int pass = 0; pass < 4; ++pass) {
        bool moved = false;
        for (int s : order) {
            const auto& sg = chart.subgraphs[s];
            const auto members = memberVertices(sg);
            if (members.empty())
                continue;
            QStringList path{sg.id};
            {
                QSet<QString> seen{sg.id};
                auto parent = sg.parent;
                while (parent && !seen.contains(*parent)) {
                    seen.insert(*parent);
                    path.prepend(*parent);
                    const auto it = std::find_if(chart.subgraphs.cbegin(), chart.subgraphs.cend(),
                                                 [&](const FlowChart::Subgraph& x) { return x.id == *parent; });
                    if (it == chart.subgraphs.cend())
                        break;
                    parent = it->parent;
                }
            }
            std::vector<bool> isMember(vertices.size(), false);
            qreal lo = std::numeric_limits<qreal>::infinity();
            qreal hi = -std::numeric_limits<qreal>::infinity();
            int r0 = std::numeric_limits<int>::max();
            int r1 = std::numeric_limits<int>::min();
            for (int v : members) {
                isMember[size_t(v)] = true;
                const Vertex& x = vertices[size_t(v)];
                lo = std::min(lo, x.pos - x.alongOrder / 2);
                hi = std::max(hi, x.pos + x.alongOrder / 2);
                r0 = std::min(r0, x.rank);
                r1 = std::max(r1, x.rank);
            }
            qreal margin;
            if (vertical) {
                hi = std::max(hi, lo + titleWidth(sg));
                margin = metrics.subgraphPad + 6;
            } else {
                margin = metrics.subgraphPad + metrics.subgraphTitle + 6;
            }
            lo -= margin;
            hi += margin;
            const qreal mid = (lo + hi) / 2;
            for (int r = r0; r <= r1; ++r) {
                const auto& row = ranks[size_t(r)];
                int firstMember = -1;
                for (size_t k = 0; k < row.size(); ++k)
                    if (isMember[size_t(row[k])]) {
                        firstMember = int(k);
                        break;
                    }
                for (size_t j = 0; j < row.size(); ++j) {
                    const int x = row[j];
                    if (isMember[size_t(x)])
                        continue;
                    const Vertex& vx = vertices[size_t(x)];
                    // A vertex of another subgraph keeps that subgraph's frame around it, so
                    // it has to stay clear of this box by the room of that frame too.
                    qsizetype foreign = 0;
                    for (const QString& id : vx.clusters)
                        if (!path.contains(id))
                            ++foreign;
                    const qreal room = qreal(foreign) * (metrics.subgraphPad + (vertical ? 0 : metrics.subgraphTitle));
                    const qreal left = vx.pos - vx.alongOrder / 2 - room;
                    const qreal right = vx.pos + vx.alongOrder / 2 + room;
                    if (!(lo < right && hi > left))
                        continue;
                    bool goLeft = firstMember >= 0 ? int(j) < firstMember : vx.pos < mid;
                    // In a row without members, a vertex of another subgraph leaves on the side
                    // its group keeps in the other rows.
                    if (firstMember < 0) {
                        if (const auto before = groupBefore(vx.clusters, path))
                            goLeft = *before;
                    }
                    if (goLeft)
                        shiftThrough(r, int(j), lo - right, path);
                    else
                        shiftFrom(r, int(j), hi - left, path);
                    moved = true;
                }
            }
        }
        if (extent() > allowance) {
            for (size_t i = 0; i < vertices.size(); ++i)
                vertices[i].pos = placed[i];
            break;
        }
        for (size_t i = 0; i < vertices.size(); ++i)
            placed[i] = vertices[i].pos;
        if (!moved)
            break;
    }
    // Then whole groups are moved apart; that too is undone when it spreads the drawing too far.
    if (separateGroups() && extent() > allowance)
        for (size_t i = 0; i < vertices.size(); ++i)
            vertices[i].pos = placed[i];
    normalizeOrderAxis();
}

bool Build::separateGroups()
{
    // A frame spans every rank from its first member to its last, so two unrelated groups
    // whose ranks meet must keep their whole order-axis spans apart; clearing single rows
    // cannot see that. The group on the right moves as a whole, with what lies beyond it in
    // each of its rows, so rows keep their order and gaps only widen.
    struct Span {
        QStringList path;
        std::vector<int> members;
        int r0 = 0;
        int r1 = 0;
        qreal lo = 0;
        qreal hi = 0;
    };
    std::vector<Span> spans;
    for (const auto& sg : chart.subgraphs) {
        Span sp;
        sp.members = memberVertices(sg);
        if (sp.members.empty())
            continue;
        sp.path = QStringList{sg.id};
        QSet<QString> seen{sg.id};
        auto parent = sg.parent;
        while (parent && !seen.contains(*parent)) {
            seen.insert(*parent);
            sp.path.prepend(*parent);
            const auto it = m_subgraphById.constFind(*parent);
            if (it == m_subgraphById.constEnd())
                break;
            parent = chart.subgraphs[*it].parent;
        }
        spans.push_back(sp);
    }
    const qreal margin = metrics.subgraphPad + (vertical ? 0 : metrics.subgraphTitle);
    auto measure = [&](Span& sp) {
        sp.lo = std::numeric_limits<qreal>::infinity();
        sp.hi = -std::numeric_limits<qreal>::infinity();
        sp.r0 = std::numeric_limits<int>::max();
        sp.r1 = std::numeric_limits<int>::min();
        for (int v : sp.members) {
            const Vertex& x = vertices[size_t(v)];
            sp.lo = std::min(sp.lo, x.pos - x.alongOrder / 2);
            sp.hi = std::max(sp.hi, x.pos + x.alongOrder / 2);
            sp.r0 = std::min(sp.r0, x.rank);
            sp.r1 = std::max(sp.r1, x.rank);
        }
        if (vertical)
            sp.hi = std::max(sp.hi, sp.lo + titleWidth(chart.subgraphs[m_subgraphById.value(sp.path.back())]));
    };
    const int limit = int(spans.size() * spans.size()) + 1;
    for (int round = 0; round < limit; ++round) {
        bool moved = false;
        for (size_t a = 0; a < spans.size(); ++a) {
            for (size_t b = 0; b < spans.size(); ++b) {
                Span& left = spans[a];
                Span& right = spans[b];
                // Siblings only: the same enclosing groups, different last ones.
                if (a == b || left.path.size() != right.path.size()
                    || left.path.mid(0, left.path.size() - 1) != right.path.mid(0, right.path.size() - 1))
                    continue;
                const auto before = groupBefore(left.path, right.path);
                if (!before || !*before)
                    continue;
                measure(left);
                measure(right);
                if (left.r1 < right.r0 || right.r1 < left.r0)
                    continue;
                const qreal d = left.hi + 2 * margin + metrics.siblingGap - right.lo;
                if (!(d > 0))
                    continue;
                QSet<int> isRight(right.members.cbegin(), right.members.cend());
                for (int r = right.r0; r <= right.r1; ++r) {
                    const auto& row = ranks[size_t(r)];
                    for (size_t k = 0; k < row.size(); ++k)
                        if (isRight.contains(row[k])) {
                            shiftFrom(r, int(k), d, right.path);
                            break;
                        }
                }
                moved = true;
            }
        }
        if (!moved)
            return round > 0;
    }
    return true;
}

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
    for (const auto& sg : chart.subgraphs) {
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
        const qreal pad = metrics.subgraphPad - 3 * qreal(depth);
        qreal orderSize = o1 - o0 + 2 * pad;
        qreal rankSize = r1 - r0 + 2 * pad;
        if (vertical)
            orderSize = std::max(orderSize, titleWidth(sg));
        else
            rankSize = std::max(rankSize, titleWidth(sg));
        QRectF frame = mapBox(o0 - pad, orderSize, r0 - pad, rankSize);
        frame.setTop(frame.top() - metrics.subgraphTitle);
        out.subgraphs.append({sg, frame, depth});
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
    if (!std::isfinite(minX))
        return out;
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
