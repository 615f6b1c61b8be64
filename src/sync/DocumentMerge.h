#pragma once

#include "sync/BlockIdentity.h"
#include "sync/BlockMergeSteps.h"
#include "ledger/Blockify.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The steps the task-list and done-log three-way merges share: equal sides, the final line
// break held apart, lining the sides up with the base, and block identities.
namespace corvantis::DocumentMerge {

// The block ledger's cut as a merge cut: its leading free text is the preamble, and every
// other block becomes a merge block (no key or context yet, epoch 0), in order; `kinds`, when
// given, receives each block's kind.
BlockMerge::Parsed fromLedger(std::vector<RawBlock> raw, std::vector<BlockKind>* kinds = nullptr);

struct Grammar {
    std::function<BlockMerge::Parsed(const QStringList&, bool keyed)> cutLines;
    // A block's key without its occurrence number.
    std::function<QString(const BlockMerge::Block&)> stem;
    // The part of a new block's key that a new block on the other side must share to count
    // as the same block.
    std::function<QString(const BlockMerge::Block&)> newStem;
    bool pairInPlace = false;
};

// Local and server hold the same text: that text, byte for byte, with the local blocks (keyed
// by id and carrying the higher of the two epochs when identities fit).
BlockMerge::Result sameSides(const QString& base, const QString& local, const QString& server,
                             const std::optional<BlockIdentity>& ids, const Grammar& grammar);

struct Sides {
    BlockMerge::Parsed base, local, server;
    BlockMerge::detail::Texts texts; // the blocks' comparison texts, computed once
    bool finalBreak = false;         // whether the merged text ends with a line break
    bool crlf = false;               // the merged text's breaks are CR LF, as the local document's are
};
// The three texts cut without their final line breaks and without the CRs of their breaks, and
// keyed for merging. The blocks' lines borrow the texts' characters: the texts must outlive the
// sides.
Sides prepare(const QString& base, const QString& local, const QString& server,
              const std::optional<BlockIdentity>& ids, const Grammar& grammar);

// Frees the three cuts and their texts, keeping the final break and the line break: once the
// merged blocks and preamble are settled, the cuts are dropped before the merged text is
// written, so the largest allocations of a merge never stand side by side.
void dropCuts(Sides& sides);

// The merged text: preamble and blocks, and the final line break given back; with `crlf`
// (lines without their break's CR) every line break is CR LF.
QString render(const QStringList& preamble, const std::vector<BlockMerge::Block>& blocks, bool finalBreak,
               bool crlf = false);

// Renders the merged blocks with the line break `crlf` says, gives the text its final line
// break back, and makes the blocks own their lines, as a cut of the text holds them.
void finish(BlockMerge::Result& result, const QStringList& preamble, std::vector<BlockMerge::Block> blocks,
            bool finalBreak, bool crlf);

// One side still byte for byte the base: the other side's text, byte for byte, with its blocks
// keyed as sameSides() keys them; none when both sides changed. Nothing is left to settle, and
// the merge would give back the base's spacing, line breaks or block placement where the other
// side changed only those (blocks compare without them, and placement favours the local order).
std::optional<BlockMerge::Result> oneSideUnchanged(const QString& base, const QString& local, const QString& server,
                                                   const std::optional<BlockIdentity>& ids, const Grammar& grammar);

} // namespace corvantis::DocumentMerge
