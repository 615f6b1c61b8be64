#pragma once

#include <QString>
#include <optional>
#include <sys/types.h>

namespace corvantis::mcp::CallCommand {

// SIGINT, SIGTERM and SIGHUP stop being fatal and only ask the wait to withdraw the call.
namespace StopFlag {
void install();
bool raised();
void raiseForTest();
} // namespace StopFlag

// Holds until the call has an answer, then prints its word; gives the exit status.
int wait(const QString& id, const std::optional<QString>& check);

// The agent's check: `/bin/sh -c CHECK` in a process group of its own; -1 when it cannot start.
pid_t runCheck(const QString& check);
// Starts the app that sits beside this executable, detached, unless it is already running.
void launchApp();

} // namespace corvantis::mcp::CallCommand
