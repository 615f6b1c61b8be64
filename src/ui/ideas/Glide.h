#pragma once

class QWidget;

namespace corvantis {

// The fades that go with opening, closing, folding and expanding, on the glide spring. Under
// reduced motion they do nothing. A fade that is still running when its widget goes away ends
// with it.
namespace Glide {
// Fades the widget in from nothing; when `rise` is not 0 it also slides up from that many
// points below its place.
void fadeIn(QWidget* widget, double rise = 0);
// Whether a fade is running on the widget.
bool fading(const QWidget* widget);
} // namespace Glide

} // namespace corvantis
