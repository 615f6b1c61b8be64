#pragma once

#include <QObject>
#include <functional>

namespace corvantis {

// The waits of the walkthrough's beats (the power-on timeline, the sign-in check, the agents'
// reveal). A wait belongs to its beat: when the beat goes, its pending waits go with it. Tests
// pin the clock and step it, so every timeline runs without real sleeping.
namespace BeatClock {
void after(double seconds, QObject* owner, std::function<void()> done);
// Pinned: waits fire only when advance() passes their moment, in the order they fall due.
void pin();
void advance(double seconds);
void unpin();
bool isPinned();
} // namespace BeatClock

} // namespace corvantis
