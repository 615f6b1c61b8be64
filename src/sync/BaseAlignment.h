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

// How each block of one side continues the base.
struct Alignment {
    std::vector<qsizetype> anchor; // the index of the base block it continues, or -1 for a new block
    std::vector<char> inPlace;     // paired only by standing where a base block of another title stood
};

// The blocks of a base and one side as the alignment reads them, whatever holds them: their text
// hashes, whether two blocks with equal hashes hold the same text, and their key stems.
struct Blocks {
    const std::vector<size_t>& baseHashes;
    const std::vector<size_t>& sideHashes;
    std::function<bool(qsizetype base, qsizetype side)> sameText;
    // A base block's key without its occurrence number; asked only of base blocks not matched by text.
    std::function<QString(qsizetype base)> baseStem;
    // A side block's key without its occurrence number; asked only of blocks not matched by text.
    std::function<QString(qsizetype side)> sideStem;
};
Alignment align(const Blocks& blocks, bool pairInPlace);

// `baseHashes` and `sideHashes` are the blocks' text hashes (BlockMerge::detail::textHashes);
// the base is keyed, and `sideStem` gives a side block's key without its occurrence number
// (asked only of blocks whose text the base does not hold as it is).
Alignment align(const BlockMerge::Parsed& base, const std::vector<size_t>& baseHashes,
                const BlockMerge::Parsed& side, const std::vector<size_t>& sideHashes,
                const StemOf& sideStem, bool pairInPlace);

// A block paired in place only stands where the base block stood; its title says it may be
// another task. Where the other side changed that base block, the pair is undone: the block is
// new, and the other side's edit and this block both stay instead of contesting one place.
// Where the other side kept the base block or deleted it, the pair stands.
void dropContestedInPlace(const BlockMerge::Parsed& base, const std::vector<size_t>& baseHashes,
                          const BlockMerge::Parsed& local, const std::vector<size_t>& localHashes,
                          Alignment& localAlignment, const BlockMerge::Parsed& server,
                          const std::vector<size_t>& serverHashes, Alignment& serverAlignment);

// The key without its "##" and occurrence number.
QStringView stemView(const QString& key);

// Re-keys one side by its alignment: a block that continues a base block takes its key; a new
// block gets a key of its own ("new:", its `newStem` and an occurrence number among the side's
// new blocks), which the other side's new blocks share only when they are the same block.
// The side may come unkeyed: every block gets its key here.
void rekey(const BlockMerge::Parsed& base, BlockMerge::Parsed& side, const Alignment& alignment,
           const StemOf& newStem);

} // namespace corvantis::BaseAlignment
