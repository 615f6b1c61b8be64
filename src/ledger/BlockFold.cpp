/*
 * Folds a document's new lines onto its stored rows and turns the result into operations. The Fold
 * constructor cuts both texts into blocks, anchors new blocks to live rows through a line diff,
 * settles an id for each block, then builds the new rows and tombstones for the rows nothing
 * continues. operations() only reads the finished fold. The vectors currentBlocks, anchors, ids
 * and verbs share one index, and rows follows it for its first n entries, so the tombstones must
 * stay behind them.
 */
#include "ledger/BlockDiff.h"
#include "ledger/Mirror.h"

#include "util/DocSyncHash.h"
#include "records/IdeaHeader.h"
#include "util/Text.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace corvantis::BlockDiff {

Tally& Tally::operator+=(const Tally& o)
{
    resurrections += o.resurrections;
    dayMoves += o.dayMoves;
    markerMints += o.markerMints;
    deanchors += o.deanchors;
    headerDenormalised += o.headerDenormalised;
    return *this;
}

namespace {

QString headOf(const RawBlock& b)
{
    return b.lines.isEmpty() ? QString() : b.lines.front();
}

// Whether `raw` is the block's lines and trailing lines joined with "\n", without joining them.
bool rawIs(const QString& raw, const RawBlock& b)
{
    // Walks `raw` with a cursor. Lines "a", "b" and one empty trailing line match "a\nb\n": each
    // piece but the first must be preceded by a newline, and the empty last piece only moves past
    // its separator.
    qsizetype pos = 0;
    bool first = true;
    auto piece = [&](const QString& line) {
        if (!first) {
            if (pos >= raw.size() || raw[pos] != u'\n')
                return false;
            ++pos;
        }
        first = false;
        if (QStringView(raw).mid(pos, line.size()) != line)
            return false;
        pos += line.size();
        return true;
    };
    for (const QString& l : b.lines)
        if (!piece(l))
            return false;
    for (const QString& l : b.trailing)
        if (!piece(l))
            return false;
    // Without this a raw text that merely begins with the block's text would pass.
    return pos == raw.size();
}

QString rawOf(const RawBlock& b)
{
    QStringList all = b.lines;
    all.append(b.trailing);
    return all.join(u'\n');
}

} // namespace

void Fold::Cut::hollowOut()
{
    // Also reached on a second call, when the blocks are already gone; returning here keeps the
    // heads made the first time.
    if (blocks.empty())
        return;
    heads.clear();
    heads.reserve(blocks.size());
    for (const RawBlock& b : blocks)
        heads.push_back({b.headLineIndex, b.kind});
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    std::vector<RawBlock>().swap(blocks);
}

// Compares the state of the stored head line with that of the new one. 0 to 1 is accept, 1 to 2
// complete and 2 to 1 uncomplete. All else is a plain edit, such as 0 to 2 or a block whose new
// head line has no state.
Op::Verb Fold::verb(const BlockRow& from, const RawBlock& to)
{
    const auto next = BlockTokens::state(headOf(to));
    const auto old = BlockTokens::state(BlockText::firstLine(from.raw, from.kind));
    if (!next)
        return Op::Verb::edit;
    if (old == 0 && *next == 1)
        return Op::Verb::accept;
    if (old == 2 && *next == 1)
        return Op::Verb::uncomplete;
    if (old == 1 && *next == 2)
        return Op::Verb::complete;
    return Op::Verb::edit;
}

