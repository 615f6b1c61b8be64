/*
 * Returns seconds from a timer that starts on first use, or a fixed time while one is stored by
 * freeze(). The timer keeps running meanwhile, so unfreeze() jumps back to real elapsed time.
 */
#include "ui/kit/MotionClock.h"

#include <QElapsedTimer>
#include <optional>

namespace corvantis::MotionClock {

namespace {
std::optional<double>& frozen()
{
    static std::optional<double> at;
    return at;
}
QElapsedTimer& timer()
{
    static QElapsedTimer t = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return t;
}
} // namespace

double now()
{
    if (frozen())
        return *frozen();
    return double(timer().nsecsElapsed()) / 1e9;
}

void freeze(double at)
{
    frozen() = at;
}

void advance(double seconds)
{
    // Does nothing while the clock is running.
    if (frozen())
        *frozen() += seconds;
}

void unfreeze()
{
    frozen().reset();
}

bool isFrozen()
{
    return frozen().has_value();
}

} // namespace corvantis::MotionClock
