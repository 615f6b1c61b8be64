#pragma once

#include <variant>

namespace corvantis {

// A damped spring of unit mass: response is the period of the undamped spring, a damping
// fraction of 1 is critically damped. A blend duration of 0 continues an interrupted spring
// from its current position and velocity.
struct SpringCurve {
    double response = 0.3;
    double dampingFraction = 1.0;
    double blendDuration = 0.0;
    double stiffness() const;
    double damping() const;
    friend bool operator==(const SpringCurve&, const SpringCurve&) = default;
};

// A timed curve along a cubic Bézier from (0, 0) to (1, 1) with control points (x1, y1) and
// (x2, y2); a straight one is linear.
struct TimedCurve {
    double duration = 0.25;
    double x1 = 0, y1 = 0, x2 = 1, y2 = 1;
    // Progress (0...1) at a fraction (0...1) of the duration.
    double progressAt(double fraction) const;
    friend bool operator==(const TimedCurve&, const TimedCurve&) = default;

    static TimedCurve linear(double duration) { return {duration, 0, 0, 1, 1}; }
    static TimedCurve easeOut(double duration) { return {duration, 0, 0, 0.58, 1}; }
};

using MotionCurve = std::variant<SpringCurve, TimedCurve>;

// One spring segment from a start state towards a target, solved in closed form so a late
// frame lands where it should rather than drifting.
struct SpringState {
    double position = 0;
    double velocity = 0;
};
SpringState springAt(const SpringCurve& spring, SpringState start, double target, double elapsed);

} // namespace corvantis
