/*
 * Moves a number towards a target along a spring or a timed curve. animateTo() records the start
 * value, velocity and time; each tick() then computes the value afresh from the elapsed time, so
 * late or missed frames do not bend the path. A shared list holds the animators in motion, which
 * lets tickAll() advance them together; starting, stopping and destruction keep that list in step
 * with m_running.
 */
#include "ui/kit/Animator.h"

#include "ui/kit/MotionClock.h"

#include <QList>
#include <QPointer>
#include <cmath>

namespace corvantis {

namespace {
// The animators that are moving; main thread only, like every animation.
QList<Animator*>& running()
{
    static QList<Animator*> all;
    return all;
}
} // namespace

Animator::Animator(double initial, QObject* parent)
    : QObject(parent), m_value(initial), m_target(initial)
{
    m_frames.setInterval(16);
    connect(&m_frames, &QTimer::timeout, this, &Animator::tick);
}

Animator::~Animator()
{
    running().removeOne(this);
}

void Animator::tickAll()
{
    // A tick may finish an animation whose handler starts or destroys others: walk a guarded copy.
    QList<QPointer<Animator>> now;
    for (Animator* a : std::as_const(running()))
        now << a;
    for (const QPointer<Animator>& a : std::as_const(now)) {
        if (a)
            a->tick();
    }
}

void Animator::animateTo(double target, const MotionCurve& curve)
{
    // The last frame may be some milliseconds old, so bring value and velocity up to now before
    // they become the new start. If the old curve has run out by now, its finished() is emitted
    // here.
    if (m_running)
        tick();
    m_curve = curve;
    m_target = target;
    m_startValue = m_value;
    m_startVelocity = m_velocity;
    m_startTime = MotionClock::now();
    if (m_startValue == target && m_startVelocity == 0) {
        stop();
        return;
    }
    if (!m_running)
        running().append(this);
    m_running = true;
    m_frames.start();
}

void Animator::jumpTo(double value)
{
    stop();
    m_target = value;
    m_velocity = 0;
    if (m_value != value) {
        m_value = value;
        emit valueChanged(m_value);
    }
}

void Animator::stop()
{
    m_frames.stop();
    if (m_running)
        running().removeOne(this);
    m_running = false;
}

void Animator::tick()
{
    if (!m_running)
        return;
    const double elapsed = MotionClock::now() - m_startTime;
    bool done = false;
    if (const auto* spring = std::get_if<SpringCurve>(&m_curve)) {
        const SpringState s =
            springAt(*spring, {m_startValue, m_startVelocity}, m_target, elapsed);
        m_value = s.position;
        m_velocity = s.velocity;
        // The tolerance scales with the distance but not below a distance of 1: from 0 to 200 the
        // spring rests within 0.02 of the target, from 0 to 0.5 within 0.0001.
        const double span = std::max(1.0, std::abs(m_target - m_startValue));
        done = std::abs(m_value - m_target) < 1e-4 * span && std::abs(m_velocity) < 1e-3 * span;
    } else {
        const auto& timed = std::get<TimedCurve>(m_curve);
        // A duration of zero counts as complete at the first tick and avoids the division.
        const double fraction = timed.duration > 0 ? elapsed / timed.duration : 1.0;
        const double p = timed.progressAt(fraction);
        m_value = m_startValue + (m_target - m_startValue) * p;
        m_velocity = 0;
        done = fraction >= 1;
    }
    if (done) {
        // Land exactly on the target, and stop before the signals go out: a handler may call
        // animateTo() again, and a later stop() would cancel that new run.
        m_value = m_target;
        m_velocity = 0;
        stop();
    }
    emit valueChanged(m_value);
    if (done)
        emit finished();
}

} // namespace corvantis
