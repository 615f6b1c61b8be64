#include "ledger/Ledger.h"

#include "ledger/LedgerSql.h"

#include <QSet>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

namespace corvantis {

namespace {

using ledgersql::utf8;

} // namespace

CommitOutcome Ledger::commit(StagedWrite staged)
{
    static const std::vector<BlockRow> none;
    const std::vector<BlockRow>& previous = staged.previous ? *staged.previous : none;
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
            known.reserve(qsizetype(previous.size()));
            for (const BlockRow& r : previous)
                known.insert(r.id);
            QSet<QString> fresh;
            for (const BlockRow& r : staged.rows)
                if (!known.contains(r.id))
                    fresh.insert(r.id);
            bool clash = false;
            if (!fresh.isEmpty())
                for (const BlockRow& r : *o.rows)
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
        exact = saveRows(staged.fileID, previous, staged.rows, staged.hlc.text());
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
    if (kept && exact && rendersWritten && kept->rows) {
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
            keepRows(file, staged.expectedSHA, std::move(now), std::move(staged.cut), kept->liveOnly);
        } catch (const std::exception&) {
        }
    } else if (!kept && readStands && exact && rendersWritten) {
        // Staged against rows read from the index: every live row read is among the staged
        // rows (carried on or tombstoned), so those are the file's live rows now.
        try {
            keepRows(file, staged.expectedSHA, std::move(staged.rows), std::move(staged.cut), true);
        } catch (const std::exception&) {
        }
    }
    return rendersWritten ? CommitOutcome::committed : CommitOutcome::drifted;
}

} // namespace corvantis
