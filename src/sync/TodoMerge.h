#pragma once

#include "sync/BlockIdentity.h"
#include "sync/BlockMerge.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// Merges of todos.md, and the base-less unions of todos.md and done.md.
namespace corvantis::TodoMerge {

// todos.md cut into the preamble and one block per task line (the ledger's cut): a block holds
// the task line, its note lines, and the lines after them up to the next task line. The key is
// the title, "##" and the title's occurrence number; no context, epoch 0.
BlockMerge::Parsed cut(const QString& text);
// Without keys (`keyed` false) the cut holds what render verification compares, sooner.
BlockMerge::Parsed cutLines(const QStringList& lines, bool keyed = true);

// Three-way merge with the completion rule. With `ids` that fit, blocks match by id; otherwise
// each side is lined up with the base (see BaseAlignment) and blocks match by that.
BlockMerge::Result threeWay(const QString& base, const QString& local, const QString& server,
                            const std::optional<BlockIdentity>& ids = std::nullopt);

struct Union {
    QString text;
    int added = 0; // tasks or entries taken from the other side
    std::vector<MergeOverride> overrides;
    friend bool operator==(const Union&, const Union&) = default;
};

// The current text whole, plus the other text's tasks whose title it lacks, each with its
// notes. With a base (the last agreed text; empty when there is none) the union also respects
// what either side did since: a task deleted on one side is not brought back, and a task
// ticked on either side is never reopened.
Union unionTodos(const QString& current, const QString& other, const QString& base = {});

// The current done log plus the entries and day lines only the other has, day by day, each
// with its notes. With a base, entries deleted or moved to another day on either side stay
// gone from where they were.
Union unionDone(const QString& current, const QString& other, const QString& base = {});

// The heavier of two texts (more non-blank lines); the current text wins ties.
QString pickMemory(const QString& current, const QString& other);
qsizetype weight(const QString& text);

} // namespace corvantis::TodoMerge
