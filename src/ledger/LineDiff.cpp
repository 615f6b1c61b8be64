/*
 * Compares two texts line by line and carries the result up to their blocks. diffLines yields a
 * script of keeps, removes and inserts, searching only the lines between the shared start and end.
 * anchor reads such a script to tie blocks of the new text to blocks of the old, so both block
 * lists must be cut from the same lines the script was made of. movedIndices takes anchors in that
 * form and picks out the blocks whose order changed. No state is kept between calls.
 */
#include "ledger/BlockDiff.h"

#include <QHash>
#include <algorithm>
#include <map>

namespace corvantis::BlockDiff {

namespace {

// Counts both sides of the middle together. Exactly 20000 lines are still searched; with one more,
// the middle is removed and inserted whole.
constexpr int kMaxMiddleLines = 20000;
// Bounds the edit distance the search follows. The trace holds 2d + 3 ints for each d, so a search
// that runs through d = 2000 stores 4,008,003 of them.
constexpr int kMaxIterations = 2000;

// Myers' greedy search over interned lines. Each trace entry keeps only the diagonals its
// iteration can read back (-d-1 .. d+1), so memory stays quadratic in the edit distance, not
// in the document length.
std::vector<LineEdit> myers(const std::vector<int>& a, const std::vector<int>& b, int prevOffset,
                            int newOffset)
{
    const int N = int(a.size());
    const int M = int(b.size());
    std::vector<LineEdit> out;
    if (N == 0) {
        for (int j = 0; j < M; ++j)
            out.push_back(LineEdit::insert(j + newOffset));
        return out;
    }
    if (M == 0) {
        for (int i = 0; i < N; ++i)
            out.push_back(LineEdit::remove(i + prevOffset));
        return out;
    }
    // N + M edits are enough for any pair, so the wholesale replacement after the loop is reached
    // only when the distance exceeds kMaxIterations.
    const int maxD = std::min(N + M, kMaxIterations);
    const int off = maxD + 1;
    // Holds one diagonal more at each end than is walked, so reading k - 1 and k + 1 stays in
    // range. The zeros matter: round 0 takes its x from at(1), which must be 0 to start at the
    // origin.
    std::vector<int> V(size_t(2 * maxD + 3), 0);
    std::vector<std::vector<int>> trace; // trace[d][k + d + 1] for k in -d-1 .. d+1
    auto at = [&](int k) -> int& { return V[size_t(k + off)]; };

    for (int d = 0; d <= maxD; ++d) {
        // Copied before this round writes, so trace[d] holds the reach after d - 1 edits, which
        // the backtrack needs to undo round d.
        trace.emplace_back(V.begin() + (off - d - 1), V.begin() + (off + d + 2));
        for (int k = -d; k <= d; k += 2) {
            int x;
            if (k == -d || (k != d && at(k - 1) < at(k + 1)))
                x = at(k + 1);
            else
                x = at(k - 1) + 1;
            int y = x - k;
            while (x < N && y < M && a[size_t(x)] == b[size_t(y)]) {
                ++x;
                ++y;
            }
            at(k) = x;
            if (x >= N && y >= M) {
                // Backtrack through the trace.
                std::vector<LineEdit> rev;
                int bx = N, by = M;
                for (int dd = int(trace.size()) - 1; dd >= 0; --dd) {
                    const std::vector<int>& W = trace[size_t(dd)];
                    auto w = [&](int kk) { return W[size_t(kk + dd + 1)]; };
                    const int kk = bx - by;
                    // Must make the same choice as the forward walk, ties included, or the path
                    // read back is not the one walked. For a = {1, 2} and b = {2, 3} with zero
                    // offsets, the script comes out as remove 0, keep (1, 0), insert 1.
                    const int prevK =
                        (kk == -dd || (kk != dd && w(kk - 1) < w(kk + 1))) ? kk + 1 : kk - 1;
                    const int prevX = w(prevK);
                    const int prevY = prevX - prevK;
                    while (bx > prevX && by > prevY) {
                        rev.push_back(LineEdit::keep(bx - 1 + prevOffset, by - 1 + newOffset));
                        --bx;
                        --by;
                    }
                    // Round 0 comes from the imaginary point (0, -1), not from an edit; without
                    // this test it would add an insert before the first line.
                    if (dd > 0) {
                        if (bx == prevX)
                            rev.push_back(LineEdit::insert(by - 1 + newOffset));
                        else
                            rev.push_back(LineEdit::remove(bx - 1 + prevOffset));
                    }
                    bx = prevX;
                    by = prevY;
                }
                std::reverse(rev.begin(), rev.end());
                return rev;
            }
        }
    }
    for (int i = 0; i < N; ++i)
        out.push_back(LineEdit::remove(i + prevOffset));
    for (int j = 0; j < M; ++j)
        out.push_back(LineEdit::insert(j + newOffset));
    return out;
}

// Within each run of changes, deletes move before inserts, so a changed line always reads
// delete-then-insert.
void deletesFirst(std::vector<LineEdit>& script)
{
    size_t i = 0;
    const size_t n = script.size();
    while (i < n) {
        if (script[i].kind == LineEdit::Kind::keep) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < n && script[j].kind != LineEdit::Kind::keep)
            ++j;
        // Stable, so line numbers still rise within the removes and within the inserts; anchor
        // pairs changed blocks in that order.
        std::stable_partition(script.begin() + long(i), script.begin() + long(j),
                              [](const LineEdit& e) { return e.kind == LineEdit::Kind::remove; });
        i = j;
    }
}

} // namespace

