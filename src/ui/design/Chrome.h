#pragma once

#include "ui/design/Color.h"

namespace corvantis {

// Bezel and rule light.
namespace Chrome {
const Color& specular();
const Color& bezelTop();
const Color& bezelBottom();
// The light of the thin rules between sections, leading to trailing edge.
const Gradient& rule();
// Edges panels and diagram frames, top to bottom.
const Gradient& bezel();
} // namespace Chrome

} // namespace corvantis
