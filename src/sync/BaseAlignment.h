#pragma once

#include "sync/BlockMerge.h"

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

// For each side block, the index of the base block it continues, or -1 for a new block.
// `stems` are the blocks' keys without their occurrence numbers.
std::vector<qsizetype> align(const std::vector<QString>& baseTexts,
                             const std::vector<QString>& sideTexts,
                             const std::vector<QString>& baseStems,
                             const std::vector<QString>& sideStems, bool pairInPlace);

// The key without its "##" and occurrence number.
QString stemOf(const QString& key);

// Re-keys one side against the base: a block that continues a base block takes its key; a new
// block gets a key of its own ("new:", its `newStem` and an occurrence number among the side's
// new blocks), which the other side's new blocks share only when they are the same block.
void rekey(const BlockMerge::Parsed& base, BlockMerge::Parsed& side, bool pairInPlace,
           const std::function<QString(const BlockMerge::Block&)>& newStem);

} // namespace corvantis::BaseAlignment
