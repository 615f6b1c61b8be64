#pragma once

#include "util/TurnLock.h"

#include <cstddef>
#include <string_view>

// `hook beat` without Qt. Agents run it on every tool use, and loading the full program cost
// far more than the work itself: reading the hook's JSON and the session's part of the agent
// log, then adding one mark to the session's clock file under the clock's lock. The front does
// that itself, through the decisions the full program makes (ClockMarks, AgentLogScan) and
// with the same files, lock and bytes, whenever it can judge everything exactly as the full
// program would; anything else, unusual input above all, it hands over untouched.
namespace corvantis::mcp::front {

enum class HookOutcome {
    done,     // the hook is answered: exit 0
    handOver, // the full program decides, from the same input and with nothing changed yet
};

struct HookPlace {
    const char* home;     // $HOME
    const char* dataHome; // $XDG_DATA_HOME, or null
    long long nowMs;      // the wall clock, milliseconds since 1970
    int errorOut;         // where a refused mark is named
};

HookOutcome hookBeat(std::string_view input, const HookPlace& place);

// How long a mark waits for the clock's lock, each of the two times it asks: the full server's
// wait for any shared file.
inline constexpr int kHookLockWaitMs = TurnLock::writerWaitMs;

// The clock's instants (seconds with milliseconds) the front reads and writes itself: those
// from 1e9 up to 1e12 seconds, written the way the full server's JSON writer writes them.
// Writes `ms` / 1000 into `out` (room for 32) and returns its length, or 0 outside that range.
std::size_t writeSeconds(long long ms, char* out);
// Whether `text` is an instant in that range exactly as that writer writes it.
bool canonicalSeconds(std::string_view text);

} // namespace corvantis::mcp::front
