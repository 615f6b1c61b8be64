#pragma once

#include <QObject>
#include <functional>

namespace corvantis {

// The screens' timed waits: a timeline's next step, a check that repeats, a "Copied" that turns
// back. A wait belongs to its owner: when the owner goes, its pending waits go with it. Tests pin
// the clock and step it, so every timeline runs without real sleeping.
namespace WaitClock {
void after(double seconds, QObject* owner, std::function<void()> done);
// Pinned: waits fire only when advance() passes their moment, in the order they fall due.
void pin();
void advance(double seconds);
void unpin();
bool isPinned();
} // namespace WaitClock

} // namespace corvantis
