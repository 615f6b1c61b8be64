#include "ledger/Ledger.h"

#include "ledger/LedgerSql.h"
#include "ledger/WriteStatements.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <QScopeGuard>

#include <algorithm>
#include <exception>
#include <span>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

namespace corvantis {

namespace {

using ledgersql::utf8;

// A write staged on a stretch, made whole: the rows before and after it as staged against
// (those after it renumbered), with the stretch's own in between. Its cut covers the stretch
// only, so nothing is kept from it.
void widen(StagedWrite& staged)
{
    const StagedWrite::Stretch& st = *staged.stretch;
    static const std::vector<BlockRow> none;
    const std::vector<BlockRow>& previous = staged.previous ? *staged.previous : none;
    const qsizetype end = st.firstRow + st.rowsBefore;
    const qsizetype shift = st.rowsAfter - st.rowsBefore;
    std::vector<BlockRow> rows;
    rows.reserve(previous.size() + staged.rows.size());
    rows.insert(rows.end(), previous.begin(), previous.begin() + st.firstRow);
    for (BlockRow& r : staged.rows)
        if (!r.deletedHLC())
            rows.push_back(std::move(r));
    for (qsizetype k = end; k < qsizetype(previous.size()); ++k)
        rows.emplace_back(previous[size_t(k)]).ordinal += shift;
    for (BlockRow& r : staged.rows)
        if (r.deletedHLC())
            rows.push_back(std::move(r));
    staged.rows = std::move(rows);
    staged.stretch.reset();
    staged.cut = {};
}

// The kept rows and their cut, with a committed stretch in place of what it replaced.
void splice(std::vector<BlockRow>& rows, BlockDiff::Fold::Cut& cut, StagedWrite& staged)
{
    const StagedWrite::Stretch& st = *staged.stretch;
    std::vector<BlockRow> live;
    live.reserve(size_t(st.rowsAfter));
    for (BlockRow& r : staged.rows)
        if (!r.deletedHLC())
            live.push_back(std::move(r));
    if (st.rowsAfter == st.rowsBefore) {
        std::move(live.begin(), live.end(), rows.begin() + st.firstRow);
    } else {
        // Grown by what the stretch adds and a little room, not doubled: each completion adds
        // a row to done.md's, and a doubled vector of a year's log was half a megabyte of the
        // peak spare.
        const size_t wanted = rows.size() + size_t(std::max<qsizetype>(0, st.rowsAfter - st.rowsBefore));
        if (wanted > rows.capacity())
            rows.reserve(wanted + std::min<size_t>(64, wanted / 16));
        const auto first = rows.begin() + st.firstRow;
        rows.erase(first, first + st.rowsBefore);
        rows.insert(rows.begin() + st.firstRow, std::make_move_iterator(live.begin()),
                    std::make_move_iterator(live.end()));
        const qint64 shift = st.rowsAfter - st.rowsBefore;
        for (size_t k = size_t(st.firstRow + st.rowsAfter); k < rows.size(); ++k)
            rows[k].ordinal += shift;
    }

    const QStringList& lines = staged.cut.lines;
    const qsizetype lineShift = lines.size() - st.linesBefore;
    if (lineShift == 0) {
        for (qsizetype k = 0; k < lines.size(); ++k)
            cut.lines[st.firstLine + k] = lines[k];
    } else {
        QStringList joined;
        joined.reserve(cut.lines.size() + lineShift);
        joined.append(cut.lines.mid(0, st.firstLine));
        joined.append(lines);
        joined.append(cut.lines.mid(st.firstLine + st.linesBefore));
        cut.lines = std::move(joined);
    }
    // The kept cut is hollow (keepRows): the stretch's blocks go in as their heads.
    cut.hollowOut();
    std::vector<BlockDiff::Fold::Cut::Head>& heads = cut.heads;
    const BlockDiff::Fold::Cut& made = staged.cut;
    std::vector<BlockDiff::Fold::Cut::Head> stretch;
    stretch.reserve(made.blockCount());
    for (size_t b = 0; b < made.blockCount(); ++b)
        stretch.push_back({made.headLine(b) + int(st.firstLine), made.kindAt(b)});
    const auto from = heads.begin() + st.firstRow;
    if (st.rowsAfter == st.rowsBefore) {
        std::copy(stretch.begin(), stretch.end(), from);
    } else {
        const size_t wanted = heads.size() + size_t(std::max<qsizetype>(0, st.rowsAfter - st.rowsBefore));
        if (wanted > heads.capacity())
            heads.reserve(wanted + std::min<size_t>(64, wanted / 16));
        const auto at = heads.begin() + st.firstRow;
        heads.erase(at, at + st.rowsBefore);
        heads.insert(heads.begin() + st.firstRow, stretch.begin(), stretch.end());
    }
    if (lineShift != 0)
        for (size_t k = size_t(st.firstRow + st.rowsAfter); k < heads.size(); ++k)
            heads[k].line += int(lineShift);
}

} // namespace

CommitOutcome Ledger::commit(StagedWrite staged)
{
    static const std::vector<BlockRow> none;
    if (!m_db) {
        qCWarning(lcLedger).noquote()
            << "Corvantis: ledger commit failed for " + staged.fileID + ": the index is closed";
        return CommitOutcome::failed;
    }
    const FileKey file = fileKeyFromID(staged.fileID).value_or(FileKey::todos);
    // What a write staged by range was staged against, taken before anything of the file is
    // forgotten below.
    RangedStage ranged = std::move(m_rangedStage[file == FileKey::done ? 1 : 0]);
    m_rangedStage[file == FileKey::done ? 1 : 0] = {};
    // Nothing of the file's places was forgotten between the staging and now.
    const bool rangedHere = ranged.valid && ranged.hlc == staged.hlc && staged.baseSHA == ranged.baseSHA
                            && ranged.placesForgotten == m_placesForgotten[file == FileKey::done ? 1 : 0];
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
    // A stretch staged on rows read by range counts on the index standing as read; when it
    // does not, the whole file is read now and the write stored whole, provided the rows read
    // are still where they were.
    const bool rangeStands = staged.range && staged.stretch && readStands;
    if (staged.range && !rangeStands) {
        std::vector<BlockRow> whole = liveRows(file);
        const std::vector<BlockRow>& read = staged.previous ? *staged.previous : none;
        const qsizetype from = staged.range->from;
        const bool inPlace = staged.stretch && qsizetype(whole.size()) == staged.range->liveRows
                             && from + qsizetype(read.size()) <= qsizetype(whole.size())
                             && std::equal(read.begin(), read.end(), whole.begin() + from,
                                           [](const BlockRow& a, const BlockRow& b) { return a.id == b.id; });
        if (!inPlace) {
            forgetRows(file);
            qCWarning(lcLedger).noquote() << "Corvantis: ledger commit failed for " + staged.fileID +
                                                 ": the rows staged against moved";
            return CommitOutcome::failed;
        }
        staged.previous = std::make_shared<const std::vector<BlockRow>>(std::move(whole));
        staged.range.reset();
    }
    // A write staged on a stretch counts on the rest of the file standing as the kept rows
    // have it; when those are gone it is stored whole.
    const bool stretchStands = staged.stretch && kept && kept->rows == staged.previous;
    const bool widened = staged.stretch && !stretchStands && !rangeStands;
    if (widened)
        widen(staged);
    const std::vector<BlockRow>& all = staged.previous ? *staged.previous : none;
    const std::span<const BlockRow> previous =
        stretchStands ? std::span<const BlockRow>(all).subspan(size_t(staged.stretch->firstRow),
                                                               size_t(staged.stretch->rowsBefore))
        : rangeStands ? std::span<const BlockRow>(all).subspan(size_t(staged.stretch->firstRow - staged.range->from),
                                                               size_t(staged.stretch->rowsBefore))
                      : std::span<const BlockRow>(all);
    const qsizetype liveAfter =
        stretchStands ? qsizetype(all.size()) - staged.stretch->rowsBefore + staged.stretch->rowsAfter
        : rangeStands ? staged.range->liveRows - staged.stretch->rowsBefore + staged.stretch->rowsAfter
                      : -1;
    // Only this file's rows are rewritten; the other file's kept rows stay valid unless a row
    // written here carries an id they hold (an id new to this file could name one of theirs).
    forgetRows(file);
    {
        const FileKey other = file == FileKey::done ? FileKey::todos : FileKey::done;
        RowCache& o = m_rowCache[other == FileKey::done ? 1 : 0];
        if (o.valid) {
            QSet<QString> known;
            known.reserve(qsizetype(previous.size()));
            for (const BlockRow& r : previous)
                known.insert(r.id);
            QJsonArray fresh;
            for (const BlockRow& r : staged.rows)
                if (!known.contains(r.id))
                    fresh.append(r.id);
            // The kept rows are the stored ones, so the index answers for them by its key
            // instead of a look through every kept row.
            bool clash = false;
            if (!fresh.isEmpty()) {
                try {
                    // "+file_id" keeps the planner on the key: through the file's index it
                    // read every row of the other document.
                    SQLite::Statement& st = statement(
                        "SELECT COUNT(*) FROM block WHERE id IN (SELECT value FROM json_each(?)) AND +file_id = ?");
                    st.bind(1, QJsonDocument(fresh).toJson(QJsonDocument::Compact).toStdString());
                    st.bind(2, utf8(fileID(other)));
                    clash = !st.executeStep() || st.getColumn(0).getInt64() > 0;
                    st.reset();
                } catch (const std::exception&) {
                    clash = true;
                }
            }
            if (clash)
                forgetRows(other);
        }
    }
    bool exact = false;
    QString expectedSHA;
    try {
        // Inside a pair's transaction (commitPair) each write is a savepoint of its own, so one
        // that fails leaves the other's rows to be committed with the pair.
        std::optional<SQLite::Transaction> tx;
        if (m_pairOpen)
            m_db->exec("SAVEPOINT staged_write");
        else
            tx.emplace(*m_db, SQLite::TransactionBehavior::IMMEDIATE);
        const auto undoSavepoint = qScopeGuard([&] {
            if (m_pairOpen && std::uncaught_exceptions() > 0) {
                try {
                    m_db->exec("ROLLBACK TO staged_write");
                    m_db->exec("RELEASE staged_write");
                } catch (const std::exception&) {
                }
            }
        });
        exact = saveRows(staged.fileID, previous, staged.rows, staged.hlc.text(), liveAfter);
        insertAndStampOps(staged.ops);
        expectedSHA = staged.expectedSHA();
        rememberDigest(file, staged.willContain, expectedSHA);
        SQLite::Statement& st = statement(WriteStatements::setDigest);
        st.bind(1, utf8(expectedSHA));
        st.bind(2, utf8(staged.fileID));
        st.exec();
        bump(staged.tally);
        if (tx)
            tx->commit();
        else
            m_db->exec("RELEASE staged_write");
    } catch (const std::exception& e) {
        forgetRows();
        qCWarning(lcLedger).noquote() << "Corvantis: ledger commit failed for " + staged.fileID +
                                             ": " + QString::fromUtf8(e.what());
        return CommitOutcome::failed;
    }
    if (!exact)
        forgetRows(); // the stored rows were not what was read: nothing kept can be trusted
    log(staged.tally, staged.fileID);
    const bool rendersWritten = !staged.renderedOther || *staged.renderedOther == expectedSHA;
    if (rangeStands && exact && rendersWritten && rangedHere) {
        try {
            keepRanged(file, staged, ranged, expectedSHA);
        } catch (const std::exception&) {
            forgetPlaces(file);
        }
    }
    if (stretchStands && exact && rendersWritten) {
        // The rest of the file stands: the stretch's rows and lines go in place of the ones
        // they replace. Tombstones stay out of the kept rows, which then know the live rows only.
        staged.previous.reset();
        std::shared_ptr<std::vector<BlockRow>> shared = std::move(kept->rows);
        std::vector<BlockRow> now = shared.use_count() == 1 ? std::move(*shared) : *shared;
        shared.reset();
        const bool dropsAny = std::any_of(staged.rows.begin(), staged.rows.end(),
                                          [](const BlockRow& r) { return bool(r.deletedHLC()); });
        try {
            splice(now, kept->cut, staged);
            keepRows(file, expectedSHA, std::move(now), std::move(kept->cut), kept->liveOnly || dropsAny);
        } catch (const std::exception&) {
        }
    } else if (kept && exact && rendersWritten && kept->rows && !widened && !rangeStands) {
        std::vector<BlockRow> now;
        if (kept->rows == staged.previous) {
            // The kept rows were the rows staged against, every one live: each of them is
            // among the staged rows, carried on or tombstoned, so those are the file's rows now.
            now = std::move(staged.rows);
        } else {
            now = kept->rows.use_count() == 1 ? std::move(*kept->rows) : *kept->rows;
            QHash<QString, qsizetype> position;
            for (qsizetype k = 0; k < qsizetype(now.size()); ++k)
                position.insert(now[size_t(k)].id, k);
            for (BlockRow& r : staged.rows) {
                auto it = position.constFind(r.id);
                if (it != position.cend())
                    now[size_t(it.value())] = std::move(r);
                else
                    now.push_back(std::move(r));
            }
        }
        kept->rows.reset();
        staged.previous.reset();
        try {
            keepRows(file, expectedSHA, std::move(now), std::move(staged.cut), kept->liveOnly);
        } catch (const std::exception&) {
        }
    } else if (!kept && readStands && exact && rendersWritten && !widened && !rangeStands) {
        // Staged against rows read from the index: every live row read is among the staged
        // rows (carried on or tombstoned), so those are the file's live rows now.
        try {
            keepRows(file, expectedSHA, std::move(staged.rows), std::move(staged.cut), true);
        } catch (const std::exception&) {
        }
    }
    return rendersWritten ? CommitOutcome::committed : CommitOutcome::drifted;
}

std::pair<CommitOutcome, CommitOutcome> Ledger::commitPair(StagedWrite first, StagedWrite second)
{
    if (!m_db)
        return {commit(std::move(first)), commit(std::move(second))};
    // One transaction for both writes of a change: the index reaches the disk with one flush
    // instead of two. Until it commits, the index holds the documents' digests from before the
    // change, so a process that dies with the documents written and the transaction not yet in
    // finds them changed when it opens the index again and folds them in, as it would after
    // dying between any write and its commit.
    try {
        m_db->exec("BEGIN IMMEDIATE");
    } catch (const std::exception& e) {
        qCWarning(lcLedger).noquote() << "Corvantis: ledger commit failed: " + QString::fromUtf8(e.what());
        return {commit(std::move(first)), commit(std::move(second))};
    }
    m_pairOpen = true;
    std::pair<CommitOutcome, CommitOutcome> outcome{commit(std::move(first)), CommitOutcome::failed};
    outcome.second = commit(std::move(second));
    m_pairOpen = false;
    try {
        m_db->exec("COMMIT");
    } catch (const std::exception& e) {
        try {
            m_db->exec("ROLLBACK");
        } catch (const std::exception&) {
        }
        // The rows kept in memory were moved on to what the pair would have stored.
        forgetRows();
        qCWarning(lcLedger).noquote() << "Corvantis: ledger commit failed: " + QString::fromUtf8(e.what());
        return {CommitOutcome::failed, CommitOutcome::failed};
    }
    return outcome;
}

} // namespace corvantis
