#pragma once

#include "sync/BlockIdentity.h"
#include "sync/BlockMerge.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <optional>

namespace corvantis {

// Decides what the merge of two diverged versions of a document produces: the document's
// three-way merge, render-verified; a merge that does not verify is refused (nothing is
// written), and after three refusals in a row the document takes its base-less union for the
// rest of the run. Held in memory by the sync engine, keyed by state key.
struct MergeSafety {
    QHash<QString, int> refusals; // refusals in a row since the last merge that verified
    QSet<QString> fallback;       // keys merged base-less from now on

    struct Prepared {
        std::optional<BlockMerge::Result> result; // none when the merge was refused
        bool refused = false;  // render verification refused the merge this time
        bool fellBack = false; // this refusal switched the key to the base-less union
        friend bool operator==(const Prepared&, const Prepared&) = default;
    };

    // `base` is the stored merge base (empty when there is none); `ids` the block identities
    // of the three texts, when the store has ones that fit.
    Prepared prepare(const QString& name, const QString& scope, const QString& base,
                     const QString& local, const QString& server,
                     const std::optional<BlockIdentity>& ids = std::nullopt);

    friend bool operator==(const MergeSafety&, const MergeSafety&) = default;
};

} // namespace corvantis
