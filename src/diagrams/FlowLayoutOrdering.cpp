// Order within ranks: initial rows, median sweeps, transpositions, subgraph regrouping.
#include "diagrams/FlowLayoutBuild.h"

#include <QHash>
#include <algorithm>
#include <limits>
#include <numeric>

namespace corvantis::FlowLayoutEngine::detail {

namespace {

// Number of inversions of `values` (pairs i < j with values[i] > values[j]), by merge sort.
long long inversions(std::vector<int>& values, std::vector<int>& scratch, size_t lo, size_t hi)
{
    // Ranges of zero or one element end the recursion, so an empty input counts 0.
    if (hi - lo < 2)
        return 0;
    const size_t mid = (lo + hi) / 2;
    long long count = inversions(values, scratch, lo, mid) + inversions(values, scratch, mid, hi);
    size_t i = lo;
    size_t j = mid;
    size_t k = lo;
    while (i < mid && j < hi) {
        // The comparison is strict, so equal values are taken from the left half first and do not
        // count as an inversion. Two links that end at the same slot therefore never count as
        // crossing.
        if (values[j] < values[i]) {
            // Both halves are sorted here, so every element still waiting in the left half is
            // larger than values[j]. For halves {2, 5} and {1, 3}, taking 1 adds 2 and taking 3
            // adds 1, which gives 3.
            count += qint64(mid - i);
            scratch[k++] = values[j++];
        } else {
            scratch[k++] = values[i++];
        }
    }
    while (i < mid)
        scratch[k++] = values[i++];
    while (j < hi)
        scratch[k++] = values[j++];
    // The merged range has to go back into values, because the caller's own merge relies on both
    // of its halves being sorted. As a result values is sorted when the outermost call returns.
    std::copy(scratch.begin() + qsizetype(lo), scratch.begin() + qsizetype(hi), values.begin() + qsizetype(lo));
    return count;
}

} // namespace

// Expects p sorted in ascending order and not empty. For an even count it leans towards the side
// whose values lie closer together: {0, 1, 2, 10} gives left 1, right 2, a 1 and b 8, so the
// result is (1 * 8 + 2 * 1) / 9, about 1.11.
qreal weightedMedian(const std::vector<qreal>& p)
{
    const size_t m = p.size();
    if (m % 2 == 1)
        return p[m / 2];
    const qreal left = p[m / 2 - 1];
    const qreal right = p[m / 2];
    const qreal a = left - p[0];
    const qreal b = p[m - 1] - right;
    // Both spreads are zero for two values, or for input such as {1, 1, 4, 4}. The plain mean
    // avoids a division by zero there.
    if (a + b != 0)
        return (left * b + right * a) / (a + b);
    return (left + right) / 2;
}

// Fills the rows by rank, chart nodes first in chart order and the remaining vertices behind them.
// This relies on vertex i being chart node i for every i below the node count, and on ranks not
// being negative.
void Build::initialOrder()
{
    int top = 0;
    for (const Vertex& v : vertices)
        top = std::max(top, v.rank);
    // At least one row is created, even when there are no vertices.
    ranks.assign(size_t(top) + 1, {});
    const size_t nodeCount = size_t(chart.nodes.size());
    for (size_t i = 0; i < vertices.size() && i < nodeCount; ++i)
        ranks[size_t(vertices[i].rank)].push_back(int(i));
    for (size_t i = nodeCount; i < vertices.size(); ++i)
        ranks[size_t(vertices[i].rank)].push_back(int(i));
}

// Turns each pair of consecutive chain vertices into one entry in down and one in up, both indexed
// by vertex. A pair that occurs in two chains is listed twice and so weighs double in medians and
// crossing counts.
void Build::layered(Adjacency& up, Adjacency& down) const
{
    up.assign(vertices.size(), {});
    down.assign(vertices.size(), {});
    for (const auto& chain : chains) {
        for (size_t i = 0; i + 1 < chain.size(); ++i) {
            down[size_t(chain[i])].push_back(chain[i + 1]);
            up[size_t(chain[i + 1])].push_back(chain[i]);
        }
    }
}

// Gives each vertex its index within its row. The result is a snapshot: reordering a row
// afterwards makes it stale.
std::vector<int> Build::positions() const
{
    std::vector<int> slot(vertices.size(), 0);
    for (const auto& row : ranks)
        for (size_t k = 0; k < row.size(); ++k)
            slot[size_t(row[k])] = int(k);
    return slot;
}

// Compares lower slots without looking at which row they belong to, so the count is meaningful
// only when the links of a row all lead to the same next row.
long long Build::crossings(const Rows& rows, const Adjacency& down) const
{
    std::vector<int> slot(vertices.size(), 0);
    for (const auto& row : rows)
        for (size_t k = 0; k < row.size(); ++k)
            slot[size_t(row[k])] = int(k);
    // Two links of one row cross when their upper slots and their lower slots are in
    // opposite strict order. Listing the links by (upper, lower) and counting inversions of
    // the lower slots gives exactly that count in O(E log E) rather than comparing every
    // pair.
    long long total = 0;
    std::vector<std::pair<int, int>> pairs;
    std::vector<int> lower;
    std::vector<int> scratch;
    for (const auto& row : rows) {
        pairs.clear();
        for (int v : row)
            for (int w : down[size_t(v)])
                pairs.push_back({slot[size_t(v)], slot[size_t(w)]});
        if (pairs.size() < 2)
            continue;
        // Links that share their upper vertex end up sorted by lower slot, so they add no
        // inversions among themselves. The links (0,1) and (1,0) leave the lower slots {1, 0},
        // which is one crossing.
        std::sort(pairs.begin(), pairs.end());
        lower.resize(pairs.size());
        scratch.resize(pairs.size());
        for (size_t i = 0; i < pairs.size(); ++i)
            lower[i] = pairs[i].second;
        total += inversions(lower, scratch, 0, lower.size());
    }
    return total;
}

// Reorders row after row by the median slot of the neighbours in the row visited just before: the
// ones above when going down, the ones below when going up.
void Build::medianSweep(bool downward, const Adjacency& up, const Adjacency& down)
{
    std::vector<int> slot = positions();
    const Adjacency& near = downward ? up : down;
    const size_t n = ranks.size();
    for (size_t step = 0; step < n; ++step) {
        auto& row = ranks[downward ? step : n - 1 - step];
        std::vector<std::pair<qreal, int>> keyed;
        keyed.reserve(row.size());
        for (size_t k = 0; k < row.size(); ++k) {
            const int v = row[k];
            std::vector<qreal> p;
            for (int w : near[size_t(v)])
                p.push_back(qreal(slot[size_t(w)]));
            std::sort(p.begin(), p.end());
            // A vertex without neighbours on this side uses its current slot as key, so it
            // competes from where it already stands.
            const qreal key = p.empty() ? qreal(k) : weightedMedian(p);
            keyed.push_back({key, int(k)});
        }
        // Stability keeps vertices with equal medians in their previous order.
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
            return a.first < b.first;
        });
        std::vector<int> sorted;
        sorted.reserve(row.size());
        for (const auto& [key, k] : keyed)
            sorted.push_back(row[size_t(k)]);
        row = std::move(sorted);
        // The next row takes its medians from this one, so the slots must be refreshed before
        // moving on.
        for (size_t k = 0; k < row.size(); ++k)
            slot[size_t(row[k])] = int(k);
    }
}

