#pragma once

namespace corvantis {

// Installs the controls' accessibility factory, then the faces of the task views on top: the
// tick and the weekday toggles carry their checked state, a step row reads its text with the
// value "done" or "not done". Safe to call again.
void installTaskAccessibility();

} // namespace corvantis
