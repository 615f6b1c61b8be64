#include "sync/DocumentMerge.h"

#include "sync/BaseAlignment.h"
#include "sync/DocLines.h"

#include <QHash>

namespace corvantis::DocumentMerge {

BlockMerge::Result sameSides(const QString& base, const QString& local, const QString& server,
                             const std::optional<BlockIdentity>& ids, const Grammar& grammar)
{
    BlockMerge::Parsed mine = grammar.cutLines(Blockify::lines(local));
    BlockMerge::Result r;
    r.text = local;
    if (ids) {
        const auto keyed = ids->applying(grammar.cutLines(Blockify::lines(base)), mine,
                                         grammar.cutLines(Blockify::lines(server)));
        if (keyed) {
            QHash<QString, qint64> serverEpochs;
            for (const BlockMerge::Block& b : keyed->server.blocks)
                serverEpochs.insert(b.key, b.epoch);
            std::vector<BlockMerge::Block> blocks = keyed->local.blocks;
            for (BlockMerge::Block& b : blocks)
                b.epoch = std::max(b.epoch, serverEpochs.value(b.key, 0));
            r.blocks = std::move(blocks);
            return r;
        }
    }
    r.blocks = std::move(mine.blocks);
    return r;
}

Sides prepare(const QString& base, const QString& local, const QString& server,
              const std::optional<BlockIdentity>& ids, const Grammar& grammar)
{
    const DocLines::Split b = DocLines::split(base);
    const DocLines::Split l = DocLines::split(local);
    const DocLines::Split s = DocLines::split(server);
    Sides sides{grammar.cutLines(b.lines), grammar.cutLines(l.lines), grammar.cutLines(s.lines),
                DocLines::mergeFinalBreak(b.finalBreak, l.finalBreak, s.finalBreak)};
    // Held apart, the final break takes no block with it, so the positional ids still fit.
    BaseAlignment::rekey(sides.base, sides.local, grammar.pairInPlace, grammar.newStem);
    BaseAlignment::rekey(sides.base, sides.server, grammar.pairInPlace, grammar.newStem);
    if (ids) {
        if (auto keyed = ids->applying(sides.base, sides.local, sides.server)) {
            sides.base = std::move(keyed->base);
            sides.local = std::move(keyed->local);
            sides.server = std::move(keyed->server);
        }
    }
    return sides;
}

void finish(BlockMerge::Result& result, const QStringList& preamble,
            std::vector<BlockMerge::Block> blocks, bool finalBreak)
{
    if (finalBreak && !blocks.empty()) {
        blocks.back().trailing.append(QString());
        result.text = BlockMerge::detail::render(preamble, blocks);
    } else {
        result.text = BlockMerge::detail::render(preamble, blocks);
        if (finalBreak)
            result.text.append(u'\n');
    }
    result.blocks = std::move(blocks);
}

} // namespace corvantis::DocumentMerge
