#pragma once

#include <QFont>

namespace corvantis {

// Fonts in design points: one point is one device-independent pixel, whatever the screen's dpi.
namespace Typeface {
QFont system(double points, QFont::Weight weight = QFont::Normal);
QFont monospaced(double points, QFont::Weight weight = QFont::Normal);
} // namespace Typeface

} // namespace corvantis