// Swaps direct neighbours in a row when that lowers the crossings of their own links, until a
// round changes nothing or eight rounds are done.
void Build::transpose(const Adjacency& up, const Adjacency& down)
{
    auto count = [](const std::vector<int>& xs, const std::vector<int>& ys, bool yBeforeX) {
        long long c = 0;
        for (int x : xs)
            for (int y : ys)
                if (yBeforeX ? y < x : x < y)
                    ++c;
        return c;
    };
    for (int round = 0; round < 8; ++round) {
        // Slots are read once per round, so swaps in one row are not seen by the adjacent rows
        // until the next round. A round can therefore misjudge a swap; orderRows guards against
        // that by recounting after each pass.
        const std::vector<int> slot = positions();
        bool swapped = false;
        for (auto& row : ranks) {
            for (size_t n = 0; n + 1 < row.size(); ++n) {
                const int u = row[n];
                const int w = row[n + 1];
                // Only vertices with the same subgraph chain trade places here. The order between
                // whole subgraphs is settled later by regroup.
                if (vertices[size_t(u)].clusters != vertices[size_t(w)].clusters)
                    continue;
                long long c1 = 0;
                long long c2 = 0;
                for (const Adjacency* adj : {&up, &down}) {
                    std::vector<int> xs;
                    std::vector<int> ys;
                    for (int x : (*adj)[size_t(u)])
                        xs.push_back(slot[size_t(x)]);
                    for (int y : (*adj)[size_t(w)])
                        ys.push_back(slot[size_t(y)]);
                    // c1 counts crossings with u before w, c2 those after a swap. If u links to
                    // slot 3 and w to slot 1, c1 is 1 and c2 is 0, so they are swapped.
                    c1 += count(xs, ys, true);
                    c2 += count(xs, ys, false);
                }
                // A tie leaves the pair alone, otherwise equal pairs would flip back and forth in
                // every round.
                if (c2 < c1) {
                    std::swap(row[n], row[n + 1]);
                    swapped = true;
                }
            }
        }
        if (!swapped)
            break;
    }
}

