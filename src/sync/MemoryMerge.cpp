#include "sync/MemoryMerge.h"

#include "sync/DocLines.h"
#include "sync/DocumentMerge.h"
#include "sync/MergeText.h"
#include "sync/TodoMerge.h"

#include <QHash>
#include <QSet>

namespace corvantis::MemoryMerge {

namespace {

bool isSectionHead(QStringView line)
{
    return MergeText::trimmedLine(line).startsWith(u"## ");
}

BlockMerge::Parsed cutLines(const QStringList& lines)
{
    std::vector<RawBlock> raw = Blockify::cut(lines, isSectionHead,
                                              [](QStringView) { return BlockKind::marker; }, false);
    BlockMerge::Parsed p;
    size_t k = 0;
    if (!raw.empty() && raw.front().kind == BlockKind::text) {
        p.preamble = std::move(raw.front().lines);
        p.preamble.append(raw.front().trailing);
        k = 1;
    }
    MergeText::KeyCounter keys(qsizetype(raw.size()));
    for (; k < raw.size(); ++k) {
        const QStringView heading = MergeText::trimmedLine(raw[k].lines.front());
        BlockMerge::Block b;
        b.key = MergeText::KeyCounter::start(heading.size());
        b.key.append(heading);
        keys.finish(b.key);
        b.lines = std::move(raw[k].lines);
        b.trailing = std::move(raw[k].trailing);
        p.blocks.push_back(std::move(b));
    }
    return p;
}

bool ambiguous(const BlockMerge::Parsed& p)
{
    QSet<QString> seen;
    for (const BlockMerge::Block& b : p.blocks) {
        const QString heading = MergeText::trimmedLine(b.lines.front()).toString();
        if (seen.contains(heading))
            return true;
        seen.insert(heading);
    }
    return false;
}


} // namespace

BlockMerge::Result heavier(const QString& local, const QString& server, const QString& base)
{
    BlockMerge::Result r;
    r.text = TodoMerge::pickMemory(local, server);
    if (local == server)
        return r;
    const bool localKept = r.text == local;
    const QString& lighter = localKept ? server : local;
    if (lighter != base && !Text::trimmedBlockView(lighter).isEmpty()) {
        const auto side = localKept ? MergeOverride::Side::server : MergeOverride::Side::local;
        r.overrides.push_back({MergeOverride::Kind::lighterVersion, side, MergeText::firstNonBlankLine(lighter)});
        if (side == MergeOverride::Side::local)
            r.overridden = 1;
    }
    return r;
}

BlockMerge::Parsed cut(const QString& text)
{
    return cutLines(Blockify::lines(text));
}

BlockMerge::Result threeWay(const QString& base, const QString& local, const QString& server)
{
    BlockMerge::Result r;
    if (local == server) {
        r.text = local;
        return r;
    }
    const DocLines::Split b = DocLines::split(base);
    const DocLines::Split l = DocLines::split(local);
    const DocLines::Split s = DocLines::split(server);
    const BlockMerge::Parsed pb = cutLines(b.lines);
    const BlockMerge::Parsed pl = cutLines(l.lines);
    const BlockMerge::Parsed ps = cutLines(s.lines);
    if (pl.blocks.empty() || ps.blocks.empty() || ambiguous(pb) || ambiguous(pl) || ambiguous(ps)) {
        return heavier(local, server, base);
    }
    BlockMerge::detail::Settled settled = BlockMerge::detail::settleAndOrder(pb, pl, ps, false, {});
    BlockMerge::detail::fitGaps(settled.blocks, pl, ps, &settled.localAt, &settled.serverAt);
    r.overridden = settled.overridden;
    r.overrides = std::move(settled.overrides);
    const QStringList preamble = BlockMerge::detail::preambleInto(r, pb, pl, ps);
    DocumentMerge::finish(r, preamble, std::move(settled.blocks),
                          DocLines::mergeFinalBreak(b.finalBreak, l.finalBreak, s.finalBreak));
    // A memory merge is never re-cut, so it carries no blocks.
    r.blocks.reset();
    return r;
}

} // namespace corvantis::MemoryMerge
