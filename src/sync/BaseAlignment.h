#pragma once

#include "sync/BlockMergeSteps.h"

#include <QString>
#include <functional>
#include <vector>

// Without block identities, the cut keys of a document (a title and its occurrence number) say
// too little: a renamed task looks deleted and re-added, and deleting the first of two tasks
// with the same title makes the second take the first one's key. Before a content-keyed merge
// each side is therefore lined up with the base the way the block ledger keeps a block's id
// across an edit: blocks whose text is unchanged are matched (unique texts first, in order),
// then blocks that kept their title, then, where asked, blocks that changed in place.
namespace corvantis::BaseAlignment {

using StemOf = std::function<QString(const BlockMerge::Block&)>;

// For each side block, the index of the base block it continues, or -1 for a new block.
// `baseHashes` and `sideHashes` are the blocks' text hashes (BlockMerge::detail::textHashes);
// the base is keyed, and `sideStem` gives a side block's key without its occurrence number
// (asked only of blocks whose text the base does not hold as it is).
std::vector<qsizetype> align(const BlockMerge::Parsed& base, const std::vector<size_t>& baseHashes,
                             const BlockMerge::Parsed& side, const std::vector<size_t>& sideHashes,
                             const StemOf& sideStem, bool pairInPlace);

// The key without its "##" and occurrence number.
QStringView stemView(const QString& key);

// Re-keys one side against the base: a block that continues a base block takes its key; a new
// block gets a key of its own ("new:", its `newStem` and an occurrence number among the side's
// new blocks), which the other side's new blocks share only when they are the same block.
// The side may come unkeyed: every block gets its key here.
void rekey(const BlockMerge::Parsed& base, const std::vector<size_t>& baseHashes,
           BlockMerge::Parsed& side, const std::vector<size_t>& sideHashes, bool pairInPlace,
           const StemOf& stem, const StemOf& newStem);

} // namespace corvantis::BaseAlignment
