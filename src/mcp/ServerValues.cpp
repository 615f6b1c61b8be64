/*
 * Holds one process-wide set of values, created on first use and filled in by initialiseValues,
 * which must run before the paths are read.
 */
#include "mcp/ServerValues.h"

#include "mcp/AgentBridge.h"

#include <QDir>

namespace corvantis::mcp {

ServerValues& values()
{
    static ServerValues v;
    return v;
}

void initialiseValues(const QString& home)
{
    ServerValues& v = values();
    v.home = home;
    v.schedulerDir = home + QStringLiteral("/scheduler");
    v.todosPath = v.schedulerDir + QStringLiteral("/todos.md");
    v.memoryPath = v.schedulerDir + QStringLiteral("/memory.md");
    v.donePath = v.schedulerDir + QStringLiteral("/done.md");
    v.ideasPath = v.schedulerDir + QStringLiteral("/ideas.md");
    v.learnedPath = v.schedulerDir + QStringLiteral("/learned.md");
    v.agentSession = bridge::currentSession();
    v.agentName = bridge::agentName(std::nullopt);
    // Takes the default from a fresh object, so initialising again also undoes a changed wait.
    // argv0 is left alone.
    v.lockWaitMs = ServerValues().lockWaitMs;
}

void initialiseValues()
{
    QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty())
        home = QDir::homePath();
    initialiseValues(home);
}

} // namespace corvantis::mcp
