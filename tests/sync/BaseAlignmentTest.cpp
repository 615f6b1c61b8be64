/*
 * Checks BaseAlignment::align against a slower, simpler reference on randomly edited documents.
 * The reference pairs side blocks with base blocks in stages: equal blocks at both ends of a
 * range, then blocks that occur once on each side, which split the range into smaller ones, then
 * leftovers with equal stems, and last, if asked, leftovers by position. Each stage sees only what
 * earlier ones left unpaired, so their order decides the result. The seed is fixed, so each run
 * generates the same documents.
 */
#include "sync/BaseAlignment.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace corvantis;

namespace {

// The alignment read the plain way: whole ranges counted in ordered maps, every gap kept. The
// alignment proper splits long ranges by hash and skips empty gaps; both must pair alike.
BaseAlignment::Alignment plainAlign(const BaseAlignment::Blocks& blocks, bool pairInPlace)
{
    const std::vector<size_t>& bh = blocks.baseHashes;
    const std::vector<size_t>& sh = blocks.sideHashes;
    const qsizetype n = qsizetype(bh.size()), m = qsizetype(sh.size());
    // `anchor` holds the base index for each side block, or -1 while it is unpaired; `inPlace`
    // marks pairs made by position alone.
    BaseAlignment::Alignment out{std::vector<qsizetype>(size_t(m), -1), std::vector<char>(size_t(m), 0)};
    std::vector<char> taken(size_t(n), 0);
    // Keeps both directions in step: later stages look at `taken` for base blocks and at `anchor`
    // for side blocks.
    auto pair = [&](qsizetype b, qsizetype s) {
        out.anchor[size_t(s)] = b;
        taken[size_t(b)] = 1;
    };
    // Equal hashes alone could be a collision, so the text is compared as well.
    auto same = [&](qsizetype b, qsizetype s) { return bh[size_t(b)] == sh[size_t(s)] && blocks.sameText(b, s); };
    struct Gap {
        qsizetype b0, b1, s0, s1;
    };
    // Ranges are half open and never overlap, so the order in which the stack yields them does not
    // affect the pairs.
    std::vector<Gap> work{{0, n, 0, m}}, unmatched;
    while (!work.empty()) {
        Gap g = work.back();
        work.pop_back();
        // With base A B C D and side A X C D, this loop pairs A and the next one D and C, which
        // leaves B against X.
        while (g.b0 < g.b1 && g.s0 < g.s1 && same(g.b0, g.s0))
            pair(g.b0++, g.s0++);
        while (g.b0 < g.b1 && g.s0 < g.s1 && same(g.b1 - 1, g.s1 - 1))
            pair(--g.b1, --g.s1);
        // One side is used up, so the rest is purely added or removed here; the stem stage may
        // still pair it elsewhere.
        if (g.b0 == g.b1 || g.s0 == g.s1)
            continue;
        // Counted within this range only, so a text that repeats in the document can still be
        // unique once the range is small enough.
        std::map<size_t, int> inBase, inSide;
        std::map<size_t, qsizetype> firstInBase;
        for (qsizetype b = g.b0; b < g.b1; ++b) {
            ++inBase[bh[size_t(b)]];
            // Keeps the first position, which is the only one whenever the count is 1, the sole
            // case in which it is read.
            firstInBase.emplace(bh[size_t(b)], b);
        }
        for (qsizetype s = g.s0; s < g.s1; ++s)
            ++inSide[sh[size_t(s)]];
        std::vector<std::pair<qsizetype, qsizetype>> candidates;
        // Walking the side in order leaves the candidates sorted by side index, so only the base
        // index still has to increase along the chain.
        for (qsizetype s = g.s0; s < g.s1; ++s)
            if (inSide[sh[size_t(s)]] == 1 && inBase[sh[size_t(s)]] == 1)
                candidates.emplace_back(firstInBase[sh[size_t(s)]], s);
        // The longest chain increasing in both, by patience: each candidate searched among the
        // smallest tails of every length.
        std::vector<qsizetype> tails, before(candidates.size(), -1);
        // `tails` holds candidate indexes, not base positions. For base positions 3, 1, 2 the tail
        // 3 is replaced by 1, then 2 is appended, so the chain is 1, 2.
        for (size_t i = 0; i < candidates.size(); ++i) {
            const auto at = std::lower_bound(tails.begin(), tails.end(), candidates[i].first,
                                             [&](qsizetype t, qsizetype b) { return candidates[size_t(t)].first < b; });
            // Links to the best chain that is one shorter, so the full chain can be walked back
            // later.
            if (at != tails.begin())
                before[i] = *(at - 1);
            if (at == tails.end())
                tails.push_back(qsizetype(i));
            else
                *at = qsizetype(i);
        }
        std::vector<std::pair<qsizetype, qsizetype>> chain;
        // Starts from the end of the longest chain and follows the links until -1, which yields it
        // backwards; hence the reverse.
        for (qsizetype t = tails.empty() ? -1 : tails.back(); t >= 0; t = before[size_t(t)])
            chain.push_back(candidates[size_t(t)]);
        std::reverse(chain.begin(), chain.end());
        // Nothing unique to split on. The range, already trimmed at both ends, is kept for pairing
        // by position.
        if (chain.empty()) {
            unmatched.push_back(g);
            continue;
        }
        qsizetype pb = g.b0, ps = g.s0;
        for (const auto& [b, s] : chain) {
            // Queues the stretch before each anchor, and after the loop the one behind the last.
            // Empty stretches are dropped when taken up, and since the anchor itself is left out,
            // ranges keep shrinking and the work ends.
            work.push_back({pb, b, ps, s});
            pair(b, s);
            pb = b + 1;
            ps = s + 1;
        }
        work.push_back({pb, g.b1, ps, g.s1});
    }
    // Stems are matched across the whole document rather than within a range, so a block that
    // moved can still find its partner.
    std::map<QString, std::vector<qsizetype>> freeByStem;
    for (qsizetype b = 0; b < n; ++b)
        if (!taken[size_t(b)])
            freeByStem[blocks.baseStem(b)].push_back(b);
    std::map<QString, size_t> used;
    for (qsizetype s = 0; s < m; ++s) {
        if (out.anchor[size_t(s)] >= 0)
            continue;
        const auto it = freeByStem.find(blocks.sideStem(s));
        if (it == freeByStem.end())
            continue;
        // A cursor per stem: the k-th free side block takes the k-th free base block. With base 2
        // and 5 free and side 1, 4 and 6 sharing their stem, 1 pairs with 2, 4 with 5, and 6 stays
        // unpaired.
        size_t& k = used[it->first];
        if (k < it->second.size())
            pair(it->second[k++], s);
    }
    // Comes last so that a stem match takes precedence over mere position.
    if (pairInPlace)
        for (const Gap& g : unmatched) {
            std::vector<qsizetype> fb, fs;
            for (qsizetype b = g.b0; b < g.b1; ++b)
                if (!taken[size_t(b)])
                    fb.push_back(b);
            for (qsizetype s = g.s0; s < g.s1; ++s)
                if (out.anchor[size_t(s)] < 0)
                    fs.push_back(s);
            // Pairs in order until the shorter list ends: three free base blocks against two side
            // blocks give two pairs.
            for (size_t k = 0; k < std::min(fb.size(), fs.size()); ++k) {
                pair(fb[k], fs[k]);
                out.inPlace[size_t(fs[k])] = 1;
            }
        }
    return out;
}

// Seeded documents of up to a few thousand blocks (long enough to be split by hash), with texts
// that stand once and texts that repeat, edited by deletions, insertions, changes and moves.
TEST(BaseAlignment, PairsAsThePlainReadingDoes)
{
    QRandomGenerator rng(4901);
    // Starts far above the repeated values 0 to 24, so a counter value is never mistaken for one
    // of them.
    size_t fresh = 1'000'000;
    for (int round = 0; round < 60; ++round) {
        // The first 20 rounds stay below 40 blocks and can be empty, which exercises the edge
        // cases; the others reach up to 3999.
        const int n = round < 20 ? int(rng.bounded(40)) : int(rng.bounded(4000));
        // The number serves as both text and hash. About three in ten come from the 25 repeating
        // values, the rest are new.
        auto text = [&] { return rng.bounded(10) < 3 ? size_t(rng.bounded(25)) : fresh++; };
        std::vector<size_t> base;
        for (int i = 0; i < n; ++i)
            base.push_back(text());
        std::vector<size_t> side = base;
        // Between 1 and n / 20 edits, so 3000 blocks get at most 150; short documents get one or
        // two.
        for (int e = 0, edits = 1 + int(rng.bounded(std::max(2, n / 20))); e < edits; ++e) {
            // bounded() needs a positive limit, so an empty side uses index 0, which is still
            // valid for the insertion.
            const size_t at = side.empty() ? 0 : size_t(rng.bounded(int(side.size())));
            switch (rng.bounded(4)) {
            case 0:
                if (!side.empty())
                    side.erase(side.begin() + qsizetype(at));
                break;
            case 1: side.insert(side.begin() + qsizetype(at), text()); break;
            case 2:
                if (!side.empty())
                    side[at] = text();
                break;
            default:
                if (side.size() > 1)
                    std::swap(side[at], side[size_t(rng.bounded(int(side.size())))]);
                break;
            }
        }
        // A stem is shared by many texts, so blocks that changed text still pair by it.
        const BaseAlignment::Blocks blocks{base, side, [](qsizetype, qsizetype) { return true; },
                                           [&](qsizetype b) { return QString::number(base[size_t(b)] % 7); },
                                           [&](qsizetype s) { return QString::number(side[size_t(s)] % 7); }};
        for (const bool inPlace : {false, true}) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", " << n << " blocks, in place " << inPlace);
            const BaseAlignment::Alignment got = BaseAlignment::align(blocks, inPlace);
            const BaseAlignment::Alignment want = plainAlign(blocks, inPlace);
            EXPECT_EQ(got.anchor, want.anchor);
            EXPECT_EQ(got.inPlace, want.inPlace);
            // Stops at the first mismatch, so the trace names one round instead of repeating the
            // failure for the rest.
            if (HasFailure())
                return;
        }
    }
}

} // namespace
