#pragma once

#include <string_view>

namespace corvantis::mcp::front {

// What the front knows for certain about one request line, judged the way the full server
// would judge it. Anything it is not sure of is `other`: the full server's to answer.
enum class LineKind {
    silent,      // the server sends nothing back (blank, not an object, no method, a notification)
    initialize,
    toolsList,
    other,
};

struct LineClass {
    LineKind kind = LineKind::other;
    bool hasId = false;
    // The id's JSON text exactly as the server would write it back (for the two answered kinds).
    std::string_view id;
};

// One line as the server's line reader delivers it: without its LF and one CR before it.
LineClass classify(std::string_view line);

} // namespace corvantis::mcp::front
