#pragma once

#include "mcp/ServerValues.h"

#include <QString>
#include <optional>

// The one place where the server meets the shared agent records: the session it serves, the
// name it signs with and the instruction text it hands to agents.
namespace corvantis::mcp::bridge {

SessionInfo currentSession();
QString agentName(const std::optional<QString>& clientName);
QString instructions();

} // namespace corvantis::mcp::bridge
