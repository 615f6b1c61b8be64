#pragma once

#include "vault/MemoryContext.h"

#include <QSet>

namespace corvantis {

// The four boundaries of the energy blocks, each set by its own dial.
enum class EnergyDial { deepStart, deepEnd, lightEnd, adminEnd };

inline size_t qHash(EnergyDial dial, size_t seed = 0) { return ::qHash(int(dial), seed); }

namespace EnergyRule {

struct Range {
    int lower = 0;
    int upper = 0;
};
// The hours each dial offers: every block keeps at least an hour and the day ends by 24:00.
Range range(EnergyDial dial);
int valueOf(const EnergyBlocks& blocks, EnergyDial dial);
void setValue(EnergyBlocks& blocks, EnergyDial dial, int value);

struct Outcome {
    EnergyBlocks blocks;
    // The dials whose value changed other than the one the person moved.
    QSet<EnergyDial> nudged;
};

// One move of one dial, applied to the boundaries memory.md holds now: the moved dial takes
// `value`; every boundary is held inside its own dial's range (stored hours can lie outside
// them), then each later boundary is pushed to at least an hour after the one before. Only
// later boundaries are ever pushed, never an earlier one back, and no hour past 24 comes out.
Outcome apply(const EnergyBlocks& stored, EnergyDial moved, int value);

} // namespace EnergyRule

} // namespace corvantis
