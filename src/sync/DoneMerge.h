#pragma once

#include "ledger/Blockify.h"
#include "sync/BlockIdentity.h"
#include "sync/BlockMerge.h"

#include <QString>
#include <functional>
#include <optional>

// The done log cut into day, entry and marker blocks, and its three-way merge.
namespace corvantis::DoneMerge {

// done.md cut as the block ledger cuts it: each "## " heading, "- [x] " entry and "> " marker
// line opens a block that takes every following line up to the next one. Keys name the day
// ("day:" + heading, "<day>|entry:" + title, "<day>|marker:" + line) with an occurrence
// number; the context is the day heading above the block, empty above the first day.
BlockMerge::Parsed cut(const QString& text);
// Without keys (`keyed` false) the cut holds what render verification compares, sooner.
BlockMerge::Parsed cutLines(const QStringList& lines, bool keyed = true);

// The blocks of `text` as cutLines(lines of the text, false) holds them, handed to `visit` one
// at a time in order, without holding the whole cut; the walk stops at the first false and
// says whether every call said true. The block passed borrows the text's characters and is
// valid only during its call.
bool eachBlock(const QString& text, const std::function<bool(const BlockMerge::Block&)>& visit);

// Three-way merge with the completion rule; missing day headings are restored before their
// entries, new days land above older ones, and loose blocks above the first day stay first.
// An entry both sides added stays twice when the two differ: it was done twice. Without
// identities the merged blocks may come without keys (empty): only identities are read back
// from a merge's keys.
BlockMerge::Result threeWay(const QString& base, const QString& local, const QString& server,
                            const std::optional<BlockIdentity>& ids = std::nullopt);

namespace detail {
// The same merge over whole blocks, as it runs with block identities: the merge without them
// (DoneLogMerge) gives back its result, byte for byte and block for block.
BlockMerge::Result threeWayByBlocks(const QString& base, const QString& local, const QString& server,
                                    const std::optional<BlockIdentity>& ids);
// Appends a block's key without its occurrence number: the day, what kind of block, and the
// entry's title or the whole heading or marker line; `head` is the trimmed head line.
void appendStem(QString& key, QStringView head, BlockKind kind, QStringView day);
} // namespace detail

// Where a server block without a surviving server predecessor goes.
std::optional<qsizetype> placeOrphan(const BlockMerge::Block& orphan,
                                     const std::vector<BlockMerge::Block>& merged);

} // namespace corvantis::DoneMerge
