#include "sync/BlockMerge.h"

#include "ledger/Blockify.h"
#include "sync/BlockMergeSteps.h"
#include "sync/MergeText.h"
#include "util/Text.h"
#include "vault/TodoParser.h"

#include <QHash>
#include <algorithm>
#include <unordered_map>

namespace corvantis::BlockMerge {

namespace {

Block withFirstLine(const Block& block, const QString& first)
{
    Block copy = block;
    copy.lines.front() = first;
    return copy;
}

qsizetype blankTail(const QStringList& trailing)
{
    qsizetype n = 0;
    while (n < trailing.size() && Blockify::isBlankLine(trailing[trailing.size() - 1 - n]))
        ++n;
    return n;
}

using detail::rawEqual;

class Settler {
public:
    Settler(const Parsed& base, const Parsed& local, const Parsed& server, bool completion,
            const detail::Texts* texts, Parsed* takeLocal = nullptr, Parsed* takeServer = nullptr)
        : m_base(base), m_local(local), m_server(server), m_completion(completion),
          m_keys(base, local, server), m_takeLocal(takeLocal), m_takeServer(takeServer)
    {
        if (!texts) {
            m_own = {detail::textHashes(base), detail::textHashes(local), detail::textHashes(server)};
            texts = &m_own;
        }
        m_tb = &texts->base;
        m_tl = &texts->local;
        m_ts = &texts->server;
    }

    detail::Settled run(const Placer& placer)
    {
        const auto& L = m_local.blocks;
        const auto& S = m_server.blocks;
        const detail::KeyIds& k = m_keys;
        detail::Settled out;
        // Local order rules: survivors of local keys are settled straight into their places.
        // Room for the blocks only the server has too, counted first: room for every server
        // block would double the largest allocation of the merge.
        size_t serverOnly = 0;
        for (size_t j = 0; j < S.size(); ++j)
            serverOnly += k.localAt[size_t(k.server[j])] < 0 ? 1 : 0;
        // Taking from the local cut, the order is written into the cut's own storage: a local
        // block lands at or before its own place, after every block before it has been read.
        // A fresh vector of every block was the largest allocation of the merge. What is read
        // of the local cut later is kept aside: each block's trailing lines (fitGaps) and the
        // blocks that did not survive, in order.
        std::vector<Block> fresh;
        std::vector<Block>& order = m_takeLocal ? m_takeLocal->blocks : fresh;
        if (m_takeLocal) {
            out.localTrailing.reserve(L.size());
            for (const Block& b : L)
                out.localTrailing.push_back(b.trailing);
        } else {
            order.reserve(L.size() + serverOnly);
        }
        std::vector<int> orderIds;
        orderIds.reserve(L.size() + serverOnly);
        std::vector<qsizetype> placedAt(L.size(), -1); // local index to its place in `order`
        size_t placed = 0;
        const size_t localCount = L.size();
        for (size_t i = 0; i < localCount; ++i) {
            const int id = k.local[i];
            std::optional<Block> kept = settle(k.baseAt[size_t(id)], qsizetype(i), k.serverAt[size_t(id)]);
            if (!kept) {
                if (m_takeLocal)
                    out.droppedLocal.push_back(std::move(order[i]));
                continue;
            }
            placedAt[i] = qsizetype(placed);
            if (m_takeLocal)
                order[placed] = std::move(*kept);
            else
                order.push_back(std::move(*kept));
            ++placed;
            orderIds.push_back(id);
        }
        if (m_takeLocal)
            order.resize(placed);

        // Each server-only survivor follows its nearest surviving server predecessor, and runs
        // of them keep the server's order. They are few: kept by where they go, not by index.
        using Run = std::vector<std::pair<Block, int>>;
        std::unordered_map<qsizetype, Run> after; // place in `order` to the run after it
        Run orphans; // the run that starts without an anchor
        qsizetype orphanAt = -1; // the orphans go before order[orphanAt]; -1: at the end
        Run* run = nullptr;
        for (size_t j = 0; j < S.size(); ++j) {
            const int id = k.server[j];
            const qsizetype l = k.localAt[size_t(id)];
            if (l >= 0 && placedAt[size_t(l)] >= 0) {
                run = nullptr;
                m_anchor = placedAt[size_t(l)];
                continue;
            }
            if (l >= 0)
                continue; // a local key that did not survive: the anchor stays
            std::optional<Block> kept = settle(k.baseAt[size_t(id)], -1, qsizetype(j));
            if (!kept)
                continue;
            if (!run) {
                if (m_anchor >= 0) {
                    run = &after[m_anchor];
                } else {
                    const std::optional<qsizetype> at = placer ? placer(*kept, order) : std::nullopt;
                    if (at && *at >= 0 && *at < qsizetype(order.size()))
                        orphanAt = *at;
                    run = &orphans;
                }
            }
            run->emplace_back(std::move(*kept), id);
        }

        // The runs go in where they belong within `order` itself.
        detail::insertRuns(
            order.size(), after, orphans, orphanAt,
            [&](size_t total) {
                order.resize(total);
                orderIds.resize(total);
            },
            [&](size_t to, size_t from) {
                order[to] = std::move(order[from]);
                orderIds[to] = orderIds[from];
            },
            [&](size_t to, std::pair<Block, int>& item) {
                order[to] = std::move(item.first);
                orderIds[to] = item.second;
            });
        out.blocks = std::move(order);
        out.ids = std::move(orderIds);
        out.overridden = m_overridden;
        out.overrides = std::move(m_overrides);
        out.keys = std::move(m_keys);
        return out;
    }

private:
    std::optional<Block> settle(qsizetype b, qsizetype l, qsizetype s)
    {
        const Block* B = b >= 0 ? &m_base.blocks[size_t(b)] : nullptr;
        const Block* L = l >= 0 ? &m_local.blocks[size_t(l)] : nullptr;
        const Block* S = s >= 0 ? &m_server.blocks[size_t(s)] : nullptr;
        if (B && L && S) {
            if (m_completion && L->epoch != S->epoch)
                return contested(*L, *S, B);
            const bool localSame = (*m_tl)[size_t(l)] == (*m_tb)[size_t(b)] && detail::sameText(*L, *B);
            const bool serverSame = (*m_ts)[size_t(s)] == (*m_tb)[size_t(b)] && detail::sameText(*S, *B);
            if (localSame && serverSame) {
                // Only blank lines or trailing blanks changed: never contested, the server's
                // whitespace wins when both sides made such a change.
                if (!rawEqual(*S, *B))
                    return takeServer(s);
                if (!rawEqual(*L, *B))
                    return takeLocal(l);
                return takeServer(s);
            }
            if (localSame)
                return takeServer(s);
            if (serverSame)
                return takeLocal(l);
            return contested(*L, *S, B);
        }
        if (B && L)
            return (*m_tl)[size_t(l)] == (*m_tb)[size_t(b)] && detail::sameText(*L, *B) ? std::nullopt
                                                                                : std::optional<Block>(takeLocal(l));
        if (B && S)
            return (*m_ts)[size_t(s)] == (*m_tb)[size_t(b)] && detail::sameText(*S, *B) ? std::nullopt
                                                                                : std::optional<Block>(takeServer(s));
        if (B)
            return std::nullopt;
        if (L && S)
            return contested(*L, *S, nullptr);
        return L ? takeLocal(l) : takeServer(s);
    }

