#pragma once

#include "ledger/BlockRow.h"
#include "ledger/Blockify.h"
#include "ledger/HLC.h"
#include "ledger/Op.h"

#include <QSet>
#include <functional>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

namespace corvantis::BlockDiff {

// One step of an edit script between two line arrays (0-based indexes into the whole arrays).
struct LineEdit {
    enum class Kind { keep, insert, remove };
    Kind kind = Kind::keep;
    int prev = -1; // keep, remove
    int next = -1; // keep, insert

    static LineEdit keep(int p, int n) { return {Kind::keep, p, n}; }
    static LineEdit insert(int n) { return {Kind::insert, -1, n}; }
    static LineEdit remove(int p) { return {Kind::remove, p, -1}; }
    friend bool operator==(const LineEdit&, const LineEdit&) = default;
};

// Common ends are trimmed first; the middle is interned to integers and diffed with a Myers
// search bounded to 20000 middle lines and 2000 iterations (beyond that the whole middle reads
// as replaced). Within a run of changes, deletes come before inserts.
std::vector<LineEdit> diffLines(const QStringList& previous, const QStringList& current);

std::vector<std::optional<int>> anchor(const std::vector<RawBlock>& previous,
                                       const std::vector<RawBlock>& current,
                                       const std::vector<LineEdit>& script);

std::set<int> movedIndices(const std::vector<std::optional<int>>& anchors);

struct Tally {
    int resurrections = 0;
    int dayMoves = 0;
    int markerMints = 0;
    int deanchors = 0;
    int headerDenormalised = 0;
    bool isZero() const { return *this == Tally{}; }
    Tally& operator+=(const Tally& o);
    friend bool operator==(const Tally&, const Tally&) = default;
};

// What happened to every block of a document between its stored rows and its new lines.
struct Fold {
    FileKey file = FileKey::todos;
    HLC hlc;
    // The stored rows without a tombstone, by ordinal; they point into `previous`, which must
    // outlive the fold (a fold is computed and taken apart at once).
    std::vector<const BlockRow*> live;
    std::vector<RawBlock> previousBlocks;
    std::vector<RawBlock> currentBlocks;
    std::vector<std::optional<int>> anchors;
    std::set<int> moved;
    // Kept as the rows keep them: ten thousand minted ids as text were most of an import's peak.
    std::vector<BlockID> ids;
    std::vector<std::optional<Op::Verb>> verbs;
    std::vector<BlockRow> rows; // one per current block in order, then the tombstones
    std::vector<int> dropped;
    Tally tally;

    // The live rows' text, already cut: the lines and blocks of the text the rows were made
    // from. A caller that still holds them from the fold that made the rows passes them in
    // and spares cutting the stored text again.
    struct Cut {
        QStringList lines;
        std::vector<RawBlock> blocks;
        // The blocks as the kept rows hold them (Ledger::keepRows): each one's kind and head
        // line only, with `blocks` left empty. A RawBlock emptied of its lists still took 64
        // bytes, a megabyte of a large vault's peak; whoever needs a stretch's blocks whole
        // cuts its lines again.
        struct Head {
            int line = 0;
            BlockKind kind = BlockKind::text;
            friend bool operator==(const Head&, const Head&) = default;
        };
        std::vector<Head> heads;

        bool hollow() const { return blocks.empty() && !heads.empty(); }
        size_t blockCount() const { return hollow() ? heads.size() : blocks.size(); }
        int headLine(size_t b) const { return hollow() ? heads[b].line : blocks[b].headLineIndex; }
        BlockKind kindAt(size_t b) const { return hollow() ? heads[b].kind : blocks[b].kind; }
        // Turns `blocks` into `heads`, releasing the blocks.
        void hollowOut();
    };

    // What a fold of a part of a document (the blocks a write touched, with an unchanged
    // block on either side) needs of the rest: the day in force where the part starts, and the
    // ids the rows outside it hold, which a derived id must not take.
    struct Surroundings {
        std::optional<QString> day;
        const QSet<QString>* ids = nullptr;
    };

    Fold(FileKey file, const std::vector<BlockRow>& previous, const QStringList& current,
         const HLC& at, const Cut* previousCut = nullptr, const Surroundings* around = nullptr);

    static Op::Verb verb(const BlockRow& from, const RawBlock& to);
};

struct FoldResult {
    std::vector<Op> ops;
    std::vector<BlockRow> rows;
    Tally tally;
    Fold::Cut cut; // the new text cut, for the next fold of these rows
};

// The operations a fold logs, handed to `take` at most `chunk` at a time (`take` may empty the
// vector it is given): the import of a whole file stores them a stretch at a time instead of
// holding an operation, with its field map, per block of the document at once.
void operations(const Fold& fold, Op::Origin origin, const QString& device, const QString& batch,
                size_t chunk, const std::function<void(std::vector<Op>&)>& take);

FoldResult operationsAndTally(FileKey file, const std::vector<BlockRow>& previous,
                              const QStringList& current, const HLC& at, Op::Origin origin,
                              const QString& device, const QString& batch,
                              const Fold::Cut* previousCut = nullptr,
                              const Fold::Surroundings* around = nullptr);

// The field maps logged with operations.
FieldMap fieldsOf(const BlockRow& row);
FieldMap changedFields(const BlockRow& from, const BlockRow& to);

} // namespace corvantis::BlockDiff
