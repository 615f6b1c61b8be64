#pragma once

#include "ui/kit/MotionCurve.h"

class QWidget;

namespace corvantis {

// Opacity transitions where a widget stands: one coming in fades in; one going leaves a picture
// of itself that fades out over whatever takes its place, so two can cross-fade. Both do nothing
// under reduced motion, and nothing for a widget not on screen.
namespace Fade {
// Fades the widget in from nothing. A widget that already carries an effect of its own is left as it is.
void in(QWidget* widget, const MotionCurve& curve);
// A picture of the widget as it looks now, placed over it and fading out; the widget itself may
// go at once. The picture takes no clicks and goes when it has faded. Returns it, or nullptr when
// none was left.
QWidget* ghost(QWidget* widget, const MotionCurve& curve);
// Whether the widget is fading in.
bool fadingIn(const QWidget* widget);
} // namespace Fade

} // namespace corvantis