Fold::Fold(FileKey f, const std::vector<BlockRow>& previous, const QStringList& current,
           const HLC& at, const Cut* previousCut, const Surroundings* around)
    : file(f), hlc(at)
{
    const QString stamp = at.text();
    const QString vaultScope = QStringLiteral("vault");
    const FileKind kind = f == FileKey::done ? FileKind::done : FileKind::todos;

    live = Mirror::liveInOrder(previous);

    QStringList oldLines;
    // The cut must come from these very rows. When its block count differs from the number of live
    // rows, the stored text is cut instead.
    if (previousCut && previousCut->blockCount() == live.size()) {
        oldLines = previousCut->lines;
        // A kept cut holds its blocks hollow (kinds and head lines only): its lines are cut again.
        if (previousCut->hollow())
            previousBlocks = Blockify::blocks(oldLines, kind);
        else
            previousBlocks = previousCut->blocks;
    } else {
        oldLines.reserve(qsizetype(live.size()));
        for (const BlockRow* r : live)
            oldLines.append(Blockify::lines(r->raw));
        previousBlocks = Blockify::blocks(oldLines, kind);
    }
    currentBlocks = Blockify::blocks(current, kind);
    const size_t n = currentBlocks.size();

    if (live.empty() && previousBlocks.empty()) {
        // Nothing stored to continue (a first import): every block is new, without a diff of
        // the whole document against nothing.
        anchors.assign(n, std::nullopt);
    } else if (previousBlocks.size() == live.size()) {
        // An anchor is an index into previousBlocks. It may be used on `live` below only because
        // both have the same length here, one block per row in the same order.
        anchors = BlockDiff::anchor(previousBlocks, currentBlocks,
                                    BlockDiff::diffLines(oldLines, current));
    } else {
        // The stored rows are not one block each of a text this cutter made: nothing can be
        // continued safely, so every block starts afresh.
        anchors.assign(n, std::nullopt);
        tally.deanchors = 1;
    }
    moved = movedIndices(anchors);

    // Only done.md derives ids, and only a derived id can meet one already taken.
    const bool derives = f != FileKey::todos;
    QSet<QString> taken;
    // Ids of tombstoned rows are left out on purpose of this set: an entry that was removed and is
    // written again can then take its old id, which the tally below counts as a resurrection.
    if (derives) {
        taken.reserve(qsizetype(live.size() + n));
        for (const BlockRow* r : live)
            taken.insert(r->id);
    }
    std::vector<std::optional<QString>> days(n);
    // The day carries down: a day heading sets it for itself and for the blocks below, up to the
    // next heading. A fold of a part starts with the day in force above it.
    std::optional<QString> day = around ? around->day : std::nullopt;
    ids.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const RawBlock& b = currentBlocks[i];
        if (b.kind == BlockKind::doneDay)
            day = headOf(b);
        days[i] = day;
        if (anchors[i]) {
            // Taken as the row keeps it, without a text made of it and read back.
            const BlockID& kept = ids.emplace_back(live[size_t(*anchors[i])]->id);
            if (derives)
                taken.insert(kept.text());
            continue;
        }
        QString id;
        if (f == FileKey::todos) {
            id = UUIDv7::mint(at.ms);
        } else if (b.kind == BlockKind::doneDay || b.kind == BlockKind::doneEntry) {
            // done.md ids derive from the day and the first line, so an entry written again
            // under its day gets its old id back.
            const QString d = day.value_or(QString());
            const QString head = headOf(b);
            // The salt separates entries with the same day and first line. The first of two equal
            // new entries gets salt 0; the second finds that id taken and gets salt 1. Ids held by
            // rows outside a partial fold count as taken too.
            qint64 salt = 0;
            auto derive = [&] {
                return QStringLiteral("done:") + d + u':' + IdeaHeader::derivedID(d, head, salt);
            };
            id = derive();
            while (taken.contains(id) || (around && around->ids && around->ids->contains(id))) {
                ++salt;
                id = derive();
            }
        } else {
            // Blocks of other kinds have no derived id. They get a minted one, and the tally
            // counts how many did.
            id = UUIDv7::mint(at.ms);
            tally.markerMints += 1;
        }
        ids.emplace_back(id);
        if (derives)
            taken.insert(id);
    }

    QSet<QString> tombstoned;
    for (const BlockRow& r : previous)
        if (r.deletedHLC())
            tombstoned.insert(r.id);
    for (size_t i = 0; i < n; ++i)
        if (!anchors[i] && tombstoned.contains(ids[i].text()))
            tally.resurrections += 1;

    // Tombstones follow for the live rows no block continues. Room for a tombstone of every
    // live row doubled the peak memory of a whole-file fold.
    size_t anchored = 0;
    for (size_t i = 0; i < n; ++i)
        anchored += anchors[i] ? 1 : 0;
    rows.reserve(n + (live.size() > anchored ? live.size() - anchored : 0));
    verbs.reserve(n);
    // Marks the live rows that some block continues. Those left unmarked become tombstones at the
    // end.
    std::vector<bool> continued(live.size(), false);
    for (size_t i = 0; i < n; ++i) {
        const RawBlock& b = currentBlocks[i];
        const BlockRow* prior = anchors[i] ? live[size_t(*anchors[i])] : nullptr;
        if (prior)
            continued[size_t(*anchors[i])] = true;
        // Two degrees of sameness. `same` means the raw text matches exactly; `changed` is false
        // also when only BlockText::text() of both agrees. In that second case the row is rebuilt,
        // but it gets no verb and keeps its updated stamp.
        const bool same = prior && rawIs(prior->raw, b);
        bool changed = true;
        if (prior) {
            changed = !same && BlockText::text(prior->raw) != BlockText::text(rawOf(b));
            // The same text under another day gets no verb, so the tally is what records it.
            if (!changed && prior->day() != days[i])
                tally.dayMoves += 1;
        }
        // Counted only for a heading that is new or changed, so one stored with outer spaces is
        // not counted again at each fold.
        if (changed && f == FileKey::done && b.kind == BlockKind::doneDay) {
            const QString head = headOf(b);
            if (head != Text::trimmed(head))
                tally.headerDenormalised += 1;
        }
        // Empty for a new block as well; operations() recognises that one by its missing anchor
        // and logs an add.
        const std::optional<Op::Verb> v =
            prior && changed ? std::optional(Fold::verb(*prior, b)) : std::nullopt;
        verbs.push_back(v);

        // A block whose text and day stand as they were reads into the very row it had; only
        // its position can differ.
        if (same && prior->day() == days[i] && prior->kind == b.kind) {
            // Copied in place: a further move of every unchanged row was a fifth of a fold.
            BlockRow& r = rows.emplace_back(*prior);
            r.ordinal = qint64(i);
            r.setScopeID(vaultScope);
            continue;
        }
        // Grows by one with each uncomplete, so 3 becomes 4, and is carried over unchanged
        // otherwise. A new block starts at 0.
        const qint64 epoch =
            (prior ? prior->stateEpoch : 0) + (v == Op::Verb::uncomplete ? 1 : 0);
        // A continued block keeps its creation stamp, and its updated stamp moves only when the
        // text changed. A new block gets this fold's stamp for both.
        BlockRow& made = rows.emplace_back(BlockRow::make(ids[i], QStringLiteral("vault"), f, int(i),
                                                          b, days[i], prior ? prior->createdHLC : stamp,
                                                          changed ? stamp : prior->updatedHLC, epoch));
        // A block rewritten in place keeps its place in the index.
        if (prior)
            made.position = prior->position;
    }
    for (size_t r = 0; r < live.size(); ++r) {
        if (continued[r])
            continue;
        // An index into `live`, not into `rows`: operations() uses it to reach the row as it was
        // before the tombstone.
        dropped.push_back(int(r));
        BlockRow t = *live[r];
        t.setDeletedHLC(stamp);
        rows.push_back(std::move(t));
    }
}

