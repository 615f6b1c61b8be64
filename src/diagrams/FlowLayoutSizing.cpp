// Sizing, the subgraph tree, cycle breaking, half ranks and long edges.
#include "diagrams/DiagramText.h"
#include "diagrams/FlowLayoutBuild.h"

#include "util/Text.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>

namespace corvantis::FlowLayoutEngine::detail {

using Shape = FlowChart::NodeShape;

// Records two lookups from the chart: subgraph id to index, and member id to the subgraph that
// holds it. The remaining steps build on one another: sizeNodes creates the vertices and the id
// index, breakCycles turns edges into arcs, assignRanks needs those arcs free of cycles, and
// insertDummies needs the final ranks.
Build::Build(const FlowChart& c, const Metrics& m, const TextMeasure& label, const TextMeasure& title)
    : chart(c), metrics(m), measure(label), measureTitle(title),
      vertical(c.direction == FlowChart::Direction::down || c.direction == FlowChart::Direction::up)
{
    for (int i = 0; i < chart.subgraphs.size(); ++i) {
        const auto& sg = chart.subgraphs[i];
        // The first entry wins in both lookups: a repeated subgraph id keeps its earlier index,
        // and a member listed by two subgraphs belongs to the one that comes first in the chart.
        if (!m_subgraphById.contains(sg.id))
            m_subgraphById.insert(sg.id, i);
        for (const QString& member : sg.members)
            if (!m_memberOf.contains(member))
                m_memberOf.insert(member, i);
    }
}

qreal Build::lineHeight() const
{
    // Measured on first use and kept, since wrapping and sizing ask for it repeatedly. The floor
    // of 1 keeps boxes from collapsing when the measure reports no height.
    if (!m_lineHeight)
        m_lineHeight = std::max<qreal>(1, measure(QStringLiteral("Xg")).height());
    return *m_lineHeight;
}

// Greedy line filling: words join the current line until the next one would exceed the budget.
// Newlines in the text force a break, runs of spaces shrink to one, and blank paragraphs give no
// line.
QStringList Build::fill(const QString& text, qreal budget) const
{
    QStringList out;
    auto wider = [&](const QString& t) { return measure(t).width() > budget; };
    for (const QString& paragraph : text.split(u'\n')) {
        QString current;
        for (const QString& word : paragraph.split(u' ', Qt::SkipEmptyParts)) {
            QStringList pieces;
            if (wider(word)) {
                // A word that fits no line is cut between its user-perceived characters.
                const auto bounds = DiagramText::clusterBounds(word);
                QString piece;
                for (size_t i = 0; i + 1 < bounds.size(); ++i) {
                    const QString ch = word.mid(bounds[i], bounds[i + 1] - bounds[i]);
                    // The check for an empty piece lets a single character wider than the budget
                    // stand alone, so even a budget near zero yields one character per piece and
                    // no empty pieces.
                    if (!piece.isEmpty() && wider(piece + ch)) {
                        pieces.append(piece);
                        piece = ch;
                    } else {
                        piece += ch;
                    }
                }
                if (!piece.isEmpty())
                    pieces.append(piece);
            } else {
                pieces.append(word);
            }
            // The last piece of a cut word stays in current, so the following word can still share
            // its line.
            for (const QString& piece : pieces) {
                if (current.isEmpty()) {
                    current = piece;
                } else if (!wider(current + u' ' + piece)) {
                    current += u' ' + piece;
                } else {
                    out.append(current);
                    current = piece;
                }
            }
        }
        if (!current.isEmpty())
            out.append(current);
    }
    // Text without any words comes back whole as one line, so callers get at least one line even
    // for an empty label.
    if (out.isEmpty())
        out.append(text);
    return out;
}

// Balances the lines: fill at the full budget fixes the line count, then a binary search looks for
// the narrowest budget that needs no more lines. This avoids a full first line followed by a
// single short word.
QStringList Build::wrap(const QString& text, qreal budget) const
{
    QStringList answer = fill(text, budget);
    const qsizetype n = answer.size();
    if (n <= 1)
        return answer;
    qreal lo = 0;
    qreal hi = budget;
    // Twelve halvings narrow the range to 1/4096 of the budget, about 0.05 for a budget of 200.
    // The answer is replaced only by candidates that keep within the line count, so it is valid
    // whenever the loop ends.
    for (int i = 0; i < 12; ++i) {
        const qreal mid = (lo + hi) / 2;
        QStringList candidate = fill(text, mid);
        if (candidate.size() > n) {
            lo = mid;
        } else {
            hi = mid;
            answer = std::move(candidate);
        }
    }
    return answer;
}

// Gaps lie only between lines, hence n - 1, held at zero for an empty list. Two lines of height 16
// with a gap of 2 and padding of 4 give 32 + 2 + 8 = 42. Rounding up keeps the text from being
// wider than its box.
QSizeF Build::labelBox(const QStringList& ls) const
{
    qreal w = 0;
    for (const QString& l : ls)
        w = std::max(w, measure(l).width());
    const qsizetype n = ls.size();
    return QSizeF(std::ceil(w + 2 * metrics.labelPad),
                  std::ceil(qreal(n) * lineHeight() + qreal(std::max<qsizetype>(0, n - 1)) * metrics.lineGap
                            + 2 * metrics.labelPad));
}

// Takes an index into arcs, not into the chart's edges, and stores the wrapped lines under that
// same index, so the box and the lines come from one wrapping.
QSizeF Build::sizeLabel(int arc)
{
    const QString text = chart.edges[arcs[size_t(arc)].edge].label.value_or(QString());
    const QStringList ls = wrap(text, metrics.maxLabelWidth);
    labelLines.insert(arc, ls);
    return labelBox(ls);
}

qreal Build::titleWidth(const FlowChart::Subgraph& subgraph) const
{
    const QString title = Text::trimmed(subgraph.title);
    if (title.isEmpty())
        return 0;
    // The title is measured in upper case, with the label measure standing in when no title
    // measure was given. An untitled subgraph has already returned 0, without padding.
    const TextMeasure& m = measureTitle ? measureTitle : measure;
    return m(title.toUpper()).width() + 2 * metrics.subgraphPad;
}

// Lists the subgraphs around a member from the outermost inwards: a node in B, whose parent is A,
// gets [A, B]. A node in no subgraph gets an empty list.
QStringList Build::ancestry(const QString& id) const
{
    const auto first = m_memberOf.constFind(id);
    if (first == m_memberOf.constEnd())
        return {};
    QStringList list;
    QSet<QString> seen;
    const FlowChart::Subgraph* current = &chart.subgraphs[*first];
    list.append(current->id);
    seen.insert(current->id);
    // Parent links that lead back to a subgraph already visited end the walk, so a broken
    // chart cannot keep it going.
    while (current && current->parent && !seen.contains(*current->parent)) {
        // The parent's id is added before it is looked up, so a parent that the chart does not
        // define still appears in the list and then ends the walk. framePath does the same, which
        // startsWith depends on.
        list.append(*current->parent);
        seen.insert(*current->parent);
        const auto next = m_subgraphById.constFind(*current->parent);
        current = next == m_subgraphById.constEnd() ? nullptr : &chart.subgraphs[*next];
    }
    std::reverse(list.begin(), list.end());
    return list;
}

// Compares the two lists position by position, which works because both start at the outermost
// subgraph: [A, B, C] and [A, B, D] share [A, B].
QStringList Build::sharedAncestry(const QStringList& a, const QStringList& b)
{
    QStringList out;
    for (qsizetype i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] == b[i])
            out.append(a[i]);
    return out;
}

