// The full server as a module the Qt-free `CorvantisMCP` front loads on the first request it
// leaves to Qt, for a `hook beat` input it hands over, and at once for the other hooks and the
// call command.
#include "mcp/Program.h"
#include "mcp/front/FrontHandover.h"
#include "util/LocalTime.h"

#include <type_traits>

extern "C" __attribute__((visibility("default"))) int corvantis_mcp_main(int argc, char** argv,
                                                                         const CorvantisMcpHandover* handover)
{
    corvantis::LocalTime::settleProcessZone();
    return corvantis::mcp::runProgram(argc, argv, handover);
}

// The loader's type for the entry must stay the one the front calls through.
static_assert(std::is_same_v<decltype(&corvantis_mcp_main), CorvantisMcpMain>);
