#pragma once

#include <vector>

namespace corvantis::mcp {

// One UTF-8 JSON object {name, description, inputSchema} per tool, in catalogue order.
std::vector<const char*> toolCatalogueJson();

} // namespace corvantis::mcp
