#pragma once

// Makes CallBox::postChanged() send the calls-changed signal on the session bus. The bus code
// sits in a module beside the executable and is loaded by the first post, so a process that
// never posts (the hook commands) starts without the D-Bus libraries. Without the module or
// without a bus, posting does nothing: the calls desk also watches the folder.
namespace corvantis::mcp {

void installCallsChangedPoster();

} // namespace corvantis::mcp
