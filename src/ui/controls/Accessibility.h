#pragma once

namespace corvantis {

// Installs the assistive-technology faces of the composite controls: the step dial as one
// adjustable element; chips and tick boxes with their selected state (date and time chips
// without it); the day gauge, day bands and year grid as single elements with a spoken value;
// the tags as single labelled elements; the span strip hidden. Called once by the app; safe to
// call again.
void installControlAccessibility();

} // namespace corvantis
