#pragma once

namespace corvantis {

// Installs the assistive-technology faces of the composite controls: the step dial as one
// adjustable element, and chips and tick boxes with their selected state. Called once by the
// app; safe to call again.
void installControlAccessibility();

} // namespace corvantis
