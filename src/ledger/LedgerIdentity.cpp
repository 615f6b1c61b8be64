/*
 * Keeps the pairing between a file's local block ids and the ids stored in block_alias, and drops
 * it when the account changes. identityRows hands out the live non-text rows with one id each in
 * ordinal order, and recordAliases expects its lists in that same order, so the index is what
 * joins a block, its row and its id. Both writers work inside a transaction, so a refusal or
 * database error leaves the aliases as they were.
 */
#include "ledger/Ledger.h"
#include "ledger/LedgerSql.h"

#include <QSet>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <stdexcept>

namespace corvantis {

namespace {

using ledgersql::utf8;

// Leaves recordAliases by the same route as a database error: unwinding destroys the open
// transaction, which rolls it back, and the message ends up in the log.
struct Refused : std::runtime_error {
    explicit Refused(const char* why) : std::runtime_error(why) {}
};

} // namespace

// Tombstoned blocks count too, since deleted_hlc is not tested, while an alias without a block row
// falls out of the join. A failed query reads as no aliases.
bool Ledger::hasAliases(FileKey file)
{
    if (!m_db)
        return false;
    try {
        SQLite::Statement& st = statement("SELECT COUNT(*) FROM block_alias a JOIN block b ON "
                                          "b.id = a.local_id WHERE b.file_id = ?");
        st.bind(1, utf8(fileID(file)));
        const bool any = st.executeStep() && st.getColumn(0).getInt64() > 0;
        // The statement outlives this call, so it is reset to end its read.
        st.reset();
        return any;
    } catch (const std::exception&) {
        return false;
    }
}

// An empty optional means the rows could not be read. A file with no such blocks gives a result
// with empty lists instead.
std::optional<Ledger::IdentityRows> Ledger::identityRows(FileKey file)
{
    if (m_degraded || !m_db)
        return std::nullopt;
    try {
        // One transaction spans both queries, so rows and aliases come from the same state of the
        // database.
        SQLite::Transaction tx(*m_db);
        IdentityRows out;
        for (BlockRow& r : readRows("SELECT * FROM block WHERE file_id = ? AND deleted_hlc IS NULL\n"
                                    "ORDER BY ordinal",
                                    fileID(file)))
            if (r.kind != BlockKind::text)
                out.rows.push_back(std::move(r));
        // A block without an alias goes by its own id, which keeps ids the same length as rows.
        for (const BlockRow& r : out.rows) {
            SQLite::Statement& st = statement("SELECT remote_id FROM block_alias WHERE local_id = ?");
            st.bind(1, utf8(r.id));
            if (st.executeStep())
                out.ids.append(QString::fromStdString(st.getColumn(0).getString()));
            else
                out.ids.append(r.id);
            st.reset();
        }
        tx.commit();
        return out;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// True means aliases were dropped, false that none had to be. With "A" stored, binding "B" gives
// true, and binding "B" again gives false.
std::optional<bool> Ledger::bindIdentity(const QString& accountID)
{
    if (m_degraded || !m_db)
        return std::nullopt;
    try {
        // Takes the write lock before the read, so no other connection can change the account
        // between the read and the put.
        SQLite::Transaction tx(*m_db, SQLite::TransactionBehavior::IMMEDIATE);
        std::optional<QString> current;
        {
            SQLite::Statement st(*m_db, "SELECT value FROM meta WHERE key = ?");
            st.bind(1, utf8(toText(MetaKey::accountID)));
            if (st.executeStep())
                current = QString::fromStdString(st.getColumn(0).getString());
        }
        bool cleared = false;
        // When no account was stored yet, existing aliases stay and go with the account bound now.
        if (current && *current != accountID) {
            m_db->exec("DELETE FROM block_alias");
            cleared = true;
        }
        put(*m_db, MetaKey::accountID, accountID);
        tx.commit();
        return cleared;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool Ledger::recordAliases(FileKey file, const QStringList& blockTexts, const QStringList& ids,
                           const std::optional<std::vector<qint64>>& observedEpochs)
{
    if (m_degraded || !m_db)
        return false;
    forgetRows(); // state epochs may rise
    try {
        SQLite::Transaction tx(*m_db, SQLite::TransactionBehavior::IMMEDIATE);
        std::vector<BlockRow> rows;
        for (BlockRow& r : readRows("SELECT * FROM block WHERE file_id = ? AND deleted_hlc IS NULL\n"
                                    "ORDER BY ordinal",
                                    fileID(file)))
            if (r.kind != BlockKind::text)
                rows.push_back(std::move(r));
        const qsizetype n = qsizetype(rows.size());
        if (blockTexts.size() != n || ids.size() != n)
            throw Refused("the blocks, ids and rows differ in number");
        // Duplicates collapse in the set: the ids a, b, a leave a size of 2 against an n of 3.
        if (QSet<QString>(ids.begin(), ids.end()).size() != n)
            throw Refused("two blocks share an id");
        QSet<QString> own;
        // Equal counts do not prove equal order or content. Comparing each text keeps an id from
        // landing on a row that has changed or moved since the lists were made.
        for (qsizetype i = 0; i < n; ++i) {
            if (BlockText::text(rows[size_t(i)].raw) != blockTexts[i])
                throw Refused("a block's text differs from its row");
            own.insert(rows[size_t(i)].id);
        }
        if (observedEpochs) {
            if (qsizetype(observedEpochs->size()) != n)
                throw Refused("the epochs differ in number from the rows");
            for (qint64 e : *observedEpochs)
                if (e < 0)
                    throw Refused("a negative epoch");
        }
        // The old pairings of these rows all go first, so ids can trade places: x=1, y=2 becomes
        // x=2, y=1 without either id being found held.
        for (const BlockRow& r : rows) {
            SQLite::Statement& st = statement("DELETE FROM block_alias WHERE local_id = ?");
            st.bind(1, utf8(r.id));
            st.exec();
        }
        for (qsizetype i = 0; i < n; ++i) {
            const BlockRow& row = rows[size_t(i)];
            std::optional<QString> holder;
            bool holderDeleted = false;
            {
                SQLite::Statement& st = statement(
                    "SELECT b.id, b.deleted_hlc FROM block_alias a JOIN block b ON b.id = a.local_id\n"
                    "WHERE a.remote_id = ?");
                st.bind(1, utf8(ids[i]));
                if (st.executeStep()) {
                    holder = QString::fromStdString(st.getColumn(0).getString());
                    holderDeleted = !st.getColumn(1).isNull();
                }
                st.reset();
            }
            if (holder) {
                // A tombstoned holder gives the id up. A live one outside this list, such as a
                // block of another file, keeps it, and the whole call is undone.
                if (!holderDeleted && !own.contains(*holder))
                    throw Refused("the id belongs to another live block");
                SQLite::Statement& st = statement("DELETE FROM block_alias WHERE local_id = ?");
                st.bind(1, utf8(*holder));
                st.exec();
            }
            SQLite::Statement& in =
                statement("INSERT INTO block_alias(local_id, remote_id) VALUES (?, ?)");
            in.bind(1, utf8(row.id));
            in.bind(2, utf8(ids[i]));
            in.exec();
            if (observedEpochs) {
                // MAX keeps an epoch from falling: a stored 5 stays 5 when 3 was observed, and
                // becomes 8 when 8 was.
                SQLite::Statement& up =
                    statement("UPDATE block SET state_epoch = MAX(state_epoch, ?) WHERE id = ?");
                up.bind(1, static_cast<int64_t>((*observedEpochs)[size_t(i)]));
                up.bind(2, utf8(row.id));
                up.exec();
            }
        }
        tx.commit();
        return true;
    } catch (const std::exception& e) {
        // The transaction has already been rolled back here, so this count survives it. Database
        // errors are counted as well as refusals.
        setMeta(MetaKey::aliasRefused, QString::number(count(MetaKey::aliasRefused) + 1));
        qCWarning(lcLedger).noquote() << "Corvantis sync: refused identity aliases for " +
                                             documentName(file) + ": " +
                                             QString::fromUtf8(e.what());
        return false;
    }
}

} // namespace corvantis
