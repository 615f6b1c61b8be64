#include "sync/BaseAlignment.h"

#include <QHash>
#include <algorithm>

namespace corvantis::BaseAlignment {

namespace {

struct Gap {
    qsizetype b0, b1, s0, s1; // half-open ranges of base and side indices
};

using Pair = std::pair<qsizetype, qsizetype>; // (base, side)

// The longest chain of pairs increasing in both indices; `pairs` come in side order.
std::vector<Pair> longestChain(const std::vector<Pair>& pairs)
{
    std::vector<qsizetype> tails; // index into pairs of the smallest tail of each length
    std::vector<qsizetype> tailBase; // that tail's base index, searched without going through pairs
    std::vector<qsizetype> before(pairs.size(), -1);
    for (size_t i = 0; i < pairs.size(); ++i) {
        const qsizetype b = pairs[i].first;
        // Mostly the versions keep their order and the pair lengthens the longest chain.
        const auto at = !tailBase.empty() && tailBase.back() < b
            ? tailBase.end()
            : std::lower_bound(tailBase.begin(), tailBase.end(), b);
        const size_t k = size_t(at - tailBase.begin());
        if (k > 0)
            before[i] = tails[k - 1];
        if (k == tails.size()) {
            tails.push_back(qsizetype(i));
            tailBase.push_back(b);
        } else {
            tails[k] = qsizetype(i);
            tailBase[k] = b;
        }
    }
    std::vector<Pair> chain;
    for (qsizetype t = tails.empty() ? -1 : tails.back(); t >= 0; t = before[size_t(t)])
        chain.push_back(pairs[size_t(t)]);
    std::reverse(chain.begin(), chain.end());
    return chain;
}

// The texts (by hash) that stand exactly once in the base range and once in the side range, as
// pairs (base, side) in side order. A collision only pairs two blocks that settling then sees
// as an edit. Hash tables over whole documents were read at random, a miss per look-up once
// they outgrew the cache; the entries are therefore first split by hash into parts whose table
// stays in the cache, and each part is settled on its own.
std::vector<Pair> uniquePairs(const std::vector<size_t>& bh, qsizetype b0, qsizetype b1,
                              const std::vector<size_t>& sh, qsizetype s0, qsizetype s1)
{
    struct Entry {
        size_t hash;
        qint32 at;   // an index of the base, or of the side with `fromSide` set
        quint32 mix; // the hash mixed, for the slot in the part's table
    };
    constexpr qint32 fromSide = qint32(0x40000000);
    constexpr qint32 none = -1;
    constexpr qint32 repeated = -2;
    struct Slot {
        size_t hash;
        qint32 base;
        qint32 side;
    };
    auto mixed = [](size_t h) { return quint64(h) * 0x9E3779B97F4A7C15ull; };
    const qsizetype nb = b1 - b0, ns = s1 - s0;
    const size_t n = size_t(nb + ns);
    // Parts of about a thousand entries: a table of twice that many slots fits the first levels
    // of the cache.
    int partBits = 0;
    while (partBits < 16 && (n >> partBits) > 1024)
        ++partBits;
    const size_t parts = size_t(1) << partBits;
    auto partOf = [&](quint64 m) { return partBits == 0 ? size_t(0) : size_t(m >> (64 - partBits)); };
    std::vector<quint32> begin(parts + 1, 0);
    for (qsizetype b = b0; b < b1; ++b)
        ++begin[partOf(mixed(bh[size_t(b)])) + 1];
    for (qsizetype s = s0; s < s1; ++s)
        ++begin[partOf(mixed(sh[size_t(s)])) + 1];
    for (size_t p = 0; p < parts; ++p)
        begin[p + 1] += begin[p];
    std::vector<Entry> entries(n);
    {
        std::vector<quint32> fill(begin.begin(), begin.end() - 1);
        for (qsizetype b = b0; b < b1; ++b) {
            const quint64 m = mixed(bh[size_t(b)]);
            entries[fill[partOf(m)]++] = {bh[size_t(b)], qint32(b - b0), quint32(m >> 16)};
        }
        for (qsizetype s = s0; s < s1; ++s) {
            const quint64 m = mixed(sh[size_t(s)]);
            entries[fill[partOf(m)]++] = {sh[size_t(s)], qint32(s - s0) | fromSide, quint32(m >> 16)};
        }
    }
    // For each side index, the base index it pairs with.
    std::vector<qint32> pairedWith(size_t(ns), none);
    std::vector<Slot> table;
    for (size_t p = 0; p < parts; ++p) {
        const quint32 from = begin[p], to = begin[p + 1];
        if (from == to)
            continue;
        size_t size = 16;
        while (size < 2 * size_t(to - from))
            size *= 2;
        table.assign(size, Slot{0, none, none});
        auto slotOf = [&](const Entry& e) -> Slot& {
            for (size_t i = e.mix & (size - 1);; i = (i + 1) & (size - 1)) {
                Slot& slot = table[i];
                if ((slot.base == none && slot.side == none) || slot.hash == e.hash) {
                    slot.hash = e.hash;
                    return slot;
                }
            }
        };
        for (quint32 i = from; i < to; ++i) {
            const Entry& e = entries[i];
            Slot& slot = slotOf(e);
            qint32& at = (e.at & fromSide) ? slot.side : slot.base;
            at = at == none ? (e.at & ~fromSide) : repeated;
        }
        for (quint32 i = from; i < to; ++i) {
            const Entry& e = entries[i];
            if (!(e.at & fromSide))
                continue;
            const Slot& slot = slotOf(e);
            if (slot.side >= 0 && slot.base >= 0)
                pairedWith[size_t(slot.side)] = slot.base;
        }
    }
    std::vector<Pair> out;
    for (qsizetype s = 0; s < ns; ++s)
        if (pairedWith[size_t(s)] >= 0)
            out.emplace_back(b0 + pairedWith[size_t(s)], s0 + s);
    return out;
}

} // namespace

QStringView stemView(const QString& key)
{
    const qsizetype at = key.lastIndexOf(QLatin1String("##"));
    return at < 0 ? QStringView(key) : QStringView(key).left(at);
}

Alignment align(const BlockMerge::Parsed& base, const std::vector<size_t>& bh,
                const BlockMerge::Parsed& side, const std::vector<size_t>& sh,
                const StemOf& sideStem, bool pairInPlace)
{
    return align(Blocks{bh, sh,
                        [&](qsizetype b, qsizetype s) {
                            return BlockMerge::detail::sameText(base.blocks[size_t(b)], side.blocks[size_t(s)]);
                        },
                        [&](qsizetype b) { return stemView(base.blocks[size_t(b)].key).toString(); },
                        [&](qsizetype s) { return sideStem(side.blocks[size_t(s)]); }},
                 pairInPlace);
}

Alignment align(const Blocks& blocks, bool pairInPlace)
{
    const std::vector<size_t>& bh = blocks.baseHashes;
    const std::vector<size_t>& sh = blocks.sideHashes;
    const qsizetype n = qsizetype(bh.size());
    const qsizetype m = qsizetype(sh.size());
    // Equal hashes confirmed line by line.
    auto same = [&](qsizetype b, qsizetype s) { return bh[size_t(b)] == sh[size_t(s)] && blocks.sameText(b, s); };
    Alignment out{std::vector<qsizetype>(size_t(m), -1), std::vector<char>(size_t(m), 0)};
    std::vector<qsizetype>& anchor = out.anchor;
    std::vector<char> taken(size_t(n), 0);
    auto pair = [&](qsizetype b, qsizetype s) {
        anchor[size_t(s)] = b;
        taken[size_t(b)] = 1;
    };

    // Unchanged blocks: common ends, then texts that occur once on both sides, kept in order.
    std::vector<Gap> work{{0, n, 0, m}};
    std::vector<Gap> unmatched;
    while (!work.empty()) {
        Gap g = work.back();
        work.pop_back();
        while (g.b0 < g.b1 && g.s0 < g.s1 && same(g.b0, g.s0))
            pair(g.b0++, g.s0++);
        while (g.b0 < g.b1 && g.s0 < g.s1 && same(g.b1 - 1, g.s1 - 1))
            pair(--g.b1, --g.s1);
        if (g.b0 == g.b1 || g.s0 == g.s1)
            continue;
        const std::vector<Pair> chain = longestChain(uniquePairs(bh, g.b0, g.b1, sh, g.s0, g.s1));
        if (chain.empty()) {
            unmatched.push_back(g);
            continue;
        }
        // Gaps empty on either side hold nothing to pair and are not kept.
        auto keep = [&work](Gap gap) {
            if (gap.b0 < gap.b1 && gap.s0 < gap.s1)
                work.push_back(gap);
        };
        qsizetype pb = g.b0, ps = g.s0;
        for (const auto& [b, s] : chain) {
            keep({pb, b, ps, s});
            pair(b, s);
            pb = b + 1;
            ps = s + 1;
        }
        keep({pb, g.b1, ps, g.s1});
    }

    // Blocks that kept their title (or day and marker text): edited in place or moved.
    QHash<QString, std::vector<qsizetype>> freeByStem;
    for (qsizetype b = 0; b < n; ++b)
        if (!taken[size_t(b)])
            freeByStem[blocks.baseStem(b)].push_back(b);
    if (!freeByStem.isEmpty()) {
        QHash<QString, size_t> used;
        for (qsizetype s = 0; s < m; ++s) {
            if (anchor[size_t(s)] >= 0)
                continue;
            const QString stem = blocks.sideStem(s);
            const auto it = freeByStem.constFind(stem);
            if (it == freeByStem.cend())
                continue;
            size_t& k = used[it.key()];
            if (k < it.value().size())
                pair(it.value()[k++], s);
        }
    }

    // What is left between two matched blocks changed in place, paired in order, as the index
    // pairs a changed block with the one it replaced.
    if (pairInPlace)
        for (const Gap& g : unmatched) {
            std::vector<qsizetype> fb, fs;
            for (qsizetype b = g.b0; b < g.b1; ++b)
                if (!taken[size_t(b)])
                    fb.push_back(b);
            for (qsizetype s = g.s0; s < g.s1; ++s)
                if (anchor[size_t(s)] < 0)
                    fs.push_back(s);
            for (size_t k = 0; k < std::min(fb.size(), fs.size()); ++k) {
                pair(fb[k], fs[k]);
                out.inPlace[size_t(fs[k])] = 1;
            }
        }
    return out;
}

void dropContestedInPlace(const BlockMerge::Parsed& base, const std::vector<size_t>& bh,
                          const BlockMerge::Parsed& local, const std::vector<size_t>& lh, Alignment& la,
                          const BlockMerge::Parsed& server, const std::vector<size_t>& sh, Alignment& sa)
{
    // Which base blocks each side changed, read before any pair is undone: when both sides put
    // another task where one stood, neither pair stands.
    auto changedBy = [&](const BlockMerge::Parsed& side, const std::vector<size_t>& hashes, const Alignment& a) {
        std::vector<char> changed(base.blocks.size(), 0);
        for (size_t s = 0; s < a.anchor.size(); ++s) {
            const qsizetype b = a.anchor[s];
            if (b >= 0 && !(hashes[s] == bh[size_t(b)] && BlockMerge::detail::sameText(side.blocks[s], base.blocks[size_t(b)])))
                changed[size_t(b)] = 1;
        }
        return changed;
    };
    const std::vector<char> byLocal = changedBy(local, lh, la);
    const std::vector<char> byServer = changedBy(server, sh, sa);
    auto drop = [](Alignment& a, const std::vector<char>& changedThere) {
        for (size_t s = 0; s < a.anchor.size(); ++s) {
            if (a.inPlace[s] && changedThere[size_t(a.anchor[s])]) {
                a.anchor[s] = -1;
                a.inPlace[s] = 0;
            }
        }
    };
    drop(la, byServer);
    drop(sa, byLocal);
}

void rekey(const BlockMerge::Parsed& base, BlockMerge::Parsed& side, const Alignment& alignment,
           const StemOf& newStem)
{
    const std::vector<qsizetype>& anchor = alignment.anchor;
    QHash<QString, int> fresh;
    for (size_t i = 0; i < side.blocks.size(); ++i) {
        BlockMerge::Block& b = side.blocks[i];
        if (anchor[i] >= 0) {
            b.key = base.blocks[size_t(anchor[i])].key;
            continue;
        }
        const QString stem = newStem(b);
        int& n = fresh[stem];
        b.key = QStringLiteral("new:") + stem + QStringLiteral("##") + QString::number(n++);
    }
}

} // namespace corvantis::BaseAlignment
