#include "sync/DoneLogMerge.h"

#include "ledger/Blockify.h"
#include "sync/BaseAlignment.h"
#include "sync/BlockMergeSteps.h"
#include "sync/DocLines.h"
#include "sync/DoneMerge.h"
#include "sync/MergeText.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace corvantis::DoneLogMerge {

namespace {

namespace lean {

// A block of one version: its head line, the lines after it that trail it, and its day.
struct LogBlock {
    quint32 head = 0;
    quint32 end = 0; // past its last trailing line
    qint32 day = -1; // which day heading of the log it is under (a heading's own); -1 above the first day
    BlockKind kind = BlockKind::text;
};

// One version of the log as the merge cuts it: lines cut at "\n", without the final line break
// and without the CR of a CR LF break, held as where they start and end; blocks as ranges of
// lines. The text is read once: each line is cut, sorted as a head or not and hashed into its
// block's comparison hash while it is in the cache; a log is read again only to compare blocks
// and to copy the merged ones.
class Log {
public:
    explicit Log(const QString& text) : m_text(text)
    {
        finalBreak = text.endsWith(u'\n');
        const qsizetype end = finalBreak ? text.size() - 1 : text.size();
        m_size = end;
        // Room for lines and blocks shorter than a log's usually are, so the lists are seldom
        // grown and copied: room never reached is never touched.
        m_starts.reserve(size_t(end / 24 + 16));
        m_ends.reserve(size_t(end / 24 + 16));
        blocks.reserve(size_t(end / 40 + 16));
        hashes.reserve(size_t(end / 40 + 16));
        const QChar* data = text.constData();
        qint32 day = -1;
        size_t hash = 0;
        qsizetype start = 0;
        for (;;) {
            qsizetype nl = QStringView(data + start, end - start).indexOf(u'\n');
            nl = nl < 0 ? end : start + nl;
            qsizetype stop = nl;
            if (stop > start && data[stop - 1] == u'\r')
                --stop;
            const quint32 i = quint32(m_starts.size());
            m_starts.push_back(quint32(start));
            m_ends.push_back(quint32(stop));
            const QStringView l(data + start, stop - start);
            const BlockKind kind = MergeText::doneKind(l);
            if (kind != BlockKind::text) {
                if (!blocks.empty()) {
                    blocks.back().end = i;
                    hashes.push_back(hash);
                }
                hash = 0;
                if (kind == BlockKind::doneDay) {
                    day = qint32(m_days.size());
                    m_days.push_back(MergeText::trimmedLine(l));
                }
                blocks.push_back({i, 0, day, kind});
            }
            if (!blocks.empty()) {
                // BlockMerge::detail::textHash, line by line: trailing blanks off, empty lines skipped.
                qsizetype e = l.size();
                while (e > 0 && (l[e - 1] == u' ' || l[e - 1] == u'\t' || l[e - 1] == u'\r'))
                    --e;
                if (e > 0)
                    hash = qHashMulti(0, hash, l.left(e));
            }
            if (nl >= end)
                break;
            start = nl + 1;
        }
        const quint32 n = lineCount();
        if (!blocks.empty()) {
            blocks.back().end = n;
            hashes.push_back(hash);
        }
        preambleEnd = blocks.empty() ? n : blocks.front().head;
    }

    quint32 lineCount() const { return quint32(m_starts.size()); }
    QStringView line(quint32 i) const
    {
        return QStringView(m_text.constData() + m_starts[i], qsizetype(m_ends[i] - m_starts[i]));
    }
    // A line's length, read from the offsets alone.
    qsizetype lineSize(quint32 i) const { return qsizetype(m_ends[i] - m_starts[i]); }
    // Lines `from` up to `to` as the text holds them, breaks included (but not the last line's).
    QStringView span(quint32 from, quint32 to) const
    {
        return QStringView(m_text.constData() + m_starts[from], qsizetype(m_ends[to - 1] - m_starts[from]));
    }
    // Whether the lines from `from` up to `to` are broken by "\n" (`breakSize` 1) or "\r\n"
    // (2) only, so the span reads as those lines joined with that break.
    bool brokenBy(quint32 from, quint32 to, quint32 breakSize) const
    {
        for (quint32 i = from; i + 1 < to; ++i)
            if (m_starts[i + 1] != m_ends[i] + breakSize)
                return false;
        return true;
    }
    // How many of the text's line breaks are "\n" alone, and how many "\r\n"
    // (DocLines::writesCrLf), read from the offsets.
    std::pair<qsizetype, qsizetype> breaks() const
    {
        qsizetype lf = 0, crlf = 0;
        const quint32 n = lineCount();
        for (quint32 i = 0; i < n; ++i) {
            if (i + 1 == n && !finalBreak)
                break;
            const qsizetype at = i + 1 < n ? qsizetype(m_starts[i + 1]) - 1 : m_size;
            ++(at - qsizetype(m_ends[i]) == 1 ? crlf : lf);
        }
        return {lf, crlf};
    }
    QStringView head(size_t k) const { return line(blocks[k].head); }
    quint32 trailingCount(size_t k) const { return blocks[k].end - blocks[k].head - 1; }
    QStringView trailing(size_t k, quint32 t) const { return line(blocks[k].head + 1 + t); }
    // The day heading above the block, trimmed; empty above the first day.
    QStringView context(size_t k) const
    {
        const qint32 d = blocks[k].day;
        return d < 0 ? QStringView() : m_days[size_t(d)];
    }
    bool isDay(size_t k) const { return blocks[k].kind == BlockKind::doneDay; }

