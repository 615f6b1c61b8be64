#pragma once

#include "sync/BlockMerge.h"

#include <QString>

// memory.md merged by "## " section, or, when its sections cannot be told apart, the heavier
// version kept whole.
namespace corvantis::MemoryMerge {

// Sections: a "## " heading line and every line after it up to the next one (deeper headings
// stay inside). Key: the trimmed heading, "##" and its occurrence number.
BlockMerge::Parsed cut(const QString& text);

// Never carries blocks. When local or server has no section, or any side has the same heading
// twice, the heavier of local and server stays, and the lighter one is listed as set aside
// when it held an edit of its own.
BlockMerge::Result threeWay(const QString& base, const QString& local, const QString& server);

// The heavier of local and server (more non-blank lines; local wins ties), with the lighter
// version listed as set aside when it holds an edit of its own (it differs from the base).
BlockMerge::Result heavier(const QString& local, const QString& server, const QString& base);

} // namespace corvantis::MemoryMerge
