#pragma once

#include "sync/MergeOverride.h"

#include <QString>
#include <vector>

// What a merge set aside, as the one-line notice the person reads. A version of the other side
// that a merge set aside is told as plainly as a local one: it exists nowhere else on this
// computer, and the other computer that wrote it will take this merge without a word.
namespace corvantis::MergeNotice {

// "2 line(s) in todos.md took the other side's version", "1 line(s) from the other side in
// todos.md were set aside", or both in one sentence, then " — " and the first few set-aside
// versions by name; empty when nothing was set aside.
QString text(const QString& name, const std::vector<MergeOverride>& overrides);

// How a set-aside version is named: a task or log entry by its title, anything else by its
// first line.
QString named(const MergeOverride& override);

} // namespace corvantis::MergeNotice