    QString stem(size_t k) const
    {
        QString s;
        appendStem(s, k);
        return s;
    }
    void appendStem(QString& s, size_t k) const
    {
        DoneMerge::detail::appendStem(s, MergeText::trimmedLine(head(k)), blocks[k].kind, context(k));
    }
    // A new entry is the same as a new entry of the other side only when the whole line agrees.
    QString newStem(size_t k) const
    {
        const QStringView h = MergeText::trimmedLine(head(k));
        if (h.startsWith(u"- [x] "))
            return context(k).toString() + QStringLiteral("|entryline:") + h.toString();
        return stem(k);
    }

    // The lines of a block's comparison text, one at a time, as BlockMerge's blocks compare:
    // trailing spaces, tabs and CRs off, empty lines skipped.
    class TextLines {
    public:
        TextLines(const Log& log, size_t k) : m_log(log), m_i(log.blocks[k].head), m_end(log.blocks[k].end) {}
        bool next(QStringView& out)
        {
            while (m_i < m_end) {
                const QStringView l = m_log.line(m_i++);
                qsizetype e = l.size();
                while (e > 0 && (l[e - 1] == u' ' || l[e - 1] == u'\t' || l[e - 1] == u'\r'))
                    --e;
                if (e > 0) {
                    out = l.left(e);
                    return true;
                }
            }
            return false;
        }

    private:
        const Log& m_log;
        quint32 m_i;
        quint32 m_end;
    };
    static bool sameText(const Log& a, size_t x, const Log& b, size_t y)
    {
        return sameSpan(a, x, b, y) || MergeText::sameLines(TextLines(a, x), TextLines(b, y));
    }
    // The same characters, breaks included: then the lines are the same too.
    static bool sameSpan(const Log& a, size_t x, const Log& b, size_t y)
    {
        const QStringView sa = a.span(a.blocks[x].head, a.blocks[x].end);
        const QStringView sb = b.span(b.blocks[y].head, b.blocks[y].end);
        return sa.size() == sb.size() && std::memcmp(sa.data(), sb.data(), size_t(sa.size()) * sizeof(QChar)) == 0;
    }
    static bool rawEqual(const Log& a, size_t x, const Log& b, size_t y)
    {
        if (sameSpan(a, x, b, y))
            return true;
        const quint32 n = a.blocks[x].end - a.blocks[x].head;
        if (n != b.blocks[y].end - b.blocks[y].head)
            return false;
        for (quint32 i = 0; i < n; ++i)
            if (a.line(a.blocks[x].head + i) != b.line(b.blocks[y].head + i))
                return false;
        return true;
    }
    // How many of the block's trailing lines at its end are blank.
    quint32 blankTail(size_t k) const
    {
        const quint32 n = trailingCount(k);
        quint32 b = 0;
        while (b < n && Blockify::isBlankLine(trailing(k, n - 1 - b)))
            ++b;
        return b;
    }
    // The block as the merge over whole blocks holds it, for the rules that read one.
    BlockMerge::Block block(size_t k) const
    {
        BlockMerge::Block b;
        b.lines = QStringList{head(k).toString()};
        for (quint32 t = 0; t < trailingCount(k); ++t)
            b.trailing.append(trailing(k, t).toString());
        b.context = context(k).toString();
        return b;
    }
    QStringList preamble() const
    {
        QStringList out;
        out.reserve(preambleEnd);
        for (quint32 i = 0; i < preambleEnd; ++i) {
            const QStringView l = line(i);
            out.append(QString::fromRawData(l.data(), l.size()));
        }
        return out;
    }

