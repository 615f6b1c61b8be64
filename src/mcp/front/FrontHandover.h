#pragma once

#include <cstddef>

// What the Qt-free front hands to the full server when a request needs it: every byte it has
// read, split where its own answers end, so the server rebuilds the session's state from the
// lines already answered (without answering them again) and goes on with the rest.
extern "C" {

struct CorvantisMcpHandover {
    const char* answered;    // whole lines the front already replied to, LF included
    std::size_t answeredSize;
    const char* unread;      // the bytes after them, possibly ending inside a line
    std::size_t unreadSize;
    int ended;               // nonzero when the input had already ended
};

// The full program's entry in the server module: the command line as given, and the front's
// bytes when it has served the session so far (null otherwise).
using CorvantisMcpMain = int (*)(int argc, char** argv, const CorvantisMcpHandover* handover);

} // extern "C"

#define CORVANTIS_MCP_MAIN_SYMBOL "corvantis_mcp_main"