namespace {

std::optional<QString> numText(const std::optional<qint64>& v)
{
    if (!v)
        return std::nullopt;
    return QString::number(*v);
}

// Field name and reader, in the order the field maps list them.
struct FieldReader {
    const char16_t* key;
    std::optional<QString> (*read)(const BlockRow&, const BlockRow::Head&);
};

const std::vector<FieldReader>& fieldReaders()
{
    // "raw" has to stay first, because changedFields() writes the raw text under keys.front().
    static const std::vector<FieldReader> readers{
        {u"raw", [](const BlockRow& r, const BlockRow::Head&) { return std::optional(r.raw); }},
        {u"title", [](const BlockRow&, const BlockRow::Head& h) { return h.title; }},
        {u"project", [](const BlockRow&, const BlockRow::Head& h) { return h.project; }},
        {u"state", [](const BlockRow&, const BlockRow::Head& h) { return numText(h.state); }},
        {u"effort_min", [](const BlockRow&, const BlockRow::Head& h) { return numText(h.effortMin); }},
        {u"deadline", [](const BlockRow&, const BlockRow::Head& h) { return h.deadline; }},
        {u"defer_until", [](const BlockRow&, const BlockRow::Head& h) { return h.deferUntil; }},
        {u"kept", [](const BlockRow&, const BlockRow::Head& h) { return h.kept; }},
        {u"started", [](const BlockRow&, const BlockRow::Head& h) { return h.started; }},
        {u"priority", [](const BlockRow&, const BlockRow::Head& h) { return numText(h.priority); }},
        {u"block_class", [](const BlockRow&, const BlockRow::Head& h) { return h.blockClass; }},
        {u"carried", [](const BlockRow&, const BlockRow::Head& h) { return std::optional(QString::number(h.carried)); }},
        {u"by", [](const BlockRow&, const BlockRow::Head& h) { return h.by; }},
        {u"attach", [](const BlockRow&, const BlockRow::Head& h) { return h.attach; }},
        {u"owner", [](const BlockRow&, const BlockRow::Head& h) { return h.owner; }},
        {u"done_at", [](const BlockRow&, const BlockRow::Head& h) { return h.doneAt; }},
        {u"finished", [](const BlockRow&, const BlockRow::Head& h) { return h.finished; }},
        {u"day", [](const BlockRow& r, const BlockRow::Head&) { return r.day(); }},
        {u"at", [](const BlockRow&, const BlockRow::Head& h) { return h.at; }},
        {u"effort_raw", [](const BlockRow&, const BlockRow::Head& h) { return h.effortRaw; }},
    };
    return readers;
}

// The field names as strings made once: every map of every operation shares them, where a
// name made per entry was a quarter of a million small strings in the import of a large file.
const QStringList& fieldKeys()
{
    static const QStringList keys = [] {
        QStringList out;
        for (const FieldReader& s : fieldReaders())
            out.append(QString::fromUtf16(s.key));
        return out;
    }();
    return keys;
}

} // namespace

