#pragma once

namespace corvantis::mcp {

// The program's entry: picks the mode from the command line (hook beat, hook, call, server).
int runProgram(int argc, char** argv);

} // namespace corvantis::mcp
