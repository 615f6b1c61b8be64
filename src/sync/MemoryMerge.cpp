/*
 * Merges by section where that is possible and keeps one version whole where it is not. threeWay()
 * first settles the cases where a side equals the other or the base, then cuts all three texts
 * with cutLines() and hands the sections to the shared block merge steps. heavier() is the way out
 * when headings cannot serve as keys, and it can also be called on its own.
 */
#include "sync/MemoryMerge.h"

#include "sync/BlockMergeSteps.h"
#include "sync/DocLines.h"
#include "sync/DocumentMerge.h"
#include "sync/MergeText.h"
#include "sync/TodoMerge.h"

#include <QHash>
#include <QSet>

namespace corvantis::MemoryMerge {

namespace {

// Trimming comes first, so an indented heading counts, while "### Notes" fails on its third
// character and a bare "##" has lost the space the test needs.
bool isSectionHead(QStringView line)
{
    return MergeText::trimmedLine(line).startsWith(u"## ");
}

// The first "## Food" gets the key "## Food##0", a second one "## Food##1".
BlockMerge::Parsed cutLines(const QStringList& lines)
{
    BlockMerge::Parsed p = DocumentMerge::fromLedger(
        Blockify::cut(lines, isSectionHead, [](QStringView) { return BlockKind::marker; }, false));
    MergeText::KeyCounter keys(qsizetype(p.blocks.size()));
    for (BlockMerge::Block& b : p.blocks) {
        const QStringView heading = MergeText::trimmedLine(b.lines.front());
        b.key = MergeText::KeyCounter::start(heading.size());
        b.key.append(heading);
        keys.finish(b.key);
    }
    return p;
}

// Occurrence numbers shift when a section goes: of two "## Food" sections, deleting the first
// turns the second into "## Food##0", the key the deleted one had.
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
    // A lighter version equal to the base had no edit to lose, and a blank one has no line to name
    // it by. `overridden` counts local losses only.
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
    // A side that changed nothing since the last agreement has nothing to set against the
    // other's edit, whatever the sections look like.
    if (server == base) {
        r.text = local;
        return r;
    }
    if (local == base) {
        r.text = server;
        return r;
    }
    DocLines::Split b = DocLines::split(base);
    DocLines::Split l = DocLines::split(local);
    DocLines::Split s = DocLines::split(server);
    const bool crlf = DocLines::writesCrLf({&local, &server, &base});
    for (DocLines::Split* side : {&b, &l, &s})
        DocLines::dropBreakCrs(*side, false);
    const BlockMerge::Parsed pb = cutLines(b.lines);
    const BlockMerge::Parsed pl = cutLines(l.lines);
    const BlockMerge::Parsed ps = cutLines(s.lines);
    // The base may have no sections; only a repeated heading in it rules out the section merge.
    if (pl.blocks.empty() || ps.blocks.empty() || ambiguous(pb) || ambiguous(pl) || ambiguous(ps)) {
        return heavier(local, server, base);
    }
    BlockMerge::detail::Settled settled = BlockMerge::detail::settleAndOrder(pb, pl, ps, false, {});
    BlockMerge::detail::fitGaps(settled, pl, ps);
    // Set before preambleInto() gets `r`, because assigning the overrides afterwards would wipe
    // whatever it had added.
    r.overridden = settled.overridden;
    r.overrides = std::move(settled.overrides);
    const QStringList preamble = BlockMerge::detail::preambleInto(r, pb, pl, ps);
    // A memory merge is never re-cut, so it carries no blocks.
    r.text = DocumentMerge::render(preamble, settled.blocks,
                                   DocLines::mergeFinalBreak(b.finalBreak, l.finalBreak, s.finalBreak),
                                   crlf);
    return r;
}

} // namespace corvantis::MemoryMerge
