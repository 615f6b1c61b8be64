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
    std::vector<qsizetype> before(pairs.size(), -1);
    for (size_t i = 0; i < pairs.size(); ++i) {
        const auto at = std::lower_bound(tails.begin(), tails.end(), pairs[i].first,
                                         [&](qsizetype t, qsizetype b) { return pairs[size_t(t)].first < b; });
        if (at != tails.begin())
            before[i] = *(at - 1);
        if (at == tails.end())
            tails.push_back(qsizetype(i));
        else
            *at = qsizetype(i);
    }
    std::vector<Pair> chain;
    for (qsizetype t = tails.empty() ? -1 : tails.back(); t >= 0; t = before[size_t(t)])
        chain.push_back(pairs[size_t(t)]);
    std::reverse(chain.begin(), chain.end());
    return chain;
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
        constexpr qsizetype repeated = -1;
        // Each text of a range (by its hash: a collision only pairs two blocks that settling
        // then sees as an edit) to where it stands, or `repeated` when it stands twice.
        auto where = [](qsizetype from, qsizetype to, const std::vector<size_t>& hashes) {
            QHash<size_t, qsizetype> at;
            at.reserve(to - from);
            for (qsizetype i = from; i < to; ++i) {
                auto it = at.find(hashes[size_t(i)]);
                if (it == at.end())
                    at.insert(hashes[size_t(i)], i);
                else
                    it.value() = repeated;
            }
            return at;
        };
        const QHash<size_t, qsizetype> inBase = where(g.b0, g.b1, bh);
        const QHash<size_t, qsizetype> inSide = where(g.s0, g.s1, sh);
        std::vector<Pair> candidates;
        for (qsizetype s = g.s0; s < g.s1; ++s) {
            if (inSide.value(sh[size_t(s)]) != s)
                continue;
            const qsizetype b = inBase.value(sh[size_t(s)], repeated);
            if (b != repeated)
                candidates.emplace_back(b, s);
        }
        const std::vector<Pair> chain = longestChain(candidates);
        if (chain.empty()) {
            unmatched.push_back(g);
            continue;
        }
        qsizetype pb = g.b0, ps = g.s0;
        for (const auto& [b, s] : chain) {
            work.push_back({pb, b, ps, s});
            pair(b, s);
            pb = b + 1;
            ps = s + 1;
        }
        work.push_back({pb, g.b1, ps, g.s1});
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
