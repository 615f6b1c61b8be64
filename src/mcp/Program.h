#pragma once

struct CorvantisMcpHandover;

namespace corvantis::mcp {

// The program's entry: picks the mode from the command line (hook beat, hook, call, server).
// A server session the Qt-free front began comes with what it has read and answered.
int runProgram(int argc, char** argv, const CorvantisMcpHandover* handover = nullptr);

} // namespace corvantis::mcp
