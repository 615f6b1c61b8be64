#include "sync/DoneMerge.h"

#include "sync/DocumentMerge.h"
#include "sync/DoneLogMerge.h"
#include "sync/MergeText.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace corvantis::DoneMerge {

namespace {

bool isDayBlock(const BlockMerge::Block& b)
{
    return !b.lines.isEmpty() && MergeText::trimmedLine(b.lines.front()).startsWith(u"## ");
}

using detail::appendStem;

QString stemOf(const BlockMerge::Block& b)
{
    QString stem;
    const QStringView head = MergeText::trimmedLine(b.lines.front());
    appendStem(stem, head, Blockify::doneKind(head), b.context.value_or(QString()));
    return stem;
}

// A new entry on one side is the same as a new entry on the other only when the whole entry
// line agrees: the same title done at another time is another entry.
QString newStem(const BlockMerge::Block& b)
{
    if (MergeText::trimmedLine(b.lines.front()).startsWith(u"- [x] "))
        return b.context.value_or(QString()) + QStringLiteral("|entryline:")
            + MergeText::trimmedLine(b.lines.front()).toString();
    return stemOf(b);
}

const DocumentMerge::Grammar& doneGrammar()
{
    // Nothing is paired in place: an entry replaced by another is two facts of the log.
    static const DocumentMerge::Grammar g{cutLines, stemOf, newStem, false};
    return g;
}

const BlockMerge::Block* findDay(const std::vector<BlockMerge::Block>& blocks, const QString& day)
{
    for (const BlockMerge::Block& b : blocks)
        if (isDayBlock(b) && b.context == day)
            return &b;
    return nullptr;
}

} // namespace

void detail::appendStem(QString& key, QStringView head, BlockKind kind, QStringView day)
{
    switch (kind) {
    case BlockKind::doneDay:
        key.append(QLatin1String("day:")).append(head);
        break;
    case BlockKind::doneEntry:
        key.append(day).append(QLatin1String("|entry:")).append(MergeText::titleView(head));
        break;
    default:
        key.append(day).append(QLatin1String("|marker:")).append(head);
        break;
    }
}

BlockMerge::Parsed cutLines(const QStringList& lines, bool keyed)
{
    // The block ledger's done cut (Blockify::blocks), made straight into merge blocks: every head
    // line opens a block of its own and the lines up to the next head trail it; lines before
    // the first head are the preamble. A merge cuts three whole logs and render verification a
    // fourth, so the blocks are counted first and every list is made at its size once: growing
    // them, and the ledger's own block list beside them, was fresh memory touched page by page.
    const qsizetype n = lines.size();
    // A line is a head when it reads as a day, entry or marker line (Blockify::isDoneHead);
    // each line is read once, and the heads keep their kind.
    std::vector<std::pair<qsizetype, BlockKind>> heads;
    heads.reserve(size_t(n / 2 + 1));
    for (qsizetype i = 0; i < n; ++i)
        if (const BlockKind kind = Blockify::doneKind(lines[i]); kind != BlockKind::text)
            heads.emplace_back(i, kind);
    BlockMerge::Parsed p;
    p.preamble = lines.mid(0, heads.empty() ? n : heads.front().first);
    // An unkeyed cut is a side of a merge, and the local side's storage takes the merged
    // order: room for what the other side adds, which is never touched when nothing comes.
    if (!keyed)
        p.blocks.reserve(heads.size() + heads.size() / 32 + 16);
    p.blocks.resize(heads.size());
    MergeText::KeyCounter keys(keyed ? qsizetype(heads.size()) : 0);
    QString day;
    for (size_t k = 0; k < heads.size(); ++k) {
        BlockMerge::Block& b = p.blocks[k];
        const auto [at, kind] = heads[k];
        const qsizetype next = k + 1 < heads.size() ? heads[k + 1].first : n;
        b.lines = QStringList{lines[at]};
        if (next > at + 1)
            b.trailing = lines.mid(at + 1, next - at - 1);
        const QStringView head = MergeText::trimmedLine(lines[at]);
        if (kind == BlockKind::doneDay)
            day = head.toString();
        b.context = day;
        if (keyed) {
            const qsizetype stem = kind == BlockKind::doneDay     ? 4 + head.size()
                                   : kind == BlockKind::doneEntry ? day.size() + 7 + MergeText::titleView(head).size()
                                                                  : day.size() + 8 + head.size();
            b.key = MergeText::KeyCounter::start(stem);
            appendStem(b.key, head, kind, day);
            keys.finish(b.key);
        }
    }
    return p;
}

bool eachBlock(const QString& text, const std::function<bool(const BlockMerge::Block&)>& visit)
{
    // One block is filled again and again: render verification walks a whole merged log, and
    // a cut of it held at once was as much fresh memory as the merge's own blocks.
    BlockMerge::Block b;
    bool open = false;
    QString day;
    const QChar* data = text.constData();
    qsizetype start = 0;
    for (;;) {
        const qsizetype nl = text.indexOf(u'\n', start);
        const qsizetype end = nl < 0 ? text.size() : nl;
        const QString line = QString::fromRawData(data + start, end - start);
        if (const BlockKind kind = MergeText::doneKind(line); kind != BlockKind::text) {
            if (open && !visit(b))
                return false;
            open = true;
            if (kind == BlockKind::doneDay)
                day = MergeText::trimmedLine(line).toString();
            b.context = day;
            if (b.lines.size() == 1)
                b.lines.first() = line;
            else
                b.lines = QStringList{line};
            b.trailing.clear();
        } else if (open) {
            b.trailing.append(line);
        }
        if (nl < 0)
            break;
        start = nl + 1;
    }
    return !open || visit(b);
}

