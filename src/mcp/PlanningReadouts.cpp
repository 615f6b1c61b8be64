#include "mcp/PlanningReadouts.h"

namespace corvantis::mcp {

QString planningReadouts()
{
    return QString();
}

} // namespace corvantis::mcp