std::vector<LineEdit> diffLines(const QStringList& previous, const QStringList& current)
{
    const int n = int(previous.size());
    const int m = int(current.size());
    int p = 0;
    while (p < n && p < m && previous[p] == current[p])
        ++p;
    int s = 0;
    // The bound keeps the suffix from overlapping the prefix. With previous {a, a} and current
    // {a}, p is 1 and s stays 0; otherwise the single line would count twice and newMid would be
    // -1.
    while (s < std::min(n - p, m - p) && previous[n - 1 - s] == current[m - 1 - s])
        ++s;

    std::vector<LineEdit> script;
    script.reserve(size_t(std::max(n, m)) + 8);
    for (int i = 0; i < p; ++i)
        script.push_back(LineEdit::keep(i, i));

    const int oldMid = n - s - p;
    const int newMid = m - s - p;
    if (oldMid + newMid <= kMaxMiddleLines) {
        // Interning: each distinct line becomes one integer, so the search compares ints.
        QHash<QStringView, int> ids;
        // The keys are views into the strings of the two lists, so the table must not outlive
        // them.
        ids.reserve(oldMid + newMid);
        auto intern = [&ids](QStringView line) {
            auto it = ids.constFind(line);
            if (it != ids.cend())
                return it.value();
            const int id = int(ids.size());
            ids.insert(line, id);
            return id;
        };
        std::vector<int> a(static_cast<size_t>(oldMid)), b(static_cast<size_t>(newMid));
        for (int i = 0; i < oldMid; ++i)
            a[size_t(i)] = intern(previous[p + i]);
        for (int j = 0; j < newMid; ++j)
            b[size_t(j)] = intern(current[p + j]);
        auto mid = myers(a, b, p, p);
        deletesFirst(mid);
        script.insert(script.end(), mid.begin(), mid.end());
    } else {
        for (int i = p; i < n - s; ++i)
            script.push_back(LineEdit::remove(i));
        for (int j = p; j < m - s; ++j)
            script.push_back(LineEdit::insert(j));
    }
    for (int k = 0; k < s; ++k)
        script.push_back(LineEdit::keep(n - s + k, m - s + k));
    return script;
}

