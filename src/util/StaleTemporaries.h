#pragma once

#include <string_view>

// Plain POSIX with no Qt, so the agents' server can sweep before it loads Qt at all.
namespace corvantis::StaleTemporaries {

// "." + document + "." + one to eight lower-case hex digits + ".tmp", as vault writes name them.
bool isOwnTemporary(std::string_view name);

// Removes the temporaries in `folder` whose writer died, never one a live writer holds; how many.
int sweep(const char* folder);

} // namespace corvantis::StaleTemporaries
