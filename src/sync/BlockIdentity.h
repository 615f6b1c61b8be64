#pragma once

#include "sync/BlockMerge.h"

#include <QStringList>
#include <optional>
#include <vector>

namespace corvantis {

// The stable ids of the blocks of one document's three cuts (base, local, server), positional:
// element i belongs to block i of that side. With them a merge matches a renamed task with
// itself instead of seeing it deleted and added.
struct BlockIdentity {
    std::optional<QStringList> baseIDs; // none when the merge base carries no ids
    QStringList localIDs;
    QStringList serverIDs;
    std::vector<qint64> localEpochs;
    std::vector<qint64> serverEpochs;

    struct Sides {
        BlockMerge::Parsed base;
        BlockMerge::Parsed local;
        BlockMerge::Parsed server;
        friend bool operator==(const Sides&, const Sides&) = default;
    };
    // The three sides keyed "id:" + id with their state epochs installed, or none when the ids
    // do not fit the cuts (a count differs from a side's blocks, or a list repeats an id).
    std::optional<Sides> applying(const BlockMerge::Parsed& base, const BlockMerge::Parsed& local,
                                  const BlockMerge::Parsed& server) const;

    friend bool operator==(const BlockIdentity&, const BlockIdentity&) = default;
};

} // namespace corvantis
