#pragma once

#include "ui/design/DotFont.h"

// The dot-matrix scales of the day screens, one definition each.
namespace corvantis::DayDots {

// Small counts and glyphs (and the card's estimate readout): dot 1.6, gap 1, tracking 2.4.
inline const DotScale& small()
{
    static const DotScale s{1.6, 1.0, 2.4};
    return s;
}

// The step reading and a running timer's readout that only fits small: dot 1.4, gap 0.6.
inline const DotScale& micro()
{
    static const DotScale s{1.4, 0.6, 2.0};
    return s;
}

// The date, the finish readout, FAULT and the stat figure: dot 3.2, gap 1.8, tracking 4.4.
inline const DotScale& large()
{
    static const DotScale s{3.2, 1.8, 4.4};
    return s;
}

// What a large readout falls back to when it does not fit: dot 2.2, gap 1.3, tracking 3.2.
inline const DotScale& medium()
{
    static const DotScale s{2.2, 1.3, 3.2};
    return s;
}

} // namespace corvantis::DayDots
