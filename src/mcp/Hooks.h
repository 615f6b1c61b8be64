#pragma once

#include <QString>
#include <QStringList>

namespace corvantis::mcp {

// `hook beat`: records the agent session's activity mark from the hook's JSON.
int hookBeat(const QByteArray& input);
// `hook`: prints the optional hook reply for the agent.
int hookReply(int in, int out);
// `call …`: the blocking call command; returns the exit status.
int runCallCommand(const QStringList& arguments, const QString& argv0);

// Reads a descriptor to its end.
QByteArray readAll(int fd);

} // namespace corvantis::mcp
