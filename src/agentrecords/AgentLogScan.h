#pragma once

#include <cstddef>
#include <string_view>

// The agent log's share of a hook's decision in plain C++ with no Qt. A hook runs on every
// tool use of an agent and the log keeps thousands of entries, so only the elements that name
// the session are decoded. The full server (Hooks) and the agents' server's Qt-free front both
// find those elements and judge them through these functions.
namespace corvantis::AgentLogScan {

// Hands each element of the JSON array `bytes` that holds `needle` to `take`, as its byte
// range found without decoding it (the rest are only stepped over). Whether the text is an
// array at all: when not, what was taken counts for nothing.
bool elementsHolding(std::string_view bytes, std::string_view needle,
                     void (*take)(std::string_view element, void* context), void* context);

// One of the session's entries, as far as its open declarations go. A title is any byte string
// that is equal exactly when the titles are.
struct Declared {
    enum class Kind { started, reminded, released };
    Kind kind = Kind::started;
    std::string_view title;
    double at = 0; // milliseconds since 1970
};

// Whether any task the entries started since `sinceMs` is still open: its latest start comes
// after its latest release in that time, and after the epoch.
bool anyOpen(const Declared* entries, std::size_t count, double sinceMs);

} // namespace corvantis::AgentLogScan