BlockMerge::Parsed cut(const QString& text)
{
    return cutLines(Blockify::lines(text));
}

std::optional<qsizetype> placeOrphan(const BlockMerge::Block& orphan,
                                     const std::vector<BlockMerge::Block>& merged)
{
    // A loose block from above the first day goes first, where the log keeps such blocks;
    // appended at the end it would carry every new day after it to the bottom of the log.
    if (!orphan.context || orphan.context->isEmpty())
        return 0;
    for (size_t i = 0; i < merged.size(); ++i) {
        const QString c = merged[i].context.value_or(QString());
        if (!c.isEmpty() && c < *orphan.context)
            return qsizetype(i);
    }
    return std::nullopt;
}

BlockMerge::Result threeWay(const QString& base, const QString& local, const QString& server,
                            const std::optional<BlockIdentity>& ids)
{
    // Without identities the log is merged as offsets into the three texts (DoneLogMerge):
    // whole blocks of three long logs at once were the merge's memory, touched afresh each time.
    // Its blocks come without keys: a merged block's key is read only as the identity it
    // carries, and without identities there is none to read.
    if (!ids && local != server && local != base && server != base)
        if (auto lean = DoneLogMerge::threeWay(base, local, server, DoneLogMerge::Keys::none))
            return std::move(*lean);
    return detail::threeWayByBlocks(base, local, server, ids);
}

BlockMerge::Result detail::threeWayByBlocks(const QString& base, const QString& local, const QString& server,
                                            const std::optional<BlockIdentity>& ids)
{
    if (local == server)
        return DocumentMerge::sameSides(base, local, server, ids, doneGrammar());
    if (auto unchanged = DocumentMerge::oneSideUnchanged(base, local, server, ids, doneGrammar()))
        return std::move(*unchanged);
    DocumentMerge::Sides sides = DocumentMerge::prepare(base, local, server, ids, doneGrammar());
    BlockMerge::detail::Settled settled =
        BlockMerge::detail::settleAndOrderTaking(sides.base, sides.local, sides.server, true, placeOrphan,
                                           &sides.texts);
    std::vector<BlockMerge::Block>& blocks = settled.blocks;
    std::vector<int>& keyIds = settled.ids;

    // A day heading deleted on one side while the other added an entry under it comes back,
    // right before the first block of that day.
    QSet<QString> present;
    for (const BlockMerge::Block& b : blocks)
        if (isDayBlock(b))
            present.insert(b.context.value_or(QString()));
    const QChar* checked = nullptr; // the blocks of one day share their context's characters
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (!blocks[i].context || blocks[i].context->isEmpty() || blocks[i].context->constData() == checked)
            continue;
        const QString day = *blocks[i].context;
        if (present.contains(day)) {
            checked = day.constData();
            continue;
        }
        const BlockMerge::Block* heading = findDay(settled.droppedLocal, day);
        if (!heading)
            heading = findDay(sides.server.blocks, day);
        if (!heading)
            heading = findDay(sides.base.blocks, day);
        if (!heading)
            continue;
        blocks.insert(blocks.begin() + qsizetype(i), *heading);
        keyIds.insert(keyIds.begin() + qsizetype(i), settled.keys.idOf.value(heading->key, -1));
        present.insert(day);
        ++i;
    }
    // Loose blocks from above the first day stay first (mostly they already are).
    auto loose = [](const BlockMerge::Block& b) { return !b.context || b.context->isEmpty(); };
    if (!std::is_partitioned(blocks.begin(), blocks.end(), loose)) {
        std::vector<size_t> order(blocks.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_partition(order.begin(), order.end(), [&](size_t i) { return loose(blocks[i]); });
        std::vector<BlockMerge::Block> arranged;
        std::vector<int> arrangedIds;
        arranged.reserve(blocks.size());
        arrangedIds.reserve(blocks.size());
        for (size_t i : order) {
            arranged.push_back(std::move(blocks[i]));
            arrangedIds.push_back(keyIds[i]);
        }
        blocks = std::move(arranged);
        keyIds = std::move(arrangedIds);
    }

    BlockMerge::detail::fitGaps(settled, sides.local, sides.server);
    BlockMerge::Result r;
    r.overridden = settled.overridden;
    r.overrides = std::move(settled.overrides);
    const QStringList preamble = BlockMerge::detail::preambleInto(r, sides.base, sides.local, sides.server);
    settled.keys = {};
    DocumentMerge::dropCuts(sides);
    DocumentMerge::finish(r, preamble, std::move(blocks), sides.finalBreak, sides.crlf);
    return r;
}

} // namespace corvantis::DoneMerge
