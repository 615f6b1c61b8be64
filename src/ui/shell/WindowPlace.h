#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

namespace corvantis {

// Where a window opens: the place and size it was left at, as desktop windows do, brought onto
// a screen that is there now.
namespace WindowPlace {

// The frame moved, and made smaller only when it must, so that it lies on the screen it overlaps
// most, or on the first screen when it overlaps none; never smaller than `minimum`, and with its
// top-left corner on the screen when even that does not fit. Unchanged without screens.
QRect onScreen(const QRect& frame, const QList<QRect>& screens, const QSize& minimum);

// Puts the window where it was last saved under the defaults key, brought onto the screens'
// available areas; false, leaving the window as it is, when nothing was saved.
bool restore(QWidget& window, const QString& key);
// Saves the window's place and size (and whether it is maximised) under the defaults key.
void save(const QWidget& window, const QString& key);

} // namespace WindowPlace

} // namespace corvantis
