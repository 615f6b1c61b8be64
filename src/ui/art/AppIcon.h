#pragma once

#include <QIcon>

namespace corvantis {

// The app's own icon, the picture every window of the app carries.
namespace AppIcon {
// The resource the icon is read from.
QString resourcePath();
// Starts decoding the icon on another thread: reading a file into an icon decodes the whole
// picture at once, on the thread of the first window that asks.
void preload();
// The icon; takes over a preload (waiting for it if it is still decoding), else reads it here.
QIcon icon();
} // namespace AppIcon

} // namespace corvantis
