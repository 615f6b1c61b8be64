#pragma once

#include "ui/kit/WaitClock.h"

namespace corvantis {

// The waits of the walkthrough's beats (the power-on timeline, the sign-in check, the agents'
// reveal) run on the screens' wait clock.
namespace BeatClock = WaitClock;

} // namespace corvantis
