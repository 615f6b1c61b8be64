#pragma once

#include "vault/TodoItem.h"

#include <QStringList>
#include <QUuid>

#include <optional>

// Finding again, in the lines of todos.md as they are now, the task a screen showed a moment
// ago, while agents, editors and sync change the file underneath.
//
// A screen hands over the task as the store gave it: a TodoItem from the plan, the proposals or
// the removal requests, unaltered. That item names the line as it was read: `lineIndex` is where
// the line stood, and `id` is its stable identity — the line without its timer, spent, ran,
// remind and remove tokens, counted among identical lines above it — so the same id at the same
// place means the same line, whatever timing or reminders changed on it meanwhile. An item
// built by hand (no id) is known by its title alone.
namespace corvantis::TaskLookup {

// The kinds of line that can hold the task an operation means; an operation on an open task
// never acts on a ticked-off or proposed line of the same title.
inline constexpr unsigned open = 1;
inline constexpr unsigned done = 2;
inline constexpr unsigned proposed = 4;
inline constexpr unsigned anyKind = open | done | proposed;

struct Result {
    enum class Outcome { found, missing, ambiguous };
    Outcome outcome = Outcome::missing;
    int index = -1; // the line, when found

    bool found() const { return outcome == Outcome::found; }
};

// In order, among lines of the kinds asked for:
// 1. the line at the remembered place, when it is still the task's line (its identity, or for
//    an item without one its title);
// 2. unless only the place counts: the line that carries the task's identity now (the line
//    moved), when it is the only line reading so; identical lines make it ambiguous;
// 3. unless only the place counts: the one line with the task's title (its tokens changed
//    meanwhile); two or more make it ambiguous.
// A task whose line is gone, or whose title only other kinds of line carry, is missing.
Result find(const QStringList& lines, const TodoItem& task, unsigned kinds, bool placeOnly = false);

// The stable identity the task parser gives the task line at `index` of `lines`; none for a
// line that is not a task line.
std::optional<QUuid> idAt(const QStringList& lines, qsizetype index);

// The kind of a task line (open, done or proposed); 0 for any other line.
unsigned kindOf(QStringView line);

} // namespace corvantis::TaskLookup