FieldMap fieldsOf(const BlockRow& row)
{
    FieldMap out;
    const QStringList& keys = fieldKeys();
    // Read once per row and passed to the readers, rather than worked out anew for each field.
    const BlockRow::Head head = row.head();
    for (qsizetype k = 0; k < keys.size(); ++k) {
        const FieldReader& s = fieldReaders()[size_t(k)];
        const QString& key = keys[k];
        // Zero is left out here, so an add without this field means zero. changedFields() has no
        // such exception: a change from 2 to 0 is logged as "0".
        if (key == u"carried") {
            if (head.carried != 0)
                out.insert(key, QString::number(head.carried));
            continue;
        }
        if (auto v = s.read(row, head))
            out.insert(key, *v);
    }
    return out;
}

FieldMap changedFields(const BlockRow& from, const BlockRow& to)
{
    FieldMap out;
    const QStringList& keys = fieldKeys();
    const BlockRow::Head fromHead = from.head();
    const BlockRow::Head toHead = to.head();
    // The raw text is logged with each change, whatever else differs, so the loop below skips it.
    out.insert(keys.front(), to.raw);
    for (qsizetype k = 0; k < keys.size(); ++k) {
        const FieldReader& s = fieldReaders()[size_t(k)];
        const QString& key = keys[k];
        if (key == u"raw")
            continue;
        const auto a = s.read(from, fromHead);
        const auto b = s.read(to, toHead);
        // A value that is gone goes in as an empty entry. That tells a cleared field from an
        // untouched one, which has no entry.
        if (a != b)
            out.insert(key, b);
    }
    return out;
}

