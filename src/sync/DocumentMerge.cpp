#include "sync/DocumentMerge.h"

#include "sync/BaseAlignment.h"
#include "sync/DocLines.h"

#include <QHash>

namespace corvantis::DocumentMerge {

BlockMerge::Parsed fromLedger(std::vector<RawBlock> raw, std::vector<BlockKind>* kinds)
{
    BlockMerge::Parsed p;
    size_t k = 0;
    if (!raw.empty() && raw.front().kind == BlockKind::text) {
        p.preamble = std::move(raw.front().lines);
        p.preamble.append(raw.front().trailing);
        k = 1;
    }
    p.blocks.reserve(raw.size() - k);
    if (kinds)
        kinds->reserve(raw.size() - k);
    for (; k < raw.size(); ++k) {
        if (kinds)
            kinds->push_back(raw[k].kind);
        BlockMerge::Block b;
        b.lines = std::move(raw[k].lines);
        b.trailing = std::move(raw[k].trailing);
        p.blocks.push_back(std::move(b));
    }
    return p;
}

BlockMerge::Result sameSides(const QString& base, const QString& local, const QString& server,
                             const std::optional<BlockIdentity>& ids, const Grammar& grammar)
{
    BlockMerge::Parsed mine = grammar.cutLines(Blockify::lines(local), true);
    BlockMerge::Result r;
    r.text = local;
    if (ids) {
        const auto keyed = ids->applying(grammar.cutLines(Blockify::lines(base), true), mine,
                                         grammar.cutLines(Blockify::lines(server), true));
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
    Sides sides;
    sides.crlf = DocLines::writesCrLf({&local, &server, &base});
    // Each text is cut as soon as its lines are split, and the line list goes before the next
    // text is split: the blocks hold the lines they need, and three whole line lists side by
    // side were as much memory again as a cut.
    auto cutText = [&grammar](const QString& text, bool keyed, bool& finalBreak) {
        DocLines::Split split = DocLines::borrow(text);
        DocLines::dropBreakCrs(split, true);
        finalBreak = split.finalBreak;
        return grammar.cutLines(split.lines, keyed);
    };
    bool baseBreak = false, localBreak = false, serverBreak = false;
    // Only the base needs the cut keys: a side block takes its base block's key, or a new one.
    sides.base = cutText(base, true, baseBreak);
    sides.local = cutText(local, false, localBreak);
    sides.server = cutText(server, false, serverBreak);
    sides.texts = {BlockMerge::detail::textHashes(sides.base), BlockMerge::detail::textHashes(sides.local),
                   BlockMerge::detail::textHashes(sides.server)};
    sides.finalBreak = DocLines::mergeFinalBreak(baseBreak, localBreak, serverBreak);
    // Held apart, the final break takes no block with it, so the positional ids still fit.
    BaseAlignment::Alignment la = BaseAlignment::align(sides.base, sides.texts.base, sides.local, sides.texts.local,
                                                       grammar.stem, grammar.pairInPlace);
    BaseAlignment::Alignment sa = BaseAlignment::align(sides.base, sides.texts.base, sides.server,
                                                       sides.texts.server, grammar.stem, grammar.pairInPlace);
    if (grammar.pairInPlace)
        BaseAlignment::dropContestedInPlace(sides.base, sides.texts.base, sides.local, sides.texts.local, la,
                                            sides.server, sides.texts.server, sa);
    BaseAlignment::rekey(sides.base, sides.local, la, grammar.newStem);
    BaseAlignment::rekey(sides.base, sides.server, sa, grammar.newStem);
    if (ids) {
        if (auto keyed = ids->applying(sides.base, sides.local, sides.server)) {
            sides.base = std::move(keyed->base);
            sides.local = std::move(keyed->local);
            sides.server = std::move(keyed->server);
        }
    }
    return sides;
}

void dropCuts(Sides& sides)
{
    sides.base = {};
    sides.local = {};
    sides.server = {};
    sides.texts = {};
}

QString render(const QStringList& preamble, const std::vector<BlockMerge::Block>& blocks, bool finalBreak,
               bool crlf)
{
    const QStringView lineBreak = crlf ? QStringView(u"\r\n") : QStringView(u"\n");
    QString text = BlockMerge::detail::render(preamble, blocks, lineBreak);
    if (finalBreak)
        text.append(lineBreak);
    return text;
}

void finish(BlockMerge::Result& result, const QStringList& preamble,
            std::vector<BlockMerge::Block> blocks, bool finalBreak, bool crlf)
{
    result.text = render(preamble, blocks, finalBreak, crlf);
    // The merged blocks leave the merge: their lines stop borrowing the input texts and become
    // the very lines of the merged text, as a cut of it holds them. With CR LF breaks every
    // line followed by a break keeps the break's CR; render verification compares them as
    // written.
    const QString& text = result.text;
    const qsizetype breakSize = crlf ? 2 : 1;
    qsizetype at = 0;
    for (const QString& line : preamble)
        at += line.size() + breakSize;
    for (BlockMerge::Block& b : blocks) {
        for (QStringList* part : {&b.lines, &b.trailing}) {
            for (QString& line : *part) {
                const qsizetype size = line.size();
                const bool broken = at + size < text.size();
                line = DocLines::sharedSlice(text, at, size + (crlf && broken ? 1 : 0));
                at += size + breakSize;
            }
        }
    }
    // The final break is the last block's empty trailing line, as a cut of the text has it.
    if (finalBreak && !blocks.empty())
        blocks.back().trailing.append(QString());
    result.blocks = std::move(blocks);
}

std::optional<BlockMerge::Result> oneSideUnchanged(const QString& base, const QString& local, const QString& server,
                                                   const std::optional<BlockIdentity>& ids, const Grammar& grammar)
{
    if (server == base)
        return sameSides(base, local, server, ids, grammar);
    if (local != base)
        return std::nullopt;
    // The server's text is the one that stands: its blocks take the server's ids.
    std::optional<BlockIdentity> swapped = ids;
    if (swapped) {
        std::swap(swapped->localIDs, swapped->serverIDs);
        std::swap(swapped->localEpochs, swapped->serverEpochs);
    }
    return sameSides(base, server, local, swapped, grammar);
}

} // namespace corvantis::DocumentMerge