// Returns a permutation of row in which the members of each subgraph at this depth stand together,
// then does the same inside each group one level deeper. A vertex whose chain ends above this
// depth stands as a piece of its own.
std::vector<int> Build::regroup(const std::vector<int>& row, int depth) const
{
    if (row.size() < 2)
        return row;
    struct Group {
        bool subgraph = false;  // a subgraph's group, or a vertex standing on its own
        std::vector<int> members;
        qreal slotSum = 0;
    };
    std::vector<Group> groups;
    QHash<QString, size_t> bySubgraph;
    // With the shared keys, a subgraph's group stands at its place across all rows and a lone
    // vertex at its own place in its row, so two subgraphs keep one side of each other in
    // every row; a frame spans several ranks, and swapping sides between ranks would make
    // frames of unrelated groups overlap.
    const bool shared = !m_rowFraction.empty();
    auto keyOf = [&](const Group& g, const QString& id) {
        if (!shared)
            return PieceKey{g.slotSum / qreal(g.members.size()), 0, 0, QString()};
        return g.subgraph ? groupPiece(id) : vertexPiece(g.members.front());
    };
    // Runs parallel to groups, with an empty string for each lone vertex, so both must be appended
    // together.
    QStringList groupIds;
    for (size_t k = 0; k < row.size(); ++k) {
        const Vertex& v = vertices[size_t(row[k])];
        if (v.clusters.size() > depth) {
            const QString& id = v.clusters[depth];
            auto it = bySubgraph.constFind(id);
            if (it == bySubgraph.constEnd()) {
                bySubgraph.insert(id, groups.size());
                groups.push_back({true, {}, 0});
                groupIds.append(id);
                it = bySubgraph.constFind(id);
            }
            groups[*it].members.push_back(row[k]);
            groups[*it].slotSum += qreal(k);
        } else {
            groups.push_back({false, {row[k]}, qreal(k)});
            groupIds.append(QString());
        }
    }
    std::vector<size_t> order(groups.size());
    std::vector<PieceKey> key(groups.size());
    for (size_t i = 0; i < groups.size(); ++i) {
        order[i] = i;
        key[i] = keyOf(groups[i], groupIds[qsizetype(i)]);
    }
    // Sorting indices leaves groups and key untouched, so key[a] keeps matching groups[a] during
    // the sort.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return key[a] < key[b]; });
    std::vector<int> out;
    out.reserve(row.size());
    for (size_t i : order) {
        const Group& g = groups[i];
        const std::vector<int> part = g.subgraph ? regroup(g.members, depth + 1) : g.members;
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// Alternates downward and upward sweeps, keeps the ordering with the fewest crossings, and only
// then pulls subgraph members together. The regrouping is not measured, so it may add crossings
// again.
void Build::orderRows()
{
    if (ranks.size() >= 2) {
        Adjacency up;
        Adjacency down;
        layered(up, down);
        // The initial order is the first candidate, so the passes cannot leave more crossings than
        // it had.
        Rows best = ranks;
        long long bestCount = crossings(ranks, down);
        for (int p = 0; p < metrics.orderingPasses; ++p) {
            medianSweep(p % 2 == 0, up, down);
            transpose(up, down);
            const long long c = crossings(ranks, down);
            if (c < bestCount) {
                bestCount = c;
                best = ranks;
            }
        }
        ranks = std::move(best);
    }
    if (!chart.subgraphs.isEmpty() && !ranks.empty()) {
        m_rowFraction.assign(vertices.size(), 0);
        QHash<QString, std::pair<qreal, int>> sums;
        // Fractions and group means must be complete for all rows before the first regroup call,
        // since every row has to sort by the same keys.
        for (const auto& row : ranks)
            for (size_t k = 0; k < row.size(); ++k) {
                // The centre of the slot as a share of the row makes rows of different lengths
                // comparable: slot 1 of 4 gives 1.5 / 4 = 0.375.
                const qreal f = (qreal(k) + 0.5) / qreal(row.size());
                m_rowFraction[size_t(row[k])] = f;
                // A vertex counts for every subgraph in its chain, so an outer subgraph's mean
                // includes its nested members.
                for (const QString& id : vertices[size_t(row[k])].clusters) {
                    auto& s = sums[id];
                    s.first += f;
                    ++s.second;
                }
            }
        m_groupKey.clear();
        for (auto it = sums.cbegin(); it != sums.cend(); ++it)
            m_groupKey.insert(it.key(), it.value().first / qreal(it.value().second));
        for (auto& row : ranks)
            row = regroup(row, 0);
    }
}

// The later fields only break ties in the earlier ones, so pieces with equal keys get the same
// order in every row.
bool Build::PieceKey::operator<(const PieceKey& o) const
{
    if (key != o.key)
        return key < o.key;
    if (kind != o.kind)
        return kind < o.kind;
    if (index != o.index)
        return index < o.index;
    return id < o.id;
}

// Kind 0 places a subgraph before a lone vertex with the same key. An id that is not in
// m_subgraphById sorts behind the known ones, and by its text among its like.
Build::PieceKey Build::groupPiece(const QString& id) const
{
    return {m_groupKey.value(id), 0, m_subgraphById.value(id, std::numeric_limits<int>::max()), id};
}

Build::PieceKey Build::vertexPiece(int vertex) const
{
    // A vertex beyond the recorded fractions gets key 0.
    const qreal key = size_t(vertex) < m_rowFraction.size() ? m_rowFraction[size_t(vertex)] : 0;
    return {key, 1, vertex, QString()};
}

} // namespace corvantis::FlowLayoutEngine::detail