// Works in two passes: blocks whose head line was kept are tied first, then changed heads are
// paired within each run of edits. A block left without a partner stays nullopt.
std::vector<std::optional<int>> anchor(const std::vector<RawBlock>& previous,
                                       const std::vector<RawBlock>& current,
                                       const std::vector<LineEdit>& script)
{
    QHash<int, int> prevHead, curHead;
    prevHead.reserve(qsizetype(previous.size()));
    curHead.reserve(qsizetype(current.size()));
    for (size_t i = 0; i < previous.size(); ++i)
        prevHead.insert(previous[i].headLineIndex, int(i));
    for (size_t i = 0; i < current.size(); ++i)
        curHead.insert(current[i].headLineIndex, int(i));

    std::vector<std::optional<int>> anchors(current.size());
    std::vector<bool> used(previous.size(), false);

    for (const LineEdit& e : script) {
        if (e.kind != LineEdit::Kind::keep)
            continue;
        auto c = curHead.constFind(e.next);
        auto b = prevHead.constFind(e.prev);
        // A kept line that heads a block on one side only ties nothing, and the second pass does
        // not see it either, since that collects just removed and inserted lines.
        if (c == curHead.cend() || b == prevHead.cend() || used[size_t(b.value())])
            continue;
        anchors[size_t(c.value())] = b.value();
        used[size_t(b.value())] = true;
    }

    std::vector<int> deleted, inserted;
    auto closeRun = [&]() {
        if (!deleted.empty() && !inserted.empty()) {
            std::vector<int> freePrev, openCur;
            for (int p : deleted) {
                auto b = prevHead.constFind(p);
                if (b != prevHead.cend() && !used[size_t(b.value())])
                    freePrev.push_back(b.value());
            }
            for (int q : inserted) {
                auto c = curHead.constFind(q);
                if (c != curHead.cend() && !anchors[size_t(c.value())])
                    openCur.push_back(c.value());
            }
            // Pairs by kind, in order. If a run removes two task heads and inserts one, the first
            // old task gets the new one and the second stays free.
            for (BlockKind kind : {BlockKind::task, BlockKind::doneDay, BlockKind::doneEntry,
                                   BlockKind::marker, BlockKind::text}) {
                std::vector<int> pk, ck;
                for (int b : freePrev)
                    if (previous[size_t(b)].kind == kind)
                        pk.push_back(b);
                if (pk.empty())
                    continue;
                for (int c : openCur)
                    if (current[size_t(c)].kind == kind)
                        ck.push_back(c);
                const size_t n = std::min(pk.size(), ck.size());
                for (size_t i = 0; i < n; ++i) {
                    anchors[size_t(ck[i])] = pk[i];
                    used[size_t(pk[i])] = true;
                }
            }
        }
        deleted.clear();
        inserted.clear();
    };
    for (const LineEdit& e : script) {
        switch (e.kind) {
        case LineEdit::Kind::keep: closeRun(); break;
        case LineEdit::Kind::remove: deleted.push_back(e.prev); break;
        case LineEdit::Kind::insert: inserted.push_back(e.next); break;
        }
    }
    // A run that reaches the end of the script has no keep after it to close it.
    closeRun();
    return anchors;
}

// Finds a longest rising run of previous indices, taken in current order; anchored blocks outside
// it count as moved. Anchors {2, 0, 1} keep 0 and 1, so only current index 0 is returned.
// Unanchored blocks are never reported.
std::set<int> movedIndices(const std::vector<std::optional<int>>& anchors)
{
    std::vector<std::pair<int, int>> pairs;
    for (size_t i = 0; i < anchors.size(); ++i)
        if (anchors[i])
            pairs.emplace_back(int(i), *anchors[i]);
    std::set<int> out;
    // tailPair would be empty below, and back() needs an element.
    if (pairs.empty())
        return out;
    std::vector<int> tails, tailPair, pred(pairs.size(), -1);
    for (size_t t = 0; t < pairs.size(); ++t) {
        const int v = pairs[t].second;
        // tails[i] is the smallest previous index that can end a rising run of i + 1 pairs, so it
        // stays sorted for this search. pred links each pair to the one before it in its run.
        const auto lo = size_t(std::lower_bound(tails.begin(), tails.end(), v) - tails.begin());
        pred[t] = lo > 0 ? tailPair[lo - 1] : -1;
        if (lo == tails.size()) {
            tails.push_back(v);
            tailPair.push_back(int(t));
        } else {
            tails[lo] = v;
            tailPair[lo] = int(t);
        }
    }
    std::vector<char> keep(anchors.size(), 0);
    for (int t = tailPair.back(); t != -1; t = pred[size_t(t)])
        keep[size_t(pairs[size_t(t)].first)] = 1;
    for (const auto& [cur, prev] : pairs)
        if (!keep[size_t(cur)])
            out.insert(out.end(), cur);
    return out;
}

} // namespace corvantis::BlockDiff
