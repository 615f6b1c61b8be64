#pragma once

#include "support/MotionSteps.h"
#include "ui/kit/WaitClock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>
#include <QWindow>

namespace corvantis::test::ShotMoment {

// Whether `window` came on screen and became the active window within `ms`. A focus given before
// then reaches its widget only when the window turns active, and what the focus starts (a caret,
// a field's ring) would start from there, on whatever the motion clock says by then.
inline bool ready(QWidget* window, int ms = 5000)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        const QWindow* handle = window->windowHandle();
        if (handle && handle->isExposed() && window->isActiveWindow())
            return true;
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
}

// Brings a shown, active window to the moment a gallery shoots: the screens' waits stepped by
// `waits` seconds first, so what a screen starts after a pause (quick add's focus) has started,
// then the motion clock by `motion` seconds with every animation caught up to it. Both clocks are
// stepped by hand, so how busy the machine is never moves the moment.
inline void step(double waits, double motion)
{
    WaitClock::advance(waits);
    catchUpMotion();
    stepMotion(motion);
}

} // namespace corvantis::test::ShotMoment