// Counts the parent links above a subgraph. For C in B in A it starts at 1 for B, rises to 2
// because B has a parent, and stops at A. A parent id that the chart does not define still counts
// as 1.
int Build::ancestryDepth(const FlowChart::Subgraph& subgraph) const
{
    if (!subgraph.parent)
        return 0;
    int depth = 1;
    QSet<QString> seen{subgraph.id};
    auto it = m_subgraphById.constFind(*subgraph.parent);
    while (it != m_subgraphById.constEnd()) {
        const auto& sg = chart.subgraphs[*it];
        if (seen.contains(sg.id) || !sg.parent)
            break;
        seen.insert(sg.id);
        ++depth;
        it = m_subgraphById.constFind(*sg.parent);
    }
    return depth;
}

// Builds the path from the outermost subgraph down to this one, its own id last. Prepending gives
// the order that ancestry reaches by reversing.
QStringList Build::framePath(const FlowChart::Subgraph& subgraph) const
{
    QStringList path{subgraph.id};
    QSet<QString> seen{subgraph.id};
    // The same walk as a member's ancestry, so the two agree even on broken parent links.
    auto parent = subgraph.parent;
    while (parent && !seen.contains(*parent)) {
        seen.insert(*parent);
        path.prepend(*parent);
        const auto it = m_subgraphById.constFind(*parent);
        if (it == m_subgraphById.constEnd())
            break;
        parent = chart.subgraphs[*it].parent;
    }
    return path;
}

