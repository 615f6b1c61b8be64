#pragma once

#include "mcp/front/FrontHandover.h"

namespace corvantis::mcp {

// Takes over a session the Qt-free front began: the lines it answered are handled again with
// their replies held back (an `initialize` names the agent), then the rest of its bytes and
// of `in` are served as `serve` would. Returns 0 at the end of input.
int serveHandedOver(int in, int out, const CorvantisMcpHandover& handover);

} // namespace corvantis::mcp
