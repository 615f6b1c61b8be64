#include "ledger/Ledger.h"

#include "ledger/Mirror.h"
#include "util/DocSyncHash.h"
#include "ledger/LedgerSql.h"

#include <QSet>
#include <QUuid>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

namespace corvantis {

namespace {

using ledgersql::utf8;

// The row a target names: its ordinal when the head line still matches (or none was given),
// else the row with that head line nearest the ordinal, the earlier of two equally near.
const BlockRow* anchored(const Target& target, const std::vector<BlockRow>& rows)
{
    const BlockRow* byOrdinal = nullptr;
    for (const BlockRow& r : rows)
        if (r.ordinal == target.ordinal) {
            byOrdinal = &r;
            break;
        }
    if (!target.headLine)
        return byOrdinal;
    if (byOrdinal && BlockText::firstLine(byOrdinal->raw, byOrdinal->kind) == *target.headLine)
        return byOrdinal;
    const BlockRow* best = nullptr;
    qint64 bestDistance = 0;
    for (const BlockRow& r : rows) {
        if (BlockText::firstLine(r.raw, r.kind) != *target.headLine)
            continue;
        const qint64 d = std::abs(r.ordinal - target.ordinal);
        if (!best || d < bestDistance) {
            best = &r;
            bestDistance = d;
        }
    }
    return best;
}

std::vector<BlockRow> reordered(const std::vector<BlockRow>& rows,
                                const std::vector<Intent>& intents)
{
    std::vector<BlockRow> out = rows;
    bool moved = false;
    for (const Intent& i : intents) {
        const auto* m = std::get_if<intent::Move>(&i);
        if (!m)
            continue;
        const BlockRow* row = anchored(m->target, out);
        if (!row)
            continue;
        const auto j = row - out.data();
        if (m->toOrdinal < 0 || m->toOrdinal >= qint64(out.size()) || m->toOrdinal == j)
            continue;
        BlockRow taken = out[size_t(j)];
        out.erase(out.begin() + j);
        out.insert(out.begin() + m->toOrdinal, std::move(taken));
        moved = true;
    }
    if (moved)
        for (size_t k = 0; k < out.size(); ++k)
            out[k].ordinal = qint64(k);
    return out;
}

QStringList entityIDs(const Intent& i, const std::vector<BlockRow>& previous,
                      const QHash<qint64, QString>& newByOrdinal)
{
    QStringList ids;
    if (std::holds_alternative<intent::ReplaceFile>(i))
        return ids;
    if (const auto* a = std::get_if<intent::Append>(&i)) {
        if (newByOrdinal.contains(a->ordinal))
            ids.append(newByOrdinal.value(a->ordinal));
        return ids;
    }
    if (const auto* d = std::get_if<intent::DoneInsert>(&i)) {
        if (newByOrdinal.contains(d->ordinal))
            ids.append(newByOrdinal.value(d->ordinal));
        bool dayKnown = false;
        for (const BlockRow& r : previous)
            if (r.day == d->day) {
                dayKnown = true;
                break;
            }
        // The first entry of a day also brought the day's heading, just above it.
        if (!dayKnown && d->ordinal > 0 && newByOrdinal.contains(d->ordinal - 1))
            ids.append(newByOrdinal.value(d->ordinal - 1));
        return ids;
    }
    if (auto t = targetOf(i))
        if (const BlockRow* r = anchored(*t, previous))
            ids.append(r->id);
    return ids;
}

} // namespace

std::optional<StagedWrite> Ledger::stage(const std::vector<Intent>& intents, FileKey file,
                                         const QString& willContain,
                                         const std::optional<QString>& batch)
{
    if (m_degraded || !m_db)
        return std::nullopt;
    const QString fid = fileID(file);
    QString scope;
    std::optional<QString> baseSHA;
    try {
        SQLite::Statement& st =
            statement("SELECT scope_id, current_sha FROM vault_file WHERE id = ?");
        st.bind(1, utf8(fid));
        if (!st.executeStep())
            return std::nullopt;
        scope = QString::fromStdString(st.getColumn(0).getString());
        if (!st.getColumn(1).isNull())
            baseSHA = QString::fromStdString(st.getColumn(1).getString());
        st.reset();
    } catch (const std::exception&) {
        return std::nullopt;
    }
    std::vector<BlockRow> previous;
    const BlockDiff::Fold::Cut* previousCut = nullptr;
    const RowCache* kept = nullptr;
    try {
        kept = baseSHA ? keptRows(file, *baseSHA) : nullptr;
    } catch (const std::exception&) {
    }
    if (kept) {
        previous.reserve(kept->rows.size());
        for (const BlockRow& r : kept->rows)
            if (!r.deletedHLC)
                previous.push_back(r);
        const auto byOrdinal = [](const BlockRow& a, const BlockRow& b) {
            return a.ordinal < b.ordinal;
        };
        if (!std::is_sorted(previous.begin(), previous.end(), byOrdinal))
            std::sort(previous.begin(), previous.end(), byOrdinal);
        previousCut = &kept->cut;
    } else {
        StagedRead& read = m_stagedRead[file == FileKey::done ? 1 : 0];
        read.valid = false;
        try {
            read.dataVersion = dataVersion();
            read.sha = baseSHA;
            read.valid = true;
        } catch (const std::exception&) {
        }
        previous = liveRows(file);
    }
    const HLC hlc = tick();
    const QString batchID =
        batch.value_or(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    // Without a move the rows keep their order, and copying them all would be wasted.
    const bool movesAny = std::any_of(intents.begin(), intents.end(), [](const Intent& i) {
        return std::holds_alternative<intent::Move>(i);
    });
    std::vector<BlockRow> moved;
    if (movesAny)
        moved = reordered(previous, intents);
    const std::vector<BlockRow>& ordered = movesAny ? moved : previous;

    // A move reorders the rows first; the kept cut then no longer describes them.
    const bool reorderedAny = !std::equal(
        ordered.begin(), ordered.end(), previous.begin(), previous.end(),
        [](const BlockRow& a, const BlockRow& b) { return a.id == b.id; });
    BlockDiff::FoldResult fold = BlockDiff::operationsAndTally(
        file, ordered, Blockify::lines(willContain), hlc, Op::Origin::app, m_deviceID, batchID,
        reorderedAny ? nullptr : previousCut);
    for (Op& op : fold.ops)
        op.scopeID = scope;
    for (BlockRow& r : fold.rows)
        r.scopeID = scope;

    QSet<QString> previousIDs;
    for (const BlockRow& r : previous)
        previousIDs.insert(r.id);
    QStringList fresh;
    for (const BlockRow& r : fold.rows)
        if (!r.deletedHLC && !previousIDs.contains(r.id))
            fresh.append(r.id);
    if (!fresh.isEmpty()) {
        try {
            QString sql = QStringLiteral("SELECT COUNT(*) FROM block\n WHERE file_id = ? AND "
                                         "deleted_hlc IS NOT NULL AND id IN (");
            for (qsizetype k = 0; k < fresh.size(); ++k)
                sql += k ? QStringLiteral(",?") : QStringLiteral("?");
            sql += u')';
            SQLite::Statement st(*m_db, utf8(sql));
            st.bind(1, utf8(fid));
            for (qsizetype k = 0; k < fresh.size(); ++k)
                st.bind(int(k + 2), utf8(fresh[k]));
            if (st.executeStep())
                fold.tally.resurrections += st.getColumn(0).getInt();
        } catch (const std::exception&) {
        }
    }

    QHash<QString, size_t> firstOp, firstMove;
    for (size_t k = 0; k < fold.ops.size(); ++k) {
        const Op& op = fold.ops[k];
        if (!firstOp.contains(op.entityID))
            firstOp.insert(op.entityID, k);
        if (op.verb == Op::Verb::move && !firstMove.contains(op.entityID))
            firstMove.insert(op.entityID, k);
    }
    QHash<qint64, QString> newByOrdinal;
    QHash<QString, const BlockRow*> newByID;
    QHash<QString, const BlockRow*> previousByID;
    // Only moves look rows up by id; the other intents need the ordinals alone.
    newByOrdinal.reserve(qsizetype(fold.rows.size()));
    for (const BlockRow& r : fold.rows)
        if (!r.deletedHLC) {
            newByOrdinal.insert(r.ordinal, r.id);
            if (movesAny)
                newByID.insert(r.id, &r);
        }
    if (movesAny)
        for (const BlockRow& r : ordered)
            if (!previousByID.contains(r.id))
                previousByID.insert(r.id, &r);

    for (const Intent& i : intents) {
        const auto verb = expectedVerb(i);
        if (!verb)
            continue;
        const QStringList ids = entityIDs(i, previous, newByOrdinal);
        if (ids.isEmpty()) {
            qCWarning(lcLedger).noquote() << "Corvantis: a " + toText(*verb) + " intent for " +
                                                 fid + " resolved to no block";
            continue;
        }
        for (const QString& id : ids) {
            if (*verb == Op::Verb::move) {
                if (firstMove.contains(id))
                    continue;
                const BlockRow* row = newByID.value(id);
                if (!row) {
                    qCWarning(lcLedger).noquote()
                        << "Corvantis: a move intent for " + fid +
                               " named a block the write does not contain";
                    continue;
                }
                Op op;
                op.opID = UUIDv7::mint(hlc.ms);
                op.scopeID = scope;
                op.fileID = fid;
                op.entityID = id;
                op.verb = Op::Verb::move;
                op.ordinal = int(row->ordinal);
                if (newByOrdinal.contains(row->ordinal - 1))
                    op.prevSibling = newByOrdinal.value(row->ordinal - 1);
                if (newByOrdinal.contains(row->ordinal + 1))
                    op.nextSibling = newByOrdinal.value(row->ordinal + 1);
                if (const BlockRow* before = previousByID.value(id))
                    op.prevHash = DocSync::hash(before->raw);
                op.nextHash = DocSync::hash(row->raw);
                op.origin = Op::Origin::app;
                op.deviceID = m_deviceID;
                op.hlc = hlc;
                op.batchID = batchID;
                fold.ops.push_back(std::move(op));
                firstMove.insert(id, fold.ops.size() - 1);
                continue;
            }
            auto it = firstOp.constFind(id);
            if (it == firstOp.cend()) {
                qCWarning(lcLedger).noquote() << "Corvantis: a " + toText(*verb) + " intent for " +
                                                     fid + " matched no op";
                continue;
            }
            fold.ops[it.value()].verb = *verb;
        }
    }
    for (Op& op : fold.ops)
        op.actor = QStringLiteral("user");

    StagedWrite out;
    out.fileID = fid;
    out.batchID = batchID;
    out.hlc = hlc;
    out.expectedSHA = DocSync::hash(willContain);
    // Rows that render the very text written share its digest; comparing costs far less
    // than hashing the rendering again.
    const QString rendered = Mirror::render(fold.rows);
    out.renderedSHA = rendered == willContain ? out.expectedSHA : DocSync::hash(rendered);
    out.ops = std::move(fold.ops);
    out.rows = std::move(fold.rows);
    out.tally = fold.tally;
    out.previous = std::move(previous);
    out.baseSHA = baseSHA;
    out.cut = std::move(fold.cut);
    return out;
}

CommitOutcome Ledger::commit(const StagedWrite& staged)
{
    if (!m_db) {
        qCWarning(lcLedger).noquote()
            << "Corvantis: ledger commit failed for " + staged.fileID + ": the index is closed";
        return CommitOutcome::failed;
    }
    const FileKey file = fileKeyFromID(staged.fileID).value_or(FileKey::todos);
    // The kept rows go on describing the file only when they were the ones staged against.
    std::optional<RowCache> kept;
    try {
        if (staged.baseSHA)
            kept = cachedRows(file, *staged.baseSHA, true);
    } catch (const std::exception&) {
    }
    // Whether the rows staged against were read from the index as it still stands.
    bool readStands = false;
    {
        StagedRead& read = m_stagedRead[file == FileKey::done ? 1 : 0];
        try {
            if (read.valid && read.sha == staged.baseSHA && read.dataVersion == dataVersion()) {
                SQLite::Statement& st =
                    statement("SELECT current_sha FROM vault_file WHERE id = ?");
                st.bind(1, utf8(staged.fileID));
                std::optional<QString> stored;
                if (st.executeStep() && !st.getColumn(0).isNull())
                    stored = QString::fromStdString(st.getColumn(0).getString());
                st.reset();
                readStands = stored == staged.baseSHA;
            }
        } catch (const std::exception&) {
        }
        read.valid = false;
    }
    // Only this file's rows are rewritten; the other file's kept rows stay valid unless a row
    // written here carries an id they hold (an id new to this file could name one of theirs).
    forgetRows(file);
    {
        const FileKey other = file == FileKey::done ? FileKey::todos : FileKey::done;
        RowCache& o = m_rowCache[other == FileKey::done ? 1 : 0];
        if (o.valid) {
            QSet<QString> known;
            known.reserve(qsizetype(staged.previous.size()));
            for (const BlockRow& r : staged.previous)
                known.insert(r.id);
            QSet<QString> fresh;
            for (const BlockRow& r : staged.rows)
                if (!known.contains(r.id))
                    fresh.insert(r.id);
            bool clash = false;
            if (!fresh.isEmpty())
                for (const BlockRow& r : o.rows)
                    if (fresh.contains(r.id)) {
                        clash = true;
                        break;
                    }
            if (clash)
                forgetRows(other);
        }
    }
    bool exact = false;
    try {
        SQLite::Transaction tx(*m_db, SQLite::TransactionBehavior::IMMEDIATE);
        exact = saveRows(staged.fileID, staged.previous, staged.rows, staged.hlc.text());
        for (const Op& op : insertOps(staged.ops))
            if (op.seq)
                stampFieldClocks(op);
        SQLite::Statement& st = statement("UPDATE vault_file SET current_sha = ? WHERE id = ?");
        st.bind(1, utf8(staged.expectedSHA));
        st.bind(2, utf8(staged.fileID));
        st.exec();
        bump(staged.tally);
        tx.commit();
    } catch (const std::exception& e) {
        forgetRows();
        qCWarning(lcLedger).noquote() << "Corvantis: ledger commit failed for " + staged.fileID +
                                             ": " + QString::fromUtf8(e.what());
        return CommitOutcome::failed;
    }
    if (!exact)
        forgetRows(); // the stored rows were not what was read: nothing kept can be trusted
    log(staged.tally, staged.fileID);
    const bool rendersWritten = staged.renderedSHA == staged.expectedSHA;
    if (kept && exact && rendersWritten) {
        QHash<QString, qsizetype> position;
        for (qsizetype k = 0; k < qsizetype(kept->rows.size()); ++k)
            position.insert(kept->rows[size_t(k)].id, k);
        for (const BlockRow& r : staged.rows) {
            auto it = position.constFind(r.id);
            if (it != position.cend())
                kept->rows[size_t(it.value())] = r;
            else
                kept->rows.push_back(r);
        }
        try {
            keepRows(file, staged.expectedSHA, std::move(kept->rows), staged.cut, kept->liveOnly);
        } catch (const std::exception&) {
        }
    } else if (!kept && readStands && exact && rendersWritten) {
        // Staged against rows read from the index: every live row read is among the staged
        // rows (carried on or tombstoned), so those are the file's live rows now.
        try {
            keepRows(file, staged.expectedSHA, staged.rows, staged.cut, true);
        } catch (const std::exception&) {
        }
    }
    return rendersWritten ? CommitOutcome::committed : CommitOutcome::drifted;
}

} // namespace corvantis