// Tells whether a vertex lies in the subgraph with this path, at any depth: clusters [A, B, C]
// start with [A, B], while [A] is too short to.
bool Build::startsWith(const QStringList& clusters, const QStringList& path)
{
    if (clusters.size() < path.size())
        return false;
    for (qsizetype i = 0; i < path.size(); ++i)
        if (clusters[i] != path[i])
            return false;
    return true;
}

std::vector<int> Build::memberVertices(const FlowChart::Subgraph& subgraph) const
{
    // Membership follows the cluster lists the ordering works with, so a frame wraps exactly
    // the vertices that were kept together in the rows.
    const QStringList path = framePath(subgraph);
    std::vector<int> out;
    // The first vertices are the chart's nodes in chart order, and insertDummies only appends
    // behind them. That is why a node index also works as a vertex index here and why dummies are
    // left out.
    for (int i = 0; i < chart.nodes.size(); ++i)
        if (startsWith(vertices[size_t(i)].clusters, path))
            out.push_back(i);
    return out;
}

// Wraps and measures the labels, then creates one vertex per node. The factors wf and hf enlarge
// the box for shapes whose outline leaves less room for text than a rectangle does.
void Build::sizeNodes()
{
    for (const auto& node : chart.nodes) {
        qreal wf = 1;
        qreal hf = 1;
        switch (node.shape) {
        case Shape::process: case Shape::rounded: case Shape::stadium: case Shape::terminus: break;
        case Shape::subroutine: wf = 1.25; break;
        case Shape::cylinder: hf = 1.5; break;
        case Shape::circle: case Shape::doubleCircle: wf = hf = 1.7; break;
        case Shape::decision: wf = hf = 2; break;
        case Shape::hexagon: wf = 1.45; break;
        case Shape::parallelogram: case Shape::parallelogramAlt: wf = 1.35; break;
        case Shape::trapezoid: case Shape::trapezoidAlt: wf = 1.5; break;
        case Shape::flag: wf = 1.2; break;
        }
        if (node.shape == Shape::terminus) {
            // A terminus carries no text, yet it still adds an empty entry, because lines and
            // boxes are indexed by node.
            lines.append(QStringList());
            boxes.append(QSizeF(metrics.terminus, metrics.terminus));
            continue;
        }
        // This inverts the width formula below. With a maximum of 200, a factor of 2 and padding
        // of 10 the budget is 80, and a full line gives 2 * (20 + 80) = 200. The floor of 40 keeps
        // text readable in narrow settings, at the cost of a box that may exceed the maximum.
        const qreal budget = std::max<qreal>(40, metrics.maxNodeWidth / wf - 2 * metrics.nodePadH);
        const QStringList ls = wrap(node.label, budget);
        qreal textWidth = 0;
        for (const QString& l : ls)
            textWidth = std::max(textWidth, measure(l).width());
        const qsizetype n = ls.size();
        qreal w = std::max(metrics.minNodeWidth, wf * (2 * metrics.nodePadH + textWidth));
        qreal h = hf * (2 * metrics.nodePadV + qreal(n) * lineHeight()
                        + qreal(std::max<qsizetype>(0, n - 1)) * metrics.lineGap);
        // Round shapes need equal sides, so the larger one is used for both.
        if (node.shape == Shape::circle || node.shape == Shape::doubleCircle)
            w = h = std::max(w, h);
        lines.append(ls);
        boxes.append(QSizeF(std::ceil(w), std::ceil(h)));
    }
    for (int i = 0; i < chart.nodes.size(); ++i) {
        Vertex v;
        v.real = i;
        // From here on sizes are relative to the flow: in a vertical chart the ranks are rows, so
        // width runs along the order and height along the rank. In a horizontal chart the two
        // swap.
        v.alongOrder = vertical ? boxes[i].width() : boxes[i].height();
        v.alongRank = vertical ? boxes[i].height() : boxes[i].width();
        v.clusters = ancestry(chart.nodes[i].id);
        vertices.push_back(v);
        index.insert(chart.nodes[i].id, i);
    }
}

