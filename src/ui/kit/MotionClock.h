#pragma once

namespace corvantis {

// Seconds on a monotonic clock shared by every animation; tests freeze it and step it.
namespace MotionClock {
double now();
void freeze(double at);
void advance(double seconds);
void unfreeze();
bool isFrozen();
} // namespace MotionClock

} // namespace corvantis
