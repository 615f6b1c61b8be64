#pragma once

#include "ledger/BlockDiff.h"
#include "ledger/BlockRow.h"
#include "ledger/HLC.h"
#include "ledger/Op.h"

#include <QString>
#include <future>
#include <memory>
#include <optional>
#include <vector>

namespace corvantis {

// Why the index is unavailable.
struct LedgerFault {
    enum class Kind { tooNew, cannotOpen, migrationFailed, vaultMismatch, corruptedMidSession };
    Kind kind = Kind::cannotOpen;
    int minReader = 0; // tooNew only

    static LedgerFault tooNew(int minReader) { return {Kind::tooNew, minReader}; }
    static LedgerFault of(Kind k) { return {k, 0}; }
    QString text() const; // the case name; tooNew(minReader: 2)
    friend bool operator==(const LedgerFault&, const LedgerFault&) = default;
};

// The first place where the index disagrees with a document.
struct DriftReport {
    QString path;
    int line = 0;
    QString rendered;
    QString onDisk;
    QString summary() const;
    friend bool operator==(const DriftReport&, const DriftReport&) = default;
};

struct ImportReport {
    std::vector<Op> ops;
    bool changed = false;
    int unparsableBlocks = 0;
    QString renderedSHA;
    bool drift = false;
    bool failed = false;

    static ImportReport unchanged() { return {}; }
    static ImportReport failure()
    {
        ImportReport r;
        r.failed = true;
        return r;
    }
    friend bool operator==(const ImportReport&, const ImportReport&) = default;
};

// An app write diffed and labelled, waiting for the file write before it is committed.
struct StagedWrite {
    QString fileID;
    QString batchID;
    HLC hlc;
    std::vector<Op> ops;
    std::vector<BlockRow> rows;
    // The digest of the text written, worked out on another thread while the write goes on:
    // hashing the whole document was the largest part of a one-line write. `willContain` is
    // that text (shared, not copied), for the read that follows the write.
    std::shared_future<QString> expectedDigest;
    QString willContain;
    // The digest of what the rows render, only when that is not the text written.
    std::optional<QString> renderedOther;
    QString expectedSHA() const { return expectedDigest.valid() ? expectedDigest.get() : QString(); }
    QString renderedSHA() const { return renderedOther ? *renderedOther : expectedSHA(); }
    BlockDiff::Tally tally;
    // The live rows the write was diffed against, so the commit stores only what changed; the
    // file's digest at that moment and the new text cut, so the commit can keep the rows in
    // memory for the next fold. Shared with the rows the ledger keeps in memory when those
    // were all live: ten thousand rows copied per write were most of its staging.
    std::shared_ptr<const std::vector<BlockRow>> previous;
    std::optional<QString> baseSHA;
    BlockDiff::Fold::Cut cut;
    // A write staged on the blocks it touched alone, with an unchanged block on either side:
    // `rows` and `cut` then hold that stretch only, and the rest of the file stands as the
    // rows staged against have it. Copying ten thousand unchanged rows, and hashing their ids,
    // was most of a one-line write.
    struct Stretch {
        qsizetype firstRow = 0;  // the stretch's first live row, before and after
        qsizetype rowsBefore = 0; // live rows the stretch replaces
        qsizetype rowsAfter = 0;  // live rows it holds now
        qsizetype firstLine = 0;
        qsizetype linesBefore = 0;
        friend bool operator==(const Stretch&, const Stretch&) = default;
    };
    std::optional<Stretch> stretch;
    // A stretch staged on rows read by their places alone, the first write after the store
    // opened: `previous` then holds the live rows from rank `from` on that the stretch needed,
    // not the whole file, which had `liveRows` live rows. Reading every row of a ten-thousand-
    // task file was most of that write.
    struct Range {
        qsizetype from = 0;
        qsizetype liveRows = 0;
        friend bool operator==(const Range&, const Range&) = default;
    };
    std::optional<Range> range;
    friend bool operator==(const StagedWrite&, const StagedWrite&) = default;
};

enum class CommitOutcome { committed, drifted, failed };

} // namespace corvantis
