#pragma once

#include "ui/kit/MotionCurve.h"

#include <QPointF>
#include <QPixmap>
#include <QWidget>

namespace corvantis {

// The ways a piece comes, goes or changes in place, each run on a motion curve from the motion
// clock. Under reduced motion none of them animates: the piece is simply there, or gone, or
// changed. A transition still running when its widget goes away ends with it.
namespace Transition {

// The offsets and sizes the screens use.
constexpr double rise = 8;     // an entering piece starts this many points below its place
constexpr double shrink = 0.97; // a leaving piece shrinks to this share of its size

// Brings `widget` in where it stands: it fades from nothing while it moves from `from`
// (points away from its place) into its place. Layouts keep placing the widget meanwhile; the
// offset only moves its drawing. A widget that should stay put while it comes and goes, taking
// its room until it has faded, takes a FadePresence; one whose room opens, a Presence.
void enter(QWidget* widget, const MotionCurve& curve, QPointF from = {});

// Takes `widget` out: it is hidden at once (the caller may delete it), and a picture of it stays
// in its place, fading while it shrinks to `scale` of its size about its leading edge and moves
// by `towards` (points).
void leave(QWidget* widget, const MotionCurve& curve, double scale = shrink, QPointF towards = {});

// Shows or hides `widget` through enter and leave: it comes in from `from` and goes shrinking to
// `scale`; a widget already as asked is left alone.
void setShown(QWidget* widget, bool shown, const MotionCurve& curve, QPointF from = {}, double scale = shrink);

// Shows a change made in place: call it just before changing `area`; a picture of how the area
// looks now (with what its parent draws behind it) lies over it and fades while the new look
// shows through.
void crossFade(QWidget* area, const MotionCurve& curve);

// Puts `coming` up in the place of `going` (a pane for another): `going` hides at once under a
// picture of what it drew, which fades out over `coming` as that fades in beneath it. Either may
// be nullptr.
void swap(QWidget* going, QWidget* coming, const MotionCurve& curve);

// Whether `widget` is entering now.
bool entering(const QWidget* widget);
// The pictures of left or changed pieces still fading inside `parent`.
QList<QWidget*> fading(const QWidget* parent);

} // namespace Transition

// The drawing of a piece that has left or changed: a still picture, drawn as a going widget is
// (at an opacity and a scale about its leading edge), until its fade ends. Takes no input.
class TransitionGhost : public QWidget {
    Q_OBJECT
public:
    TransitionGhost(const QPixmap& picture, const QRect& geometry, QWidget* parent);
    double opacity() const { return m_opacity; }
    double scale() const { return m_scale; }
    QPointF shift() const { return m_shift; }
    void setLook(double opacity, double scale, QPointF shift = {});

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_picture;
    double m_opacity = 1;
    double m_scale = 1;
    QPointF m_shift;
};

} // namespace corvantis
