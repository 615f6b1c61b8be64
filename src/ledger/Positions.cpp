#include "ledger/Positions.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace corvantis::Positions {

namespace {

constexpr qint64 kCeiling = std::numeric_limits<qint64>::max() / 2;
// A row inserted into a wide gap takes 1/kShare of it, not more than kStep (a run takes 4/kShare
// of it in all, its rows not more than kRoom apart): inserts one after another at one place
// take a share of what is left each time, so a gap kSpacing wide takes some 22 000 of them
// before it is below 2^24, and 4096 more kLeast apart; a year of new days on top takes 30 %
// of it.
constexpr qint64 kShare = 4096;
// A neighbourhood spaced out leaves its rows at least this far apart.
constexpr qint64 kSpread = qint64(1) << 14;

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

// Where the rows inserted next are expected, around a run of new rows: the gap above it, the
// gap below it, or either.
enum class Next { above, below, either };

class Placer {
public:
    Placer(const std::vector<BlockRow*>& live, const std::vector<char>& keep)
        : m_live(live), m_keep(keep), m_n(live.size())
    {
    }

    Placed run()
    {
        size_t k = 0;
        while (k < m_n) {
            if (m_keep[k]) {
                ++k;
                continue;
            }
            size_t end = k;
            while (end < m_n && !m_keep[end])
                ++end;
            const std::optional<Next> next = fitInGap(k, end);
            if (!next) {
                k = end;
                continue;
            }
            const std::optional<size_t> past = spaceOut(k, end, *next);
            if (!past) {
                placeAfresh(m_live);
                return Placed::afresh;
            }
            k = *past;
        }
        return m_outcome;
    }

private:
    qint64 at(size_t k) const { return m_live[k]->position; }

    // Places rows [from, to) `step` apart, from `first` on.
    void lay(size_t from, size_t to, qint64 first, qint64 step)
    {
        for (size_t k = from; k < to; ++k)
            m_live[k]->position = first + qint64(k - from) * step;
    }

    // Places the new rows [k, end) in the gap the rows around them leave, when it is wide
    // enough; else answers where the next rows are expected, for the neighbourhood spaced out.
    std::optional<Next> fitInGap(size_t k, size_t end)
    {
        const qint64 count = qint64(end - k);
        const qint64 low = k > 0 ? at(k - 1) : 0;
        if (end == m_n) {
            // Appended: kSpacing apart, as a file placed afresh.
            if (low > kCeiling - count * kSpacing)
                return Next::below;
            lay(k, end, low + kSpacing, kSpacing);
            return std::nullopt;
        }
        const qint64 high = at(end);
        const qint64 gap = high - low;
        // The rows inserted next go beside the newer neighbour, away from the older one: a
        // day's entries each below the last (above the day's closing empty line, which came
        // with the day), tasks each put on top or below a heading above the last. So the new
        // rows go next to the newer one and leave the rest of the gap to the next ones. Rows
        // put on top go above the first. Between rows as new as each other, they spread across.
        Next next = Next::above;
        if (k > 0) {
            const int newer = QString::compare(m_live[end]->createdHLC, m_live[k - 1]->createdHLC);
            next = newer > 0 ? Next::above : newer < 0 ? Next::below : Next::either;
        }
        // A run (a new day's heading, first entry and closing empty line) leaves room between
        // its rows for the rows inserted among them later.
        const qint64 widest = count == 1 ? kStep : kRoom;
        const qint64 share = count == 1 ? kShare : kShare / 4 * count;
        qint64 step = std::min(widest, std::max(gap / share, std::min(kLeast, gap / (count + 1))));
        if (step < kLeast)
            return next;
        if (next == Next::either) {
            step = gap / (count + 1);
            lay(k, end, low + step, step);
        } else if (next == Next::below) {
            lay(k, end, low + step, step);
        } else {
            lay(k, end, high - count * step, step);
        }
        return std::nullopt;
    }

    // Spaces out the smallest neighbourhood of the new rows [k, end), doubling it in rows either
    // way, whose range leaves each of its gaps at least kSpread, and the gap where the next rows
    // are expected as much as all its others together: so a neighbourhood spaced out takes at
    // least as many inserts there as it has rows before it is spaced out again. Below the last
    // row nothing bounds it, and it is spaced kSpacing apart. Answers the row past it, or
    // nothing when it would be the whole file.
    std::optional<size_t> spaceOut(size_t k, size_t end, Next next)
    {
        size_t a = k, b = end;
        for (;;) {
            const size_t grow = std::max<size_t>(1, (b - a) / 2);
            a = a > grow ? a - grow : 0;
            b = std::min(m_n, b + grow);
            while (b < m_n && !m_keep[b]) // the row below must be one whose place stands
                ++b;
            if (a == 0 && b == m_n)
                return std::nullopt;
            // The gaps are those above each row and the one below the last; the gaps the next
            // rows are expected in weigh as much as the rows.
            const qint64 count = qint64(b - a);
            const qint64 hot = next == Next::either ? 2 : 1;
            const qint64 weights = count + 1 - hot + hot * count;
            const qint64 low = a > 0 ? at(a - 1) : 0;
            qint64 unit = 0;
            if (b == m_n) {
                if (low > kCeiling - weights * kSpacing)
                    continue;
                unit = kSpacing;
            } else {
                unit = (at(b) - low) / weights;
            }
            if (unit < kSpread)
                continue;
            const size_t hotAbove = next != Next::below ? k : m_n + 1;
            const size_t hotBelow = next != Next::above ? end : m_n + 1;
            qint64 place = low;
            for (size_t r = a; r < b; ++r) {
                place += (r == hotAbove || r == hotBelow ? count : 1) * unit;
                m_live[r]->position = place;
            }
            m_outcome = std::max(m_outcome, a == 0 || b == m_n ? Placed::respacedAnEnd : Placed::respaced);
            return b;
        }
    }

    const std::vector<BlockRow*>& m_live;
    const std::vector<char>& m_keep;
    const size_t m_n;
    Placed m_outcome = Placed::inGaps;
};

} // namespace

Placed place(std::vector<BlockRow>& rows)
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
    return Placer(live, keep).run();
}

} // namespace corvantis::Positions
