/*
 * Passes the server's questions on to the agent records and keeps no state: currentSession reads
 * the process environment anew on each call and copies out three fields.
 */
#include "mcp/AgentBridge.h"

#include "agentrecords/AgentContract.h"
#include "agentrecords/AgentLog.h"

#include <QProcessEnvironment>

namespace corvantis::mcp::bridge {

SessionInfo currentSession()
{
    const AgentLog::Session s = AgentLog::session(QProcessEnvironment::systemEnvironment());
    return {s.id, s.client, s.cwd};
}

QString agentName(const std::optional<QString>& clientName)
{
    return AgentContract::agentName(clientName);
}

QString instructions()
{
    return AgentContract::instructions();
}

} // namespace corvantis::mcp::bridge
