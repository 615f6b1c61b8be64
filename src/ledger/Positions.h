#pragma once

#include "ledger/BlockRow.h"

#include <vector>

namespace corvantis::Positions {

// Rows are stored with places that leave room between them: a block inserted between two
// others takes a place in the gap, and no later row's place moves (a done.md entry near the top
// used to rewrite the place of every row after it).
constexpr qint64 kSpacing = qint64(1) << 32;
// The step between blocks inserted into a gap, when it is wide enough: next to the block they
// follow (next to the first block, above the top), so the next insert at that same place (the
// next entry of a day, the next task put on top) still finds room.
constexpr qint64 kStep = qint64(1) << 20;

// The place of the live row of rank `rank` (counted from 0) when every row is placed afresh.
constexpr qint64 afresh(qint64 rank)
{
    return (rank + 1) * kSpacing;
}

// Gives every live row of `rows` (in `ordinal` order: the live rows of one file) a place: a row
// that brings one (copied from the row it continues) keeps it whenever the places kept stay
// ascending, and the others take places evenly in the gaps the kept ones leave. When a gap is
// too narrow, every live row is placed afresh kSpacing apart. Tombstones keep theirs. Answers
// whether it had to place every row afresh.
bool place(std::vector<BlockRow>& rows);

} // namespace corvantis::Positions
