#include "sync/DoneMerge.h"

#include "sync/DocumentMerge.h"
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

// The key of a block without its occurrence number: the day, what kind of block, and the
// entry's title or the whole heading or marker line.
void appendStem(QString& key, QStringView head, BlockKind kind, const QString& day)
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

BlockMerge::Parsed cutLines(const QStringList& lines, bool keyed)
{
    std::vector<BlockKind> kinds;
    BlockMerge::Parsed p = DocumentMerge::fromLedger(Blockify::blocks(lines, FileKind::done), &kinds);
    MergeText::KeyCounter keys(keyed ? qsizetype(p.blocks.size()) : 0);
    QString day;
    for (size_t i = 0; i < p.blocks.size(); ++i) {
        BlockMerge::Block& b = p.blocks[i];
        const BlockKind kind = kinds[i];
        if (kind != BlockKind::doneDay && !keyed) {
            b.context = day;
            continue;
        }
        const QStringView head = MergeText::trimmedLine(b.lines.front());
        if (kind == BlockKind::doneDay)
            day = head.toString();
        b.context = day;
        if (keyed) {
            b.key = MergeText::KeyCounter::start(day.size() + 8 + head.size());
            appendStem(b.key, head, kind, day);
            keys.finish(b.key);
        }
    }
    return p;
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
        const BlockMerge::Block* heading = findDay(sides.local.blocks, day);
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
