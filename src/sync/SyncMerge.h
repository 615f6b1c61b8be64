#pragma once

#include "sync/BlockIdentity.h"
#include "sync/BlockMerge.h"

#include <QString>
#include <optional>

// One document's merge as the sync engine runs it: the document's own three-way merge against
// the last agreed text (todos.md and done.md by block with the completion rule, memory.md by
// section), or its base-less union, followed by render verification.
namespace corvantis::SyncMerge {

struct Outcome {
    BlockMerge::Result result; // the merged text, what it set aside, and its blocks if any
    bool verified = true;      // the text reads back as the blocks it was assembled from
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

// `base` is the last agreed text; without one (none recorded, or lost) the three-way merges
// run against the empty text, as the first agreement does. briefing.md, ideas.md and
// learned.md always take their base-less merge, which never fails verification.
Outcome threeWay(const QString& name, const QString& base, const QString& local,
                 const QString& server, const std::optional<BlockIdentity>& ids = std::nullopt);

// The base-less union (with the base, when known, to keep deletions deleted).
Outcome baseless(const QString& name, const QString& local, const QString& server,
                 const QString& base = {});

} // namespace corvantis::SyncMerge