// Turns edges into arcs and marks those that would close a cycle. Edges with an unknown end are
// dropped, and self loops are set aside because they cannot span ranks. Arc indices therefore
// differ from edge indices, and each arc keeps its edge's index.
void Build::breakCycles()
{
    std::vector<std::vector<int>> successors(vertices.size());
    for (int e = 0; e < chart.edges.size(); ++e) {
        const auto& edge = chart.edges[e];
        const auto from = index.constFind(edge.from);
        const auto to = index.constFind(edge.to);
        if (from == index.constEnd() || to == index.constEnd())
            continue;
        if (*from == *to) {
            selfLoops.push_back(e);
            vertices[size_t(*from)].selfLoops += 1;
            qreal w = 0;
            if (edge.label)
                w = labelBox(wrap(*edge.label, metrics.maxLabelWidth)).width();
            const qreal reach = metrics.selfLoop + 4 * metrics.labelPad + w;
            // Several loops on one vertex share the widest reach; it is not a sum.
            selfLoopReach[*from] = std::max(selfLoopReach.value(*from, 0), reach);
            continue;
        }
        successors[size_t(*from)].push_back(int(arcs.size()));
        arcs.push_back({e, *from, *to, false});
    }

    enum class Mark { unvisited, onPath, finished };
    std::vector<Mark> mark(vertices.size(), Mark::unvisited);
    for (size_t start = 0; start < vertices.size(); ++start) {
        if (mark[start] != Mark::unvisited)
            continue;
        // Depth-first search with its own stack, so a long chain does not deepen the call stack.
        // An entry holds a vertex and the position of its next outgoing arc.
        std::vector<std::pair<int, size_t>> stack{{int(start), 0}};
        mark[start] = Mark::onPath;
        while (!stack.empty()) {
            auto& [v, k] = stack.back();
            const auto& succ = successors[size_t(v)];
            if (k < succ.size()) {
                Arc& arc = arcs[size_t(succ[k])];
                // Advanced before the push below, since push_back may move the stack's storage and
                // leave v and k dangling.
                ++k;
                const int w = arc.to;
                if (mark[size_t(w)] == Mark::onPath) {
                    // The target is still on the current path, so this arc closes a cycle. For A
                    // to B to C to A, starting at A, only C to A is marked. Its ends stay as they
                    // were; later steps swap them when they read the flag.
                    arc.reversed = true;
                } else if (mark[size_t(w)] == Mark::unvisited) {
                    mark[size_t(w)] = Mark::onPath;
                    stack.push_back({w, 0});
                }
            } else {
                mark[size_t(v)] = Mark::finished;
                stack.pop_back();
            }
        }
    }
}

