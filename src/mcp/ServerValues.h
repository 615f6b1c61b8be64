#pragma once

#include "util/VaultLock.h"

#include <QString>
#include <optional>

namespace corvantis::mcp {

// Who the running agent session is, as the agent's environment tells it.
struct SessionInfo {
    QString id;
    QString client;
    std::optional<QString> cwd;
    bool operator==(const SessionInfo&) const = default;
};

// The values fixed when the program starts. The vault is always ~/scheduler: the server is
// started by agents from their own configuration, which knows nothing of another vault.
struct ServerValues {
    QString home;
    QString schedulerDir;
    QString todosPath;
    QString memoryPath;
    QString donePath;
    QString ideasPath;
    QString learnedPath;
    SessionInfo agentSession;
    // The name writes are signed with; every `initialize` renames it.
    QString agentName;
    // Argument 0 of the process, as it was started.
    QString argv0;
    // How long an editing tool waits for another writer's hold on the vault before it refuses.
    int lockWaitMs = VaultLock::defaultWaitMs;
};

// The process-wide values; initialise() builds them from $HOME and the environment.
ServerValues& values();
void initialiseValues();
// Same, for a given home folder (tests point it at a temporary folder).
void initialiseValues(const QString& home);

} // namespace corvantis::mcp
