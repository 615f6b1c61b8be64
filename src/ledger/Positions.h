#pragma once

#include "ledger/BlockRow.h"

#include <vector>

namespace corvantis::Positions {

// Rows are stored with places that leave room between them: a block inserted between two
// others takes a place in the gap, and no later row's place moves (a done.md entry near the top
// used to rewrite the place of every row after it); a gap that runs out has only the rows
// around it placed again.
constexpr qint64 kSpacing = qint64(1) << 32;
// The most a block inserted into a wide gap takes of it, next to the neighbour it goes beside:
// the next insert at that same place (the next entry of a day, the next task put on top or
// below a heading) still finds room, thousands of times over.
constexpr qint64 kStep = qint64(1) << 20;
// The most room between the rows of a run inserted together into a wide gap: a new day's
// heading, its first entry and the empty line that closes it, which the day's later entries go
// between.
constexpr qint64 kRoom = qint64(1) << 26;
// The least room a row inserted into a gap is given; a gap narrower than that for its new rows
// has its neighbourhood spaced out.
constexpr qint64 kLeast = qint64(1) << 12;

// What placing the rows did to the places they brought.
enum class Placed {
    inGaps,         // each row that brought a place kept it; the others took places in the gaps
    respaced,       // rows around a narrow gap were spaced out again, between two rows of `rows`
                    // that kept theirs
    respacedAnEnd,  // the spaced-out rows reached the first or last live row of `rows`, bounded
                    // only by 0 above or nothing below: rows that hold a stretch of a file (the
                    // rows around it are not theirs) cannot place it so
    afresh,         // every live row was placed afresh, kSpacing apart
};

// The place of the live row of rank `rank` (counted from 0) when every row is placed afresh.
constexpr qint64 afresh(qint64 rank)
{
    return (rank + 1) * kSpacing;
}

// Gives every live row of `rows` (in `ordinal` order: the live rows of one file) a place: a row
// that brings one (copied from the row it continues) keeps it whenever the places kept stay
// ascending, and the others take places in the gaps the kept ones leave: beside the newer of
// the two rows around them (by createdHLC), taking a small share of the gap, since the next
// rows inserted there most likely go beside them again; spread across the gap when both are as
// new; above the first row, on top. A gap too narrow for its new rows has the smallest
// neighbourhood around it spaced out that leaves its rows room, and the gap where the next rows
// are expected half of it; only when that would be the whole file, every live row is placed
// afresh kSpacing apart. Tombstones keep theirs.
Placed place(std::vector<BlockRow>& rows);

} // namespace corvantis::Positions