    bool finalBreak = false;
    quint32 preambleEnd = 0;
    std::vector<LogBlock> blocks;
    std::vector<size_t> hashes; // each block's comparison text hashed (BlockMerge::detail::textHash)

private:
    const QString& m_text;
    qsizetype m_size = 0; // without the final line break
    std::vector<quint32> m_starts;
    std::vector<quint32> m_ends; // without the CR of a CR LF break
    std::vector<QStringView> m_days; // the day headings, trimmed, in order
};

enum Side : quint8 { fromBase, fromLocal, fromServer };

// One block of the merged log: which version's block it is, its key as a number, and, where the
// gap after it was fitted, how many of its own trailing lines stay and whose blank lines follow.
struct Pick {
    qint32 index = -1;
    qint32 id = -1;
    Side side = fromLocal;
    Side tailSide = fromLocal;
    qint32 keep = -1; // -1: every trailing line
    qint32 tailIndex = -1;
    quint32 tailCount = 0;
};

// Base keys are their stem and how many earlier base blocks share it. Every base block's stem
// is made once in one scratch string and counted in a table of block indices.
std::vector<qint32> occurrencesOfStems(const Log& b, std::vector<qint32>& stemSizes)
{
    const size_t n = b.blocks.size();
    std::vector<qint32> occ(n, 0);
    stemSizes.assign(n, 0);
    size_t tableSize = 16;
    while (tableSize < 2 * n)
        tableSize *= 2;
    struct Slot {
        qint32 first = -1;
        qint32 count = 0;
    };
    std::vector<Slot> table(tableSize);
    std::vector<size_t> hashes(n);
    QString stem, other;
    for (size_t k = 0; k < n; ++k) {
        stem.truncate(0);
        b.appendStem(stem, k);
        stemSizes[k] = qint32(stem.size());
        const size_t h = qHash(QStringView(stem));
        hashes[k] = h;
        for (size_t s = h & (tableSize - 1);; s = (s + 1) & (tableSize - 1)) {
            Slot& slot = table[s];
            if (slot.first < 0) {
                slot = {qint32(k), 1};
                break;
            }
            if (hashes[size_t(slot.first)] != h)
                continue;
            other.truncate(0);
            b.appendStem(other, size_t(slot.first));
            if (other == stem) {
                occ[k] = slot.count++;
                break;
            }
        }
    }
    return occ;
}

// The same counts, read without making the stems. An entry's or marker's stem starts with its
// day, and where no day heading holds a "|" the day ends at the stem's first "|": two such
// stems are the same only for blocks of the same day, of the same kind, with the same title or
// marker line. The blocks of one day stand together under its heading, so they are counted
// there, among a handful; only a heading that stands twice sends its blocks to a table.
std::vector<qint32> occurrences(const Log& b, std::vector<qint32>& stemSizes)
{
    const size_t n = b.blocks.size();
    std::vector<qint32> occ(n, 0);
    stemSizes.assign(n, 0);
    // The days: each heading counted among the headings like it, and the first of them named.
    QHash<QStringView, std::pair<qint32, qint32>> days; // heading -> first day block, days so far
    days.reserve(qsizetype(n / 4 + 1));
    std::vector<char> sharedDay; // by day block: its heading stands more than once
    sharedDay.assign(n, 0);
    for (size_t k = 0; k < n; ++k) {
        if (!b.isDay(k))
            continue;
        const QStringView heading = b.context(k);
        if (heading.contains(u'|'))
            return occurrencesOfStems(b, stemSizes);
        stemSizes[k] = qint32(4 + heading.size());
        auto it = days.find(heading);
        if (it == days.end()) {
            days.insert(heading, {qint32(k), 1});
            continue;
        }
        occ[k] = it->second++;
        sharedDay[size_t(it->first)] = 1;
        sharedDay[k] = 1;
    }
    // What sets an entry or marker apart within its day.
    auto restOf = [&b](size_t k) {
        const QStringView head = MergeText::trimmedLine(b.head(k));
        return b.blocks[k].kind == BlockKind::doneEntry ? MergeText::titleView(head) : head;
    };
    QHash<QString, qint32> acrossDays; // stems of the blocks under a heading that stands twice
    QString stem;
    std::vector<std::pair<size_t, QStringView>> seen; // the blocks of one day so far
    for (size_t from = 0; from < n;) {
        size_t to = from + 1;
        while (to < n && !b.isDay(to))
            ++to;
        const size_t first = b.isDay(from) ? from + 1 : from; // loose blocks have no heading
        const QStringView day = b.isDay(from) ? b.context(from) : QStringView();
        const bool shared = b.isDay(from) && sharedDay[from];
        seen.clear();
        for (size_t k = first; k < to; ++k) {
            const QStringView rest = restOf(k);
            const BlockKind kind = b.blocks[k].kind;
            stemSizes[k] = qint32(day.size() + (kind == BlockKind::doneEntry ? 7 : 8) + rest.size());
            if (shared) {
                stem.truncate(0);
                b.appendStem(stem, k);
                occ[k] = acrossDays[stem]++;
                continue;
            }
            qint32 count = 0;
            if (seen.size() < 64) {
                for (const auto& [j, r] : seen)
                    count += b.blocks[j].kind == kind && r == rest ? 1 : 0;
            } else {
                // A day of many blocks: counted by stem instead of against each one before.
                if (seen.size() == 64) {
                    for (const auto& [j, r] : seen) {
                        stem.truncate(0);
                        b.appendStem(stem, j);
                        ++acrossDays[stem];
                    }
                }
                stem.truncate(0);
                b.appendStem(stem, k);
                count = acrossDays[stem]++;
            }
            occ[k] = count;
            seen.emplace_back(k, rest);
        }
        from = to;
    }
    return occ;
}

qsizetype digits(qint32 n)
{
    qsizetype d = 1;
    while (n >= 10) {
        n /= 10;
        ++d;
    }
    return d;
}

} // namespace lean

} // namespace

