/*
 * Works out the four block boundaries, in whole hours, that follow from moving one dial. apply
 * edits a copy of the stored hours through valueOf and setValue and reports which other dials
 * changed; it writes nothing itself, so storing the result is the caller's part.
 */
#include "ui/settings/EnergyRule.h"

#include <algorithm>

namespace corvantis::EnergyRule {

// Each range sits one hour above the one before, so a push of one hour past a boundary in range
// always lands in the next range, at most 24.
Range range(EnergyDial dial)
{
    switch (dial) {
    case EnergyDial::deepStart:
        return {0, 21};
    case EnergyDial::deepEnd:
        return {1, 22};
    case EnergyDial::lightEnd:
        return {2, 23};
    case EnergyDial::adminEnd:
        return {3, 24};
    }
    return {0, 24};
}

int valueOf(const EnergyBlocks& blocks, EnergyDial dial)
{
    switch (dial) {
    case EnergyDial::deepStart:
        return blocks.deepWorkStart;
    case EnergyDial::deepEnd:
        return blocks.deepWorkEnd;
    case EnergyDial::lightEnd:
        return blocks.lightEnd;
    case EnergyDial::adminEnd:
        return blocks.adminEnd;
    }
    return 0;
}

void setValue(EnergyBlocks& blocks, EnergyDial dial, int value)
{
    switch (dial) {
    case EnergyDial::deepStart:
        blocks.deepWorkStart = value;
        break;
    case EnergyDial::deepEnd:
        blocks.deepWorkEnd = value;
        break;
    case EnergyDial::lightEnd:
        blocks.lightEnd = value;
        break;
    case EnergyDial::adminEnd:
        blocks.adminEnd = value;
        break;
    }
}

Outcome apply(const EnergyBlocks& stored, EnergyDial moved, int value)
{
    static constexpr EnergyDial order[] = {EnergyDial::deepStart, EnergyDial::deepEnd, EnergyDial::lightEnd,
                                           EnergyDial::adminEnd};
    EnergyBlocks b = stored;
    setValue(b, moved, value);
    // Held in range first: a stored "deep_work: 22-24" would otherwise push light and admin
    // to 25 and 26, hours no day has.
    for (EnergyDial d : order)
        setValue(b, d, std::clamp(valueOf(b, d), range(d).lower, range(d).upper));
    // From 9, 12, 15, 17 with deepEnd moved to 16, light becomes 17 and then admin 18; both are
    // reported as nudged.
    for (int i = 1; i < 4; ++i) {
        const int before = valueOf(b, order[i - 1]);
        if (before >= valueOf(b, order[i]))
            setValue(b, order[i], before + 1);
    }
    Outcome out{b, {}};
    for (EnergyDial d : order) {
        if (d != moved && valueOf(b, d) != valueOf(stored, d))
            out.nudged.insert(d);
    }
    return out;
}

} // namespace corvantis::EnergyRule
