#pragma once

#include <QString>

namespace corvantis::mcp {

// The calibration and working-hours lines list_tasks opens with, each block ending in "\n".
QString planningReadouts();

} // namespace corvantis::mcp
