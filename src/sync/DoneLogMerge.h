#pragma once

#include "sync/BlockMerge.h"

#include <QString>
#include <optional>

// The done-log three-way merge without block identities, held as offsets into the three texts:
// lines as positions, blocks as line ranges with their day, keys as small numbers, and the
// merged order as picks of one side's block. Only the result is made of strings: the merged
// text and its blocks, whose lines share the text's characters and whose keys, when made,
// share one buffer. It gives back what DoneMerge's merge over whole blocks gives, byte for byte and block
// for block; a log of more than four billion characters is left to that merge (none).
namespace corvantis::DoneLogMerge {

// Whether the merged blocks carry their keys. Only a merge with block identities has its
// merged keys read (as the identities the merged log takes), and this merge runs without them;
// the keys of a long log were a third of the result's memory, made for nobody.
enum class Keys : quint8 { made, none };

// Both sides changed the log, each its own way (local, server and base all differ).
std::optional<BlockMerge::Result> threeWay(const QString& base, const QString& local, const QString& server,
                                           Keys keys = Keys::made);

} // namespace corvantis::DoneLogMerge