// Gives a vertex the longest distance from a starting vertex, so arcs point to higher ranks once
// reversed ones are swapped.
void Build::assignRanks()
{
    const size_t n = vertices.size();
    std::vector<std::vector<int>> successors(n);
    std::vector<int> incoming(n, 0);
    QHash<qint64, int> span;
    for (const Arc& arc : arcs) {
        const int upper = arc.reversed ? arc.to : arc.from;
        const int lower = arc.reversed ? arc.from : arc.to;
        const int minSpan = chart.edges[arc.edge].minSpan;
        // Spans are doubled to leave a half rank for labels between neighbouring node ranks: a
        // minimum span of 3 becomes 6, and zero or less counts as 1.
        const int s = minSpan <= 0 ? 2 : 2 * minSpan;
        successors[size_t(upper)].push_back(lower);
        incoming[size_t(lower)] += 1;
        // The key packs both ends into one number and is unique while vertex indices stay below
        // 100000. Parallel arcs share a key and keep the largest span.
        const qint64 key = qint64(upper) * 100000 + lower;
        span[key] = std::max(span.value(key, 0), s);
    }
    std::deque<int> queue;
    for (size_t v = 0; v < n; ++v)
        if (incoming[v] == 0)
            queue.push_back(int(v));
    while (!queue.empty()) {
        const int u = queue.front();
        queue.pop_front();
        for (int w : successors[size_t(u)]) {
            const qint64 key = qint64(u) * 100000 + w;
            vertices[size_t(w)].rank = std::max(vertices[size_t(w)].rank, vertices[size_t(u)].rank + span.value(key));
            // A vertex is queued only after its last incoming arc, so its rank is final before it
            // is passed on. Parallel arcs were counted separately and are also walked separately,
            // so the count still reaches zero.
            if (--incoming[size_t(w)] == 0)
                queue.push_back(w);
        }
    }
}

// Picks the odd rank nearest the middle, stepping down from an even one: 0 to 2 gives 1, 0 to 4
// gives 2 and then 1, and 0 to 6 gives 3. Without label text or a rank in between there is none.
std::optional<int> Build::labelHalfRank(int arc, int from, int to) const
{
    const auto& label = chart.edges[arcs[size_t(arc)].edge].label;
    if (!label || label->isEmpty() || to - from <= 1)
        return std::nullopt;
    int m = (from + to) / 2;
    if (m % 2 == 0)
        m -= 1;
    if (from < m && m < to)
        return m;
    return std::nullopt;
}

// Splits long arcs into chains that run from the upper to the lower end, whatever the edge's own
// direction. One chain is added per arc in arc order, so both lists share their indices.
void Build::insertDummies()
{
    for (size_t i = 0; i < arcs.size(); ++i) {
        const Arc arc = arcs[i];
        const int upper = arc.reversed ? arc.to : arc.from;
        const int lower = arc.reversed ? arc.from : arc.to;
        const int r1 = vertices[size_t(upper)].rank;
        const int r2 = vertices[size_t(lower)].rank;
        const auto h = labelHalfRank(int(i), r1, r2);
        // Dummies belong only to the subgraphs that enclose both ends, so a wire leaving a
        // subgraph is not kept inside it.
        const QStringList shared = sharedAncestry(vertices[size_t(upper)].clusters, vertices[size_t(lower)].clusters);
        std::vector<int> chain{upper};
        for (int r = r1 + 1; r < r2; ++r) {
            Vertex v;
            v.rank = r;
            v.clusters = shared;
            if (h && r == *h) {
                const QSizeF box = sizeLabel(int(i));
                v.labelArc = int(i);
                v.alongOrder = vertical ? box.width() : box.height();
                v.alongRank = vertical ? box.height() : box.width();
            } else if (r % 2 != 0) {
                // Odd ranks are used only for the label. A labelled arc from 0 to 4 gets the label
                // at 1, a wire lane at 2 and nothing at 3.
                continue;
            } else {
                v.alongOrder = metrics.wireLane;
            }
            chain.push_back(int(vertices.size()));
            vertices.push_back(std::move(v));
        }
        chain.push_back(lower);
        chains.push_back(std::move(chain));
    }
}

} // namespace corvantis::FlowLayoutEngine::detail
