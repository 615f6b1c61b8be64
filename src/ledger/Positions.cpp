#include "ledger/Positions.h"

#include <algorithm>
#include <limits>

namespace corvantis::Positions {

namespace {

// The rows whose places can stay: the longest run of ascending places in document order
// (most rows keep theirs, only a moved block takes a new one).
std::vector<char> ascendingRun(const std::vector<BlockRow*>& live)
{
    std::vector<char> keep(live.size(), 0);
    std::vector<qint64> tails;
    std::vector<int> tailIndex, previous(live.size(), -1);
    for (size_t k = 0; k < live.size(); ++k) {
        const qint64 p = live[k]->position;
        if (p <= 0)
            continue;
        const auto at = size_t(std::lower_bound(tails.begin(), tails.end(), p) - tails.begin());
        previous[k] = at > 0 ? tailIndex[at - 1] : -1;
        if (at == tails.size()) {
            tails.push_back(p);
            tailIndex.push_back(int(k));
        } else {
            tails[at] = p;
            tailIndex[at] = int(k);
        }
    }
    for (int k = tailIndex.empty() ? -1 : tailIndex.back(); k >= 0; k = previous[size_t(k)])
        keep[size_t(k)] = 1;
    return keep;
}

void placeAfresh(const std::vector<BlockRow*>& live)
{
    for (size_t k = 0; k < live.size(); ++k)
        live[k]->position = afresh(qint64(k));
}

} // namespace

bool place(std::vector<BlockRow>& rows)
{
    std::vector<BlockRow*> live;
    live.reserve(rows.size());
    for (BlockRow& r : rows)
        if (!r.deletedHLC())
            live.push_back(&r);
    if (!std::is_sorted(live.begin(), live.end(),
                        [](const BlockRow* a, const BlockRow* b) { return a->ordinal < b->ordinal; }))
        std::stable_sort(live.begin(), live.end(),
                         [](const BlockRow* a, const BlockRow* b) { return a->ordinal < b->ordinal; });

    // Most writes keep every place: check that first, it is one pass.
    bool ascending = true;
    qint64 last = 0;
    for (const BlockRow* r : live) {
        if (r->position <= 0)
            continue;
        if (r->position <= last) {
            ascending = false;
            break;
        }
        last = r->position;
    }
    std::vector<char> keep;
    if (ascending) {
        keep.resize(live.size());
        for (size_t k = 0; k < live.size(); ++k)
            keep[k] = live[k]->position > 0;
    } else {
        keep = ascendingRun(live);
    }

    constexpr qint64 ceiling = std::numeric_limits<qint64>::max() / 2;
    size_t k = 0;
    qint64 low = 0; // the place before the gap: 0 before the first row
    while (k < live.size()) {
        if (keep[k]) {
            low = live[k]->position;
            ++k;
            continue;
        }
        size_t end = k;
        while (end < live.size() && !keep[end])
            ++end;
        const qint64 count = qint64(end - k);
        const bool atTheTop = k == 0 && end < live.size();
        qint64 step = kSpacing;
        if (end < live.size())
            step = std::min(kStep, (live[end]->position - low) / (count + 1));
        else if (low > ceiling - count * kSpacing)
            step = 0;
        if (step < 1) {
            placeAfresh(live);
            return true;
        }
        for (qint64 j = 1; j <= count; ++j)
            live[k + size_t(j - 1)]->position =
                atTheTop ? live[end]->position - (count + 1 - j) * step : low + j * step;
        low = live[end - 1]->position;
        k = end;
    }
    return false;
}

} // namespace corvantis::Positions
