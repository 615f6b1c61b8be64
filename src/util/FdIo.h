#pragma once

#include <cstddef>

// Plain POSIX with no Qt, for the agents' server's Qt-free front as much as for the server.
namespace corvantis::FdIo {

// Writes every byte, resuming after interrupted and partial writes; false on an error.
bool writeAll(int fd, const char* data, std::size_t size);

} // namespace corvantis::FdIo