    Block contested(const Block& L, const Block& S, const Block* B)
    {
        Contest c = contest(L, S, m_completion);
        const Block& loser = c.serverWon ? L : S;
        // A loss is an edit of the losing side that the kept version does not carry. Under the
        // completion rule the tick and its stamps are the rule's business, not an edit.
        auto content = [this](const Block& x) { return m_completion ? detail::completionFree(x) : x.text(); };
        const QString lost = content(loser);
        if (lost != content(c.winner) && (!B || lost != content(*B))) {
            const auto side = c.serverWon ? MergeOverride::Side::local : MergeOverride::Side::server;
            m_overrides.push_back({c.byCompletion ? MergeOverride::Kind::completion
                                                  : MergeOverride::Kind::editConflict,
                                   side, detail::headOf(loser)});
            if (side == MergeOverride::Side::local)
                ++m_overridden;
        }
        return std::move(c.winner);
    }

    // A side block as it goes into the merge: moved out of its cut when the cut may give it
    // up (a copy touches every line list's shared header, and at tens of thousands of blocks
    // those touches were a growing share of the merge). The trailing lines stay behind as a
    // copy: fitting the gaps still reads them.
    Block take(const Block& block, Parsed* from, qsizetype at)
    {
        if (!from)
            return block;
        Block& source = from->blocks[size_t(at)];
        Block out;
        out.key = std::move(source.key);
        out.lines = std::move(source.lines);
        out.trailing = source.trailing;
        out.context = std::move(source.context);
        out.epoch = source.epoch;
        return out;
    }
    Block takeLocal(qsizetype l) { return take(m_local.blocks[size_t(l)], m_takeLocal, l); }
    Block takeServer(qsizetype s) { return take(m_server.blocks[size_t(s)], m_takeServer, s); }

