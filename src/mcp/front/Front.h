#pragma once

#include "mcp/front/FrontHandover.h"
#include "mcp/front/RequestClass.h"

#include <cstddef>

namespace corvantis::mcp::front {

// The front's own replies are the full server's bytes, captured from it when the program is
// built. Writes the reply `kind` owes (nothing for silent lines) to `out`.
void writeReply(int out, const LineClass& line);

// Called with the session so far when a line needs the full server; its result is the
// program's exit status.
using HandOver = int (*)(const CorvantisMcpHandover& handover, void* context);

// Serves `in` → `out` as the full server would, as long as every line is one the front can
// answer, then hands everything over. Returns 0 at the end of input.
int serve(int in, int out, HandOver handOver, void* context);

// Past these sizes the front stops holding bytes and hands over: an unended line this long is
// no request the front answers, and the answered lines are replayed to the server at a handover.
inline constexpr std::size_t kMaxUnendedLine = 1024 * 1024;
inline constexpr std::size_t kMaxAnswered = 1024 * 1024;

} // namespace corvantis::mcp::front
