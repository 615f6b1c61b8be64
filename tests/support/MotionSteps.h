#pragma once

#include "ui/kit/Animator.h"
#include "ui/kit/MotionClock.h"

#include <QCoreApplication>
#include <QEvent>

namespace corvantis::test {

// A frozen motion clock's moments, shown as the frames would show them: every running animation
// brought up to the clock, the layouts its moves asked for done, and the pictures whose fade
// ended gone. Twice over, so what one animation's end starts (a box hiding once folded, a
// ghost going) stands too.
inline void catchUpMotion()
{
    for (int round = 0; round < 2; ++round) {
        Animator::tickAll();
        // A new height climbs nested layouts one level per pass.
        for (int level = 0; level < 8; ++level)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The clock moved on by `seconds`, and the screen caught up with it.
inline void stepMotion(double seconds)
{
    MotionClock::advance(seconds);
    catchUpMotion();
}

// The clock set to `seconds`, and the screen caught up with it.
inline void motionAt(double seconds)
{
    MotionClock::freeze(seconds);
    catchUpMotion();
}

} // namespace corvantis::test