    const Parsed& m_base;
    const Parsed& m_local;
    const Parsed& m_server;
    const bool m_completion;
    detail::KeyIds m_keys;
    Parsed* m_takeLocal = nullptr;
    Parsed* m_takeServer = nullptr;
    qsizetype m_anchor = -1; // the place in the local order the server walk last passed
    detail::Texts m_own;
    const std::vector<size_t>* m_tb = nullptr;
    const std::vector<size_t>* m_tl = nullptr;
    const std::vector<size_t>* m_ts = nullptr;
    int m_overridden = 0;
    std::vector<MergeOverride> m_overrides;
};

QStringList trimmedLines(const QStringList& lines)
{
    QStringList out;
    out.reserve(lines.size());
    for (const QString& l : lines)
        out.append(trimTrailing(l));
    return out;
}

} // namespace

QString Block::text() const
{
    // The ledger's normalised text (BlockText::text of the raw form), built without joining
    // first: every line without its trailing spaces, tabs and CR, empty ones dropped.
    qsizetype size = 0;
    for (const QString& l : lines)
        size += l.size() + 1;
    for (const QString& l : trailing)
        size += l.size() + 1;
    QString out;
    out.reserve(size);
    for (const QStringList* part : {&lines, &trailing})
        for (const QString& l : *part) {
            qsizetype e = l.size();
            while (e > 0 && (l[e - 1] == u' ' || l[e - 1] == u'\t' || l[e - 1] == u'\r'))
                --e;
            if (e == 0)
                continue;
            if (!out.isEmpty())
                out.append(u'\n');
            out.append(QStringView(l).left(e));
        }
    return out;
}

int Block::state() const
{
    if (lines.isEmpty())
        return 0;
    const QStringView t = Text::trimmedView(Blockify::logical(lines.front()));
    if (t.startsWith(TodoParser::donePrefix))
        return 2;
    if (t.startsWith(TodoParser::openPrefix))
        return 1;
    return 0;
}

QString Block::raw() const
{
    return (lines + trailing).join(u'\n');
}

int Result::setAside(MergeOverride::Side side) const
{
    return int(std::count_if(overrides.begin(), overrides.end(),
                             [side](const MergeOverride& o) { return o.lost == side; }));
}

QString trimTrailing(QStringView line)
{
    qsizetype e = line.size();
    while (e > 0 && (line[e - 1] == u' ' || line[e - 1] == u'\t' || line[e - 1] == u'\r'))
        --e;
    return line.left(e).toString();
}

std::optional<QString> stamp(const Block& block)
{
    if (block.lines.isEmpty())
        return std::nullopt;
    const QStringView first = Blockify::logical(block.lines.front());
    for (QStringView piece : first.split(u'|', Qt::SkipEmptyParts)) {
        const QStringView t = Text::trimmedView(piece);
        if (Text::lower(t.left(5)) == u"done:")
            return Text::trimmed(t.mid(5));
    }
    return std::nullopt;
}

QString unstamped(const Block& block)
{
    if (block.lines.isEmpty())
        return block.text();
    QString first = TodoParser::setToken(Blockify::logical(block.lines.front()), u"done", std::nullopt);
    first = TodoParser::setToken(first, u"finished", std::nullopt);
    return withFirstLine(block, first).text();
}

Contest contest(const Block& a, const Block& b, bool completion)
{
    if (a.text() == b.text()) {
        Block kept = a;
        kept.epoch = std::max(a.epoch, b.epoch);
        return {std::move(kept), 0, false, false};
    }
    if (!completion)
        return {b, 1, true, false};
    if (a.epoch != b.epoch)
        return a.epoch > b.epoch ? Contest{a, 0, false, true} : Contest{b, 0, true, true};
    if (a.state() != b.state())
        return a.state() > b.state() ? Contest{a, 0, false, true} : Contest{b, 0, true, true};
    if (unstamped(a) != unstamped(b))
        return {b, 1, true, false};
    // Only the completion stamps differ: the earlier completion wins.
    const auto sa = stamp(a);
    const auto sb = stamp(b);
    bool localWins = false;
    if (!sa)
        localWins = false;
    else if (!sb)
        localWins = true;
    else if (*sa == *sb)
        localWins = false;
    else
        localWins = *sa < *sb;
    return localWins ? Contest{a, 0, false, true} : Contest{b, 0, true, true};
}

std::pair<QStringList, int> mergePreamble(const QStringList& base, const QStringList& local,
                                          const QStringList& server)
{
    const QStringList b = trimmedLines(base);
    const QStringList l = trimmedLines(local);
    const QStringList s = trimmedLines(server);
    if (l == b)
        return {server, 0};
    if (s == b)
        return {local, 0};
    return {server, l != s ? 1 : 0};
}

Result threeWay(const Parsed& base, const Parsed& local, const Parsed& server, bool completion,
                const Placer& placeOrphan)
{
    detail::Settled settled = detail::settleAndOrder(base, local, server, completion, placeOrphan);
    detail::fitGaps(settled, local, server);
    Result r;
    r.overridden = settled.overridden;
    r.overrides = std::move(settled.overrides);
    const QStringList preamble = detail::preambleInto(r, base, local, server);
    r.text = detail::render(preamble, settled.blocks);
    r.blocks = std::move(settled.blocks);
    return r;
}

namespace detail {

Settled settleAndOrder(const Parsed& base, const Parsed& local, const Parsed& server,
                       bool completion, const Placer& placeOrphan, const Texts* texts)
{
    return Settler(base, local, server, completion, texts).run(placeOrphan);
}

Settled settleAndOrderTaking(const Parsed& base, Parsed& local, Parsed& server, bool completion,
                             const Placer& placeOrphan, const Texts* texts)
{
    return Settler(base, local, server, completion, texts, &local, &server).run(placeOrphan);
}

namespace {

// The lines of a block's comparison text, one at a time: trailing spaces, tabs and CR off,
// empty lines skipped.
class TextLines {
public:
    explicit TextLines(const Block& b) : m_b(b) {}
    bool next(QStringView& line)
    {
        for (;;) {
            const QStringList& part = m_part == 0 ? m_b.lines : m_b.trailing;
            if (m_i == part.size()) {
                if (m_part == 1)
                    return false;
                m_part = 1;
                m_i = 0;
                continue;
            }
            const QString& l = part[m_i++];
            qsizetype e = l.size();
            while (e > 0 && (l[e - 1] == u' ' || l[e - 1] == u'\t' || l[e - 1] == u'\r'))
                --e;
            if (e > 0) {
                line = QStringView(l).left(e);
                return true;
            }
        }
    }

private:
    const Block& m_b;
    int m_part = 0;
    qsizetype m_i = 0;
};

} // namespace

size_t textHash(const Block& block)
{
    size_t h = 0;
    TextLines it(block);
    for (QStringView line; it.next(line);)
        h = qHashMulti(0, h, line);
    return h;
}

bool sameText(const Block& a, const Block& b)
{
    return MergeText::sameLines(TextLines(a), TextLines(b));
}

std::vector<size_t> textHashes(const Parsed& p)
{
    std::vector<size_t> out;
    out.reserve(p.blocks.size());
    for (const Block& b : p.blocks)
        out.push_back(textHash(b));
    return out;
}

bool rawEqual(const Block& a, const Block& b)
{
    const qsizetype n = a.lines.size() + a.trailing.size();
    if (n != b.lines.size() + b.trailing.size())
        return false;
    auto at = [](const Block& x, qsizetype i) -> const QString& {
        return i < x.lines.size() ? x.lines[i] : x.trailing[i - x.lines.size()];
    };
    // Render verification compares the merged blocks with the merged text cut again, and both
    // hold the text's own characters: the same characters need not be read to be equal.
    for (qsizetype i = 0; i < n; ++i) {
        const QString& x = at(a, i);
        const QString& y = at(b, i);
        if (x.size() != y.size() || (x.constData() != y.constData() && x != y))
            return false;
    }
    return true;
}


KeyIds::KeyIds(const Parsed& b, const Parsed& l, const Parsed& s)
{
    idOf.reserve(qsizetype(b.blocks.size() + l.blocks.size() / 8 + s.blocks.size() / 8 + 16));
    auto intern = [this](const Parsed& side, std::vector<int>& ids) {
        ids.reserve(side.blocks.size());
        for (const Block& block : side.blocks) {
            auto it = idOf.find(block.key);
            if (it == idOf.end())
                it = idOf.insert(block.key, int(idOf.size()));
            ids.push_back(it.value());
        }
    };
    intern(b, base);
    // A side block aligned with a base block took that block's key, characters and all, and the
    // sides mostly keep the base's order: the base block after the last one met is tried
    // first, so most side keys are matched in order instead of hashed and looked up.
    auto internSide = [&](const Parsed& side, std::vector<int>& ids) {
        ids.reserve(side.blocks.size());
        size_t hint = 0;
        for (const Block& block : side.blocks) {
            if (hint < b.blocks.size()) {
                const QString& guess = b.blocks[hint].key;
                if (guess.constData() == block.key.constData() && guess.size() == block.key.size()) {
                    ids.push_back(base[hint++]);
                    continue;
                }
            }
            auto it = idOf.find(block.key);
            if (it == idOf.end())
                it = idOf.insert(block.key, int(idOf.size()));
            ids.push_back(it.value());
            if (it.value() < int(base.size()) && base[size_t(it.value())] == it.value())
                hint = size_t(it.value()) + 1;
        }
    };
    internSide(l, local);
    internSide(s, server);
    auto place = [n = idOf.size()](const std::vector<int>& ids, std::vector<qsizetype>& at) {
        at.assign(size_t(n), -1);
        for (size_t i = 0; i < ids.size(); ++i)
            at[size_t(ids[i])] = qsizetype(i);
    };
    place(base, baseAt);
    place(local, localAt);
    place(server, serverAt);
}

void fitGaps(Settled& settled, const Parsed& local, const Parsed& server)
{
    const KeyIds& k = settled.keys;
    std::vector<Block>& merged = settled.blocks;
    for (size_t p = 0; p < merged.size(); ++p) {
        const int id = settled.ids[p];
        const int next = p + 1 < merged.size() ? settled.ids[p + 1] : -1;
        const bool inLocal = followedBy(k.local, k.localAt, id, next);
        const bool inServer = followedBy(k.server, k.serverAt, id, next);
        if (inLocal == inServer)
            continue;
        const QStringList& source = !inLocal ? server.blocks[size_t(k.serverAt[size_t(id)])].trailing
            : settled.localTrailing.empty()  ? local.blocks[size_t(k.localAt[size_t(id)])].trailing
                                             : settled.localTrailing[size_t(k.localAt[size_t(id)])];
        QStringList& trailing = merged[p].trailing;
        const qsizetype own = blankTail(trailing);
        const qsizetype theirs = blankTail(source);
        if (own == 0 && theirs == 0)
            continue;
        trailing.remove(trailing.size() - own, own);
        trailing.append(source.mid(source.size() - theirs));
    }
}

QString render(const QStringList& preamble, const std::vector<Block>& blocks, QStringView lineBreak)
{
    const qsizetype breakSize = lineBreak.size();
    qsizetype size = 0;
    for (const QString& l : preamble)
        size += l.size() + breakSize;
    for (const Block& b : blocks) {
        for (const QString& l : b.lines)
            size += l.size() + breakSize;
        for (const QString& l : b.trailing)
            size += l.size() + breakSize;
    }
    QString out;
    out.reserve(size);
    bool first = true;
    auto add = [&](const QStringList& lines) {
        for (const QString& l : lines) {
            if (!first)
                out.append(lineBreak);
            first = false;
            out.append(l);
        }
    };
    add(preamble);
    for (const Block& b : blocks) {
        add(b.lines);
        add(b.trailing);
    }
    return out;
}

QStringList preambleInto(Result& r, const Parsed& base, const Parsed& local, const Parsed& server)
{
    auto [preamble, count] = mergePreamble(base.preamble, local.preamble, server.preamble);
    if (count > 0) {
        r.overridden += count;
        r.overrides.push_back({MergeOverride::Kind::preamble, MergeOverride::Side::local,
                               local.preamble.isEmpty() ? QString()
                                                        : Text::trimmed(Blockify::logical(local.preamble.front()))});
    }
    return preamble;
}

QString completionFree(const Block& block)
{
    if (block.lines.isEmpty())
        return block.text();
    QString first = TodoParser::setToken(Blockify::logical(block.lines.front()), u"done", std::nullopt);
    first = TodoParser::setToken(first, u"finished", std::nullopt);
    if (first.startsWith(TodoParser::donePrefix))
        first.replace(0, TodoParser::donePrefix.size(), TodoParser::openPrefix.toString());
    return withFirstLine(block, first).text();
}

QString headOf(const Block& block)
{
    if (block.lines.isEmpty())
        return {};
    return Text::trimmed(Blockify::logical(block.lines.front()));
}

} // namespace detail

} // namespace corvantis::BlockMerge