// Logs the blocks in document order and the dropped rows after them. All operations share the
// fold's stamp and the batch, while each has an id of its own.
void operations(const Fold& fold, Op::Origin origin, const QString& device, const QString& batch,
                size_t chunk, const std::function<void(std::vector<Op>&)>& take)
{
    const HLC& at = fold.hlc;
    const QString fid = fileID(fold.file);
    auto base = [&](Op::Verb verb, const QString& entity) {
        Op op;
        op.opID = UUIDv7::mint(at.ms);
        op.scopeID = QStringLiteral("vault");
        op.fileID = fid;
        op.entityID = entity;
        op.verb = verb;
        op.origin = origin;
        op.deviceID = device;
        op.hlc = at;
        op.batchID = batch;
        return op;
    };
    const qsizetype n = qsizetype(fold.ids.size());
    // Neighbours are taken from the new order. The first block has no previous sibling and the
    // last no next one; only adds and moves carry a position.
    auto siblings = [&](Op& op, int i) {
        op.ordinal = i;
        if (i > 0)
            op.prevSibling = fold.ids[size_t(i - 1)].text();
        if (i + 1 < n)
            op.nextSibling = fold.ids[size_t(i + 1)].text();
    };
    // Counted first: a whole file imported afresh is an operation per block, and growing the
    // vector of them by doubling held half as many again at the peak of the import.
    size_t count = fold.dropped.size();
    // Mirrors the loop below: a new block is one operation, a continued one that was both changed
    // and moved is two, an untouched one none.
    for (int i = 0; i < int(n); ++i)
        count += !fold.anchors[size_t(i)] ? 1
                 : size_t(fold.verbs[size_t(i)] ? 1 : 0) + size_t(fold.moved.count(i));
    chunk = std::max<size_t>(chunk, 1);
    std::vector<Op> ops;
    ops.reserve(std::min(count, chunk));
    const auto push = [&](Op&& op) {
        ops.push_back(std::move(op));
        if (ops.size() >= chunk) {
            take(ops);
            // `take` may have moved the contents out or left them in place; clearing makes the
            // vector empty either way.
            ops.clear();
        }
    };
    for (int i = 0; i < int(n); ++i) {
        const BlockRow& row = fold.rows[size_t(i)];
        const auto& anchor = fold.anchors[size_t(i)];
        // A continued block with neither a verb nor a move logs nothing, even if its row was
        // rebuilt or its ordinal shifted.
        const bool logs = !anchor || fold.verbs[size_t(i)] || fold.moved.count(i);
        if (!logs)
            continue;
        const QString first = headOf(fold.currentBlocks[size_t(i)]);
        // The actor is read from the new head line, "by" before "from".
        std::optional<QString> actor = BlockTokens::value(QStringLiteral("by"), first);
        if (!actor)
            actor = BlockTokens::value(QStringLiteral("from"), first);
        if (!anchor) {
            Op op = base(Op::Verb::add, row.id);
            op.fields = fieldsOf(row);
            siblings(op, i);
            op.nextHash = DocSync::hash(row.raw);
            op.actor = actor;
            push(std::move(op));
            continue;
        }
        const BlockRow& prior = *fold.live[size_t(*anchor)];
        // A block both changed and moved logs the change first and then the move, and both carry
        // the same pair of hashes.
        if (const auto& v = fold.verbs[size_t(i)]) {
            Op op = base(*v, row.id);
            op.fields = changedFields(prior, row);
            op.prevHash = DocSync::hash(prior.raw);
            op.nextHash = DocSync::hash(row.raw);
            op.actor = actor;
            push(std::move(op));
        }
        if (fold.moved.count(i)) {
            Op op = base(Op::Verb::move, row.id);
            siblings(op, i);
            op.prevHash = DocSync::hash(prior.raw);
            op.nextHash = DocSync::hash(row.raw);
            op.actor = actor;
            push(std::move(op));
        }
    }
    for (int r : fold.dropped) {
        const BlockRow& prior = *fold.live[size_t(r)];
        // Dropping a row in state 0 reads as a rejection, in another state or none as a removal.
        // The operation has no next hash, since no text follows.
        Op op = base(prior.state() == 0 ? Op::Verb::reject : Op::Verb::remove, prior.id);
        op.prevHash = DocSync::hash(prior.raw);
        op.actor = BlockTokens::value(QStringLiteral("by"), BlockText::firstLine(prior.raw, prior.kind));
        push(std::move(op));
    }
    // Hands over the last, partly filled stretch. With nothing to log, `take` is never called.
    if (!ops.empty())
        take(ops);
}

FoldResult operationsAndTally(FileKey file, const std::vector<BlockRow>& previous,
                              const QStringList& current, const HLC& at, Op::Origin origin,
                              const QString& device, const QString& batch,
                              const Fold::Cut* previousCut, const Fold::Surroundings* around)
{
    Fold fold(file, previous, current, at, previousCut, around);
    FoldResult out;
    // The limit is out of reach, so `take` runs at most once. The callback relies on that: it
    // assigns, and a second stretch would replace the first.
    operations(fold, origin, device, batch, std::numeric_limits<size_t>::max(),
               [&out](std::vector<Op>& ops) { out.ops = std::move(ops); });
    // The rows and blocks may be moved out only now, because operations() reads both.
    out.rows = std::move(fold.rows);
    out.tally = fold.tally;
    out.cut.lines = current;
    // One block per row without a tombstone, which is the count the next fold compares before it
    // uses the cut.
    out.cut.blocks = std::move(fold.currentBlocks);
    return out;
}

} // namespace corvantis::BlockDiff
