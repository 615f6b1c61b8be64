#pragma once

#include "ui/design/PresenceEffect.h"
#include "ui/kit/Animator.h"

#include <QWidget>

namespace corvantis {

// A part of a column that comes and goes, opening and closing the room it takes: as it comes, the
// room opens and it fades in, rising or sliding a few points if asked; as it goes, it fades,
// shrinking towards its leading edge if asked, and the room closes. (A widget that keeps its place
// while it comes and goes takes a FadePresence instead.) Its content is laid out at full size all the while and only clipped to the
// room open, so nothing inside is squeezed; a part going takes no clicks. Under reduced motion,
// and before it is on screen, it comes and goes at once.
class Presence : public QWidget {
    Q_OBJECT
public:
    // Takes `content` in. `gap` is the room above the content that opens and closes with it: the
    // spacing its column would otherwise put before it, which a column gives even to an empty
    // part. Starts gone.
    Presence(QWidget* content, const MotionCurve& curve, PresenceLook look, int gap, QWidget* parent = nullptr);

    void setShown(bool shown);
    // What was asked for last; a part still fading out reads false.
    bool isShown() const { return m_shown; }
    bool isMoving() const { return m_motion.isRunning(); }
    // 0 gone, 1 fully here.
    double presence() const { return m_motion.value(); }
    QWidget* content() const { return m_content; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int fullHeight(int width) const;
    void placeContent();
    void moved(double value);
    void settle();

    QWidget* m_content;
    MotionCurve m_curve;
    PresenceLook m_look;
    int m_gap;
    bool m_shown = false;
    Animator m_motion;
};

} // namespace corvantis