std::optional<BlockMerge::Result> threeWay(const QString& base, const QString& local, const QString& server,
                                           Keys keys)
{
    using namespace lean;
    constexpr qsizetype most = qsizetype(std::numeric_limits<quint32>::max()) - 2;
    if (base.size() > most || local.size() > most || server.size() > most)
        return std::nullopt;
    // The version read last is read first, while the caller may still hold it in the cache.
    Log S(server), L(local), B(base);
    const Log* logs[3] = {&B, &L, &S};
    // The local breaks, or where it has none the server's, then the base's (DocLines::writesCrLf).
    const bool crlf = [&] {
        for (const Log* log : {&L, &S, &B})
            if (const auto [lf, crlf] = log->breaks(); lf + crlf > 0)
                return crlf > lf;
        return false;
    }();
    const bool finalBreak = DocLines::mergeFinalBreak(B.finalBreak, L.finalBreak, S.finalBreak);
    const qint32 nBase = qint32(B.blocks.size());

    // Keys as numbers: a base block's is its index, a side block continuing one takes it, and a
    // new block's key ("new:", its new stem, its occurrence among the side's new blocks) is
    // numbered after the base's, the same number on both sides when the key is the same.
    QHash<QString, qint32> newIds;
    std::vector<QString> newKeys;
    auto keysOf = [&](const Log& side) {
        const BaseAlignment::Alignment a = BaseAlignment::align(
            BaseAlignment::Blocks{B.hashes, side.hashes,
                                  [&](qsizetype b, qsizetype s) { return Log::sameText(B, size_t(b), side, size_t(s)); },
                                  [&](qsizetype b) { return B.stem(size_t(b)); },
                                  [&](qsizetype s) { return side.stem(size_t(s)); }},
            false);
        return a.anchor;
    };
    std::vector<qint32> localIds, serverIds;
    {
        const std::vector<qsizetype> la = keysOf(L);
        const std::vector<qsizetype> sa = keysOf(S);
        auto number = [&](const Log& side, const std::vector<qsizetype>& anchor, std::vector<qint32>& ids) {
            ids.resize(side.blocks.size());
            QHash<QString, int> fresh;
            for (size_t s = 0; s < side.blocks.size(); ++s) {
                if (anchor[s] >= 0) {
                    ids[s] = qint32(anchor[s]);
                    continue;
                }
                const QString stem = side.newStem(s);
                int& n = fresh[stem];
                const QString key = QStringLiteral("new:") + stem + QStringLiteral("##") + QString::number(n++);
                auto it = newIds.constFind(key);
                if (it == newIds.cend()) {
                    it = newIds.insert(key, nBase + qint32(newKeys.size()));
                    newKeys.push_back(key);
                }
                ids[s] = it.value();
            }
        };
        number(L, la, localIds);
        number(S, sa, serverIds);
    }
    newIds = {};
    const size_t idCount = size_t(nBase) + newKeys.size();
    std::vector<qint32> localAt(idCount, -1), serverAt(idCount, -1);
    for (size_t i = 0; i < localIds.size(); ++i)
        localAt[size_t(localIds[i])] = qint32(i);
    for (size_t i = 0; i < serverIds.size(); ++i)
        serverAt[size_t(serverIds[i])] = qint32(i);
    auto baseAt = [nBase](qint32 id) { return id < nBase ? id : -1; };

    // Settling each key, as BlockMerge's settler does under the completion rule (no epochs here).
    int overridden = 0;
    std::vector<MergeOverride> overrides;
    auto contested = [&](qint32 l, qint32 s, qint32 b) {
        const BlockMerge::Block lb = L.block(size_t(l));
        const BlockMerge::Block sb = S.block(size_t(s));
        BlockMerge::Contest c = BlockMerge::contest(lb, sb, true);
        const BlockMerge::Block& loser = c.serverWon ? lb : sb;
        const QString lost = BlockMerge::detail::completionFree(loser);
        if (lost != BlockMerge::detail::completionFree(c.winner)
            && (b < 0 || lost != BlockMerge::detail::completionFree(B.block(size_t(b))))) {
            const auto side = c.serverWon ? MergeOverride::Side::local : MergeOverride::Side::server;
            overrides.push_back({c.byCompletion ? MergeOverride::Kind::completion : MergeOverride::Kind::editConflict,
                                 side, BlockMerge::detail::headOf(loser)});
            if (side == MergeOverride::Side::local)
                ++overridden;
        }
        return c.serverWon ? std::pair{fromServer, s} : std::pair{fromLocal, l};
    };
    using Choice = std::optional<std::pair<Side, qint32>>;
    // How each side's block of a base key compares with the base block, read in base order:
    // each base block is read once for both sides.
    enum Kept : quint8 { changed, blanksChanged, untouched };
    std::vector<Kept> localKept(size_t(nBase), changed), serverKept(size_t(nBase), changed);
    {
        auto compare = [&](const Log& side, qint32 k, qint32 b) {
            if (Log::sameSpan(side, size_t(k), B, size_t(b)))
                return untouched;
            if (side.hashes[size_t(k)] != B.hashes[size_t(b)] || !Log::sameText(side, size_t(k), B, size_t(b)))
                return changed;
            return Log::rawEqual(side, size_t(k), B, size_t(b)) ? untouched : blanksChanged;
        };
        for (qint32 b = 0; b < nBase; ++b) {
            if (const qint32 l = localAt[size_t(b)]; l >= 0)
                localKept[size_t(b)] = compare(L, l, b);
            if (const qint32 s = serverAt[size_t(b)]; s >= 0)
                serverKept[size_t(b)] = compare(S, s, b);
        }
    }
    auto same = [&](const Log& side, qint32, qint32 b) {
        return (&side == &L ? localKept : serverKept)[size_t(b)] != changed;
    };
    auto settle = [&](qint32 b, qint32 l, qint32 s) -> Choice {
        if (b >= 0 && l >= 0 && s >= 0) {
            const bool localSame = same(L, l, b);
            const bool serverSame = same(S, s, b);
            if (localSame && serverSame) {
                // Only blank lines or trailing blanks changed: the server's whitespace wins
                // when both sides made such a change.
                if (serverKept[size_t(b)] != untouched)
                    return std::pair{fromServer, s};
                if (localKept[size_t(b)] != untouched)
                    return std::pair{fromLocal, l};
                return std::pair{fromServer, s};
            }
            if (localSame)
                return std::pair{fromServer, s};
            if (serverSame)
                return std::pair{fromLocal, l};
            return contested(l, s, b);
        }
        if (b >= 0 && l >= 0)
            return same(L, l, b) ? Choice() : Choice(std::pair{fromLocal, l});
        if (b >= 0 && s >= 0)
            return same(S, s, b) ? Choice() : Choice(std::pair{fromServer, s});
        if (b >= 0)
            return std::nullopt;
        if (l >= 0 && s >= 0)
            return contested(l, s, -1);
        return l >= 0 ? std::pair{fromLocal, l} : std::pair{fromServer, s};
    };
    auto pickOf = [](std::pair<Side, qint32> c, qint32 id) {
        Pick p;
        p.side = c.first;
        p.index = c.second;
        p.id = id;
        return p;
    };
    auto contextOf = [&](const Pick& p) { return logs[p.side]->context(size_t(p.index)); };

    std::vector<Pick> order;
    std::vector<qint32> droppedLocal; // local blocks that did not survive, in local order
    {
        // Local order rules: survivors of local keys in their local order.
        size_t serverOnly = 0;
        for (size_t j = 0; j < serverIds.size(); ++j)
            serverOnly += localAt[size_t(serverIds[j])] < 0 ? 1 : 0;
        order.reserve(localIds.size() + serverOnly);
        std::vector<qint32> placedAt(localIds.size(), -1);
        for (size_t i = 0; i < localIds.size(); ++i) {
            const qint32 id = localIds[i];
            const Choice kept = settle(baseAt(id), qint32(i), serverAt[size_t(id)]);
            if (!kept) {
                droppedLocal.push_back(qint32(i));
                continue;
            }
            placedAt[i] = qint32(order.size());
            order.push_back(pickOf(*kept, id));
        }
        // Each server-only survivor follows its nearest surviving server predecessor, runs of
        // them in the server's order; a run without one goes where a loose block or its day
        // belongs (DoneMerge::placeOrphan).
        using Run = std::vector<Pick>;
        std::unordered_map<qsizetype, Run> after;
        Run orphans;
        qsizetype orphanAt = -1;
        qsizetype anchor = -1;
        Run* run = nullptr;
        for (size_t j = 0; j < serverIds.size(); ++j) {
            const qint32 id = serverIds[j];
            const qint32 l = localAt[size_t(id)];
            if (l >= 0 && placedAt[size_t(l)] >= 0) {
                run = nullptr;
                anchor = placedAt[size_t(l)];
                continue;
            }
            if (l >= 0)
                continue;
            const Choice kept = settle(baseAt(id), -1, qint32(j));
            if (!kept)
                continue;
            const Pick p = pickOf(*kept, id);
            if (!run) {
                if (anchor >= 0) {
                    run = &after[anchor];
                } else {
                    std::optional<qsizetype> at;
                    const QStringView day = contextOf(p);
                    if (day.isEmpty()) {
                        at = 0;
                    } else {
                        for (size_t i = 0; i < order.size() && !at; ++i) {
                            const QStringView c = contextOf(order[i]);
                            if (!c.isEmpty() && c.compare(day) < 0)
                                at = qsizetype(i);
                        }
                    }
                    if (at && *at >= 0 && *at < qsizetype(order.size()))
                        orphanAt = *at;
                    run = &orphans;
                }
            }
            run->push_back(p);
        }
        BlockMerge::detail::insertRuns(
            order.size(), after, orphans, orphanAt, [&](size_t total) { order.resize(total); },
            [&](size_t to, size_t from) { order[to] = order[from]; },
            [&](size_t to, const Pick& item) { order[to] = item; });
    }

    // Settled: the comparison hashes are done with.
    for (Log* log : {&B, &L, &S})
        log->hashes = {};

    // A day heading deleted on one side while the other added an entry under it comes back,
    // right before the first block of that day: the heading as the local side dropped it, else
    // as the server or the base holds it.
    {
        QSet<QStringView> present;
        for (const Pick& p : order)
            if (logs[p.side]->isDay(size_t(p.index)))
                present.insert(contextOf(p));
        auto findDay = [](const Log& log, QStringView day, auto&& indices) -> qint32 {
            for (qint32 k : indices)
                if (log.isDay(size_t(k)) && log.context(size_t(k)) == day)
                    return k;
            return -1;
        };
        struct Range {
            qint32 n;
            struct It {
                qint32 k;
                qint32 operator*() const { return k; }
                It& operator++()
                {
                    ++k;
                    return *this;
                }
                bool operator!=(const It& o) const { return k != o.k; }
            };
            It begin() const { return {0}; }
            It end() const { return {n}; }
        };
        for (size_t i = 0; i < order.size(); ++i) {
            const QStringView day = contextOf(order[i]);
            if (day.isEmpty() || present.contains(day))
                continue;
            std::optional<Pick> heading;
            if (const qint32 k = findDay(L, day, droppedLocal); k >= 0)
                heading = pickOf({fromLocal, k}, localIds[size_t(k)]);
            else if (const qint32 k = findDay(S, day, Range{qint32(S.blocks.size())}); k >= 0)
                heading = pickOf({fromServer, k}, serverIds[size_t(k)]);
            else if (const qint32 k = findDay(B, day, Range{nBase}); k >= 0)
                heading = pickOf({fromBase, k}, k);
            if (!heading)
                continue;
            order.insert(order.begin() + qsizetype(i), *heading);
            present.insert(day);
            ++i;
        }
    }
    // Loose blocks from above the first day stay first (mostly they already are).
    {
        auto loose = [&](const Pick& p) { return contextOf(p).isEmpty(); };
        if (!std::is_partitioned(order.begin(), order.end(), loose))
            std::stable_partition(order.begin(), order.end(), loose);
    }

    // Blank lines between blocks belong to the block above them: where the block after one is
    // its successor on one side only, its closing blank lines come from that side.
    {
        for (size_t p = 0; p < order.size(); ++p) {
            const qint32 id = order[p].id;
            const qint32 next = p + 1 < order.size() ? order[p + 1].id : -1;
            const bool inLocal = BlockMerge::detail::followedBy(localIds, localAt, id, next);
            const bool inServer = BlockMerge::detail::followedBy(serverIds, serverAt, id, next);
            if (inLocal == inServer)
                continue;
            const Side from = inLocal ? fromLocal : fromServer;
            const qint32 k = inLocal ? localAt[size_t(id)] : serverAt[size_t(id)];
            Pick& pick = order[p];
            const Log& own = *logs[pick.side];
            const quint32 ownBlank = own.blankTail(size_t(pick.index));
            const quint32 theirs = logs[from]->blankTail(size_t(k));
            if (ownBlank == 0 && theirs == 0)
                continue;
            pick.keep = qint32(own.trailingCount(size_t(pick.index)) - ownBlank);
            pick.tailSide = from;
            pick.tailIndex = k;
            pick.tailCount = theirs;
        }
    }
    localAt = {};
    serverAt = {};
    localIds = {};
    serverIds = {};

    BlockMerge::Result r;
    r.overridden = overridden;
    r.overrides = std::move(overrides);
    BlockMerge::Parsed pb, pl, ps;
    pb.preamble = B.preamble();
    pl.preamble = L.preamble();
    ps.preamble = S.preamble();
    const QStringList preamble = BlockMerge::detail::preambleInto(r, pb, pl, ps);

    // The lines of a merged block: its head, the trailing lines it keeps, the blank lines taken.
    auto eachLine = [&](const Pick& p, auto&& visit) {
        const Log& own = *logs[p.side];
        const size_t k = size_t(p.index);
        visit(own.head(k));
        const quint32 kept = p.keep < 0 ? own.trailingCount(k) : quint32(p.keep);
        for (quint32 t = 0; t < kept; ++t)
            visit(own.trailing(k, t));
        if (p.tailCount > 0) {
            const Log& from = *logs[p.tailSide];
            const quint32 n = from.trailingCount(size_t(p.tailIndex));
            for (quint32 t = n - p.tailCount; t < n; ++t)
                visit(from.trailing(size_t(p.tailIndex), t));
        }
    };
    const QStringView lineBreak = crlf ? QStringView(u"\r\n") : QStringView(u"\n");
    const qsizetype breakSize = lineBreak.size();
    // The lines of a merged block as ranges of one version's lines: its own, then the blank
    // lines taken from another block.
    auto eachRange = [&](const Pick& p, auto&& visit) {
        const Log& own = *logs[p.side];
        const LogBlock& b = own.blocks[size_t(p.index)];
        visit(own, b.head, p.keep < 0 ? b.end : b.head + 1 + quint32(p.keep));
        if (p.tailCount > 0) {
            const LogBlock& t = logs[p.tailSide]->blocks[size_t(p.tailIndex)];
            visit(*logs[p.tailSide], t.end - p.tailCount, t.end);
        }
    };
    {
        qsizetype size = 0;
        for (const QString& l : preamble)
            size += l.size() + breakSize;
        for (const Pick& p : order)
            eachLine(p, [&](QStringView l) { size += l.size() + breakSize; });
        r.text.reserve(size);
        bool first = true;
        auto add = [&](QStringView l) {
            if (!first)
                r.text.append(lineBreak);
            first = false;
            r.text.append(l);
        };
        for (const QString& l : preamble)
            add(l);
        // Runs of lines that follow each other in one version are copied at once where that
        // version breaks them as the merged text does: mostly the whole log in a few copies.
        const Log* runLog = nullptr;
        quint32 runFrom = 0, runTo = 0;
        auto flush = [&] {
            if (!runLog || runFrom == runTo)
                return;
            if (runLog->brokenBy(runFrom, runTo, quint32(breakSize))) {
                add(runLog->span(runFrom, runTo));
                return;
            }
            for (quint32 i = runFrom; i < runTo; ++i)
                add(runLog->line(i));
        };
        for (const Pick& p : order)
            eachRange(p, [&](const Log& log, quint32 from, quint32 to) {
                if (from == to)
                    return;
                if (&log == runLog && from == runTo) {
                    runTo = to;
                    return;
                }
                flush();
                runLog = &log;
                runFrom = from;
                runTo = to;
            });
        flush();
        if (finalBreak)
            r.text.append(lineBreak);
    }

    // The merged blocks as a cut of the merged text holds them: lines sharing the text's
    // characters (with a break's CR kept on CR LF lines), keys (when made) sharing one buffer,
    // the blocks of one day sharing its heading.
    const bool keyed = keys == Keys::made;
    std::vector<qint32> stemSizes;
    const std::vector<qint32> occ = keyed ? occurrences(B, stemSizes) : std::vector<qint32>();
    auto keySize = [&](qint32 id) {
        return id < nBase ? stemSizes[size_t(id)] + 2 + digits(occ[size_t(id)]) : newKeys[size_t(id - nBase)].size();
    };
    QString keyText;
    if (keyed) {
        qsizetype size = 0;
        for (const Pick& p : order)
            size += keySize(p.id);
        // Written in place at their known sizes: a key for every block of a long log was as
        // many appends, each checking its room again.
        keyText.resize(std::max<qsizetype>(size, 1));
        QChar* out = keyText.data();
        auto put = [&out](QStringView piece) {
            std::memcpy(static_cast<void*>(out), piece.data(), size_t(piece.size()) * sizeof(QChar));
            out += piece.size();
        };
        for (const Pick& p : order) {
            if (p.id >= nBase) {
                put(newKeys[size_t(p.id - nBase)]);
                continue;
            }
            // DoneMerge::detail::appendStem, "##" and the occurrence number.
            const size_t k = size_t(p.id);
            const QStringView head = MergeText::trimmedLine(B.head(k));
            switch (B.blocks[k].kind) {
            case BlockKind::doneDay:
                put(u"day:");
                put(head);
                break;
            case BlockKind::doneEntry:
                put(B.context(k));
                put(u"|entry:");
                put(MergeText::titleView(head));
                break;
            default:
                put(B.context(k));
                put(u"|marker:");
                put(head);
                break;
            }
            put(u"##");
            qint32 n = occ[k];
            const qsizetype d = digits(n);
            for (qsizetype i = d; i-- > 0; n /= 10)
                out[i] = QChar(u'0' + n % 10);
            out += d;
        }
        Q_ASSERT(out == keyText.constData() + size);
        keyText.truncate(size);
    }
    // Each block is made where it stays, once: made empty for the whole log first, every
    // block was written twice, the second time after the cache had let it go.
    std::vector<BlockMerge::Block> blocks;
    blocks.reserve(order.size());
    const QString& text = r.text;
    qsizetype at = 0;
    for (const QString& l : preamble)
        at += l.size() + breakSize;
    qsizetype keyAt = 0;
    QString day;
    const Log* dayLog = nullptr;
    qint32 dayBlock = -2;
    for (size_t i = 0; i < order.size(); ++i) {
        const Pick& p = order[i];
        BlockMerge::Block& b = blocks.emplace_back();
        if (keyed) {
            const qsizetype ks = keySize(p.id);
            b.key = DocLines::sharedSlice(keyText, keyAt, ks);
            keyAt += ks;
        }
        const Log& own = *logs[p.side];
        const qint32 d = own.blocks[size_t(p.index)].day;
        if (&own != dayLog || d != dayBlock) {
            day = d < 0 ? QString() : own.context(size_t(p.index)).toString();
            dayLog = &own;
            dayBlock = d;
        }
        b.context = day;
        b.trailing.reserve(qsizetype(p.keep < 0 ? own.trailingCount(size_t(p.index)) : quint32(p.keep)) + p.tailCount);
        bool head = true;
        eachLine(p, [&](QStringView l) {
            const qsizetype size = l.size();
            const bool broken = at + size < text.size();
            QString line = DocLines::sharedSlice(text, at, size + (crlf && broken ? 1 : 0));
            at += size + breakSize;
            if (head) {
                b.lines.reserve(1);
                b.lines.emplaceBack(std::move(line));
            }
            else
                b.trailing.append(std::move(line));
            head = false;
        });
    }
    if (finalBreak && !blocks.empty())
        blocks.back().trailing.append(QString());
    r.blocks = std::move(blocks);
    return r;
}

} // namespace corvantis::DoneLogMerge
