#pragma once

#include "ui/kit/MotionCurve.h"

#include <QObject>
#include <QTimer>

namespace corvantis {

// One animated number. A new target while moving starts from the current position (and, for a
// spring, the current velocity), so an interruption never jumps. Values are computed from the
// motion clock, never accumulated per frame.
class Animator : public QObject {
    Q_OBJECT
public:
    explicit Animator(double initial = 0, QObject* parent = nullptr);
    ~Animator() override;

    double value() const { return m_value; }
    double velocity() const { return m_velocity; }
    double target() const { return m_target; }
    bool isRunning() const { return m_running; }

    void animateTo(double target, const MotionCurve& curve);
    // Sets the value at once (reduced motion, or a reset without animation).
    void jumpTo(double value);
    // Brings the value up to the motion clock; the frame timer calls it, tests may too.
    void tick();
    // Brings every running animator up to the motion clock at once, as their next frames
    // would: a test that steps a frozen clock sees every animation where it stands then.
    static void tickAll();

signals:
    void valueChanged(double value);
    void finished();

private:
    void stop();

    QTimer m_frames;
    MotionCurve m_curve;
    double m_value = 0;
    double m_velocity = 0;
    double m_target = 0;
    double m_startValue = 0;
    double m_startVelocity = 0;
    double m_startTime = 0;
    bool m_running = false;
};

} // namespace corvantis
