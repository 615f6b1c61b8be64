/*
 * Merges two versions of a task list against their common base, block by block. The text is cut
 * into keyed blocks, the shared document merge lines up the three sides through the grammar
 * defined here, and the settled blocks are written back as one text. Cheap cases are answered
 * before any full merge. A separate line count picks between two texts that are not merged.
 */
#include "sync/TodoMerge.h"

#include "sync/DocumentMerge.h"
#include "sync/MergeText.h"

#include <QHash>

namespace corvantis::TodoMerge {

namespace {

const DocumentMerge::Grammar& todoGrammar()
{
    static const DocumentMerge::Grammar g{
        cutLines,
        [](const BlockMerge::Block& b) { return MergeText::titleOf(b.lines.front()); },
        [](const BlockMerge::Block& b) { return MergeText::titleOf(b.lines.front()); },
        // A task changed in place keeps its identity, as the index keeps its id, as long as the
        // other side left that task alone; where it changed it too, a retitled task may as well
        // be another one, and both stay (BaseAlignment::dropContestedInPlace).
        true,
    };
    return g;
}

} // namespace

BlockMerge::Parsed cutLines(const QStringList& lines, bool keyed)
{
    BlockMerge::Parsed p = DocumentMerge::fromLedger(Blockify::blocks(lines, FileKind::todos));
    if (!keyed)
        return p;
    MergeText::KeyCounter keys(qsizetype(p.blocks.size()));
    for (BlockMerge::Block& b : p.blocks) {
        // The title is a view into the block's first line, so that line must stay unchanged until
        // the key is built.
        const QStringView title = MergeText::titleView(b.lines.front());
        b.key = MergeText::KeyCounter::start(title.size());
        b.key.append(title);
        keys.finish(b.key);
    }
    return p;
}

BlockMerge::Parsed cut(const QString& text)
{
    return cutLines(Blockify::lines(text));
}

BlockMerge::Result threeWay(const QString& base, const QString& local, const QString& server,
                            const std::optional<BlockIdentity>& ids)
{
    // Equal sides, and then a side that still matches the base, are settled early; only texts
    // changed on both sides reach the steps below.
    if (local == server)
        return DocumentMerge::sameSides(base, local, server, ids, todoGrammar());
    if (auto unchanged = DocumentMerge::oneSideUnchanged(base, local, server, ids, todoGrammar()))
        return std::move(*unchanged);
    DocumentMerge::Sides sides = DocumentMerge::prepare(base, local, server, ids, todoGrammar());
    BlockMerge::detail::Settled settled =
        BlockMerge::detail::settleAndOrderTaking(sides.base, sides.local, sides.server, true, {}, &sides.texts);
    BlockMerge::detail::fitGaps(settled, sides.local, sides.server);
    BlockMerge::Result r;
    r.overridden = settled.overridden;
    r.overrides = std::move(settled.overrides);
    // The preamble is taken from the three cuts, so this must run before dropCuts; the final break
    // and line ending style are still read from sides afterwards.
    const QStringList preamble = BlockMerge::detail::preambleInto(r, sides.base, sides.local, sides.server);
    settled.keys = {};
    DocumentMerge::dropCuts(sides);
    DocumentMerge::finish(r, preamble, std::move(settled.blocks), sides.finalBreak, sides.crlf);
    return r;
}

qsizetype weight(const QString& text)
{
    // Two task lines with a blank line between them weigh 2.
    qsizetype n = 0;
    for (const QString& line : Text::splitLines(text))
        if (!Text::isAllBlank(line))
            ++n;
    return n;
}

QString pickMemory(const QString& current, const QString& other)
{
    return weight(current) >= weight(other) ? current : other;
}

} // namespace corvantis::TodoMerge
