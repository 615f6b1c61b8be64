#pragma once

#include "sync/BlockMerge.h"
#include "sync/IdentityManifest.h"

#include <QHash>
#include <QStringList>
#include <optional>
#include <vector>

// Pairs the local blocks of a document with the server's blocks that a fetched manifest
// describes, so the local blocks take the ids the other device knows them by.
namespace corvantis::IdentityMatcher {

struct Match {
    QStringList ids;            // the id each local block takes, in local order
    QHash<qsizetype, qsizetype> pairs; // local index to server index
    qsizetype missed = 0;       // local blocks left without a server partner
    qsizetype ambiguous = 0;    // ids that would repeat; when above 0 nothing is paired
    friend bool operator==(const Match&, const Match&) = default;
};

// None unless the manifest file describes exactly the server's blocks and no id list repeats.
std::optional<Match> match(const std::vector<BlockMerge::Block>& local, const QStringList& localIDs,
                           const std::vector<BlockMerge::Block>& server,
                           const IdentityManifest::File& remote);

} // namespace corvantis::IdentityMatcher
