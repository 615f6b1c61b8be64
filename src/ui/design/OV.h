#pragma once

#include "ui/design/Color.h"

#include <array>

namespace corvantis {

// The general palette, each colour created once on first use and shared.
namespace OV {
const Color& void_();
const Color& carbon();
const Color& graphite();
const Color& ash();
const Color& whisper();
const Color& smoke();
const Color& clock();
const Color& chalk();
const Color& bone();
const Color& ignition();
const Color& afterburner();
const Color& placeholder();
const Color& well();
const Color& phosphor();
const Color& knockout();
const Color& annunciatorFill();
const Color& annunciatorMark();
const Color& vendorClaude();
const Color& vendorMono();
const Color& moved();
const Color& unlit();
const Color& ignitionStroke();
const Color& afterburnerStroke();
const Color& groupingFill();
const Color& groupingStroke();
// Accent fill: ignition to afterburner, bottom-leading to top-trailing.
const Gradient& burn();
// The same colours from the leading to the trailing edge.
const Gradient& burnFlat();
// Stops for accent gradients drawn by hand.
const std::array<Color, 2>& burnStops();
const std::array<Color, 7>& projectInks();
} // namespace OV

} // namespace corvantis
