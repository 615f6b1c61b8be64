#pragma once

#include <QString>

namespace corvantis {

// One version of a piece of text that a merge set aside. Merges never drop text silently:
// each loss is listed, so the sync engine can commit the vault before local text is replaced
// and tell the person what took the other side's version.
struct MergeOverride {
    enum class Kind {
        editConflict,   // both sides changed a block differently; one version was kept
        completion,     // a completion state was kept, and the other side's edit of that task
                        // (title, tokens, notes) went with the losing state
        preamble,       // both sides changed the lines above the first block differently
        lighterVersion, // memory.md could not be merged by section; the heavier version stayed
        ideaEdit,       // an idea both sides hold in different versions; the local one stayed
        briefing,       // the briefing took the server's text
        unionKept,      // a base-less union kept its own version of a task the other side changed
    };
    enum class Side { local, server };

    Kind kind = Kind::editConflict;
    Side lost = Side::local; // whose version was set aside
    QString what;            // the set-aside version's first line, trimmed, to name it

    friend bool operator==(const MergeOverride&, const MergeOverride&) = default;
};

} // namespace corvantis
