#pragma once

#include "ui/kit/MotionCurve.h"

#include <QImage>
#include <array>

namespace corvantis {

// The five presets every animated change uses, so the interface moves with one character.
namespace Motion {
const SpringCurve& crisp(); // hover and state changes, tabs, gauges and pips
const SpringCurve& snap();  // press feedback and quick selections
const SpringCurve& glide(); // expanding, collapsing, panels, the scenery
const SpringCurve& arm();   // a task card clearing when ticked off
const TimedCurve& sweep();  // filling of strips and gauges
} // namespace Motion

// Trackpad feedback. The desktop has no haptic performer, so the taps do nothing; callers
// still give them where the interaction has one.
class Haptics {
public:
    static Haptics& shared();
    void tap() {}
    void tick() {}
    void confirm() {}

private:
    Haptics() = default;
};

// The app's tray picture: a 4 by 4 grid of 3-point squares on a 4-point pitch, 15 points
// square, only its alpha counting.
namespace MenubarGlyph {
// Alpha of square i (0 to 15, row by row).
double squareAlpha(int index);
// The picture at a pixel ratio, black with the squares' alphas.
QImage image(qreal pixelRatio = 1);
} // namespace MenubarGlyph

} // namespace corvantis
