#pragma once

#include "ui/design/SurfaceSpec.h"

#include <QColor>

namespace corvantis {

// The colour a diagram gets behind it on a surface: the role's solid colour or glass tint, at
// full opacity (a translucent ground would let lines show through the label plates), or carbon
// where the role is clear.
namespace DiagramGround {
QColor of(SurfaceRole role, AppStyle style, bool dark);
} // namespace DiagramGround

} // namespace corvantis
