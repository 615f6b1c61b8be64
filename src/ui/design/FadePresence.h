#pragma once

#include "ui/design/PresenceEffect.h"
#include "ui/kit/Animator.h"
#include "ui/kit/MotionCurve.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace corvantis {

// A widget's coming and going, animated on one of the motion presets while the screen around it
// is shown and motion is not reduced; otherwise the widget simply shows or hides. A widget on
// its way out keeps its place until it has faded, then hides. (A part whose room should open
// and close as it comes and goes is wrapped in a Presence instead.)
class FadePresence : public QObject {
    Q_OBJECT
public:
    // Attaches to `widget`, which owns it; the widget's visibility now is where it starts. The
    // move plays while `screen` (by default the widget's parent) is shown: a part that stands in
    // one of several alternatives, of which only one shows, moves with the screen they share.
    static FadePresence* attach(QWidget* widget, const MotionCurve& curve, PresenceLook look = {},
                                const QWidget* screen = nullptr);
    // The presence attached to the widget, or nullptr.
    static FadePresence* of(const QWidget* widget);

    void setShown(bool shown);
    // Shows or hides at once, whatever the screen: a part that must stop taking clicks now.
    void setShownAtOnce(bool shown);
    // Where the widget is headed.
    bool shown() const { return m_shown; }
    // 0 gone, 1 fully there.
    double progress() const { return m_progress.value(); }
    bool moving() const { return m_progress.isRunning(); }
    // Brings the animation up to the motion clock (the frame timer does so every frame).
    void tick() { m_progress.tick(); }
    // The effect that draws the widget part way, while it comes or goes; nullptr at rest.
    const PresenceEffect* effect() const;

private:
    FadePresence(QWidget* widget, const MotionCurve& curve, PresenceLook look, const QWidget* screen);
    bool onScreen() const;
    void apply(double progress);
    void rest();

    QPointer<QWidget> m_widget;
    QPointer<const QWidget> m_screen;
    MotionCurve m_curve;
    PresenceLook m_look;
    Animator m_progress;
    bool m_shown;
};

} // namespace corvantis
