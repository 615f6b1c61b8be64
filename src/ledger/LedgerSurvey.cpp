#include "ledger/Ledger.h"

#include "ledger/LedgerSql.h"

#include <QFile>

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <system_error>
#include <utility>

// The survey: what the first write after an open needs of a file's index and text, read beside
// the open instead of by the write.
namespace corvantis {

void Ledger::surveyAhead(FileKey file, const QString& sha)
{
    const int slot = file == FileKey::done ? 1 : 0;
    const KnownDigest& known = m_knownDigest[slot];
    if (m_degraded || !m_db || !known.valid || known.sha != sha || known.text.size() < kSurveyMinSize)
        return;
    // Already under way, or nothing left to find: the places and the layout are kept, or the
    // rows themselves are, and a write is staged on those.
    const PendingSurvey& pending = m_survey[slot];
    if (pending.valid && pending.sha == sha && pending.text.constData() == known.text.constData())
        return;
    const KeptPlaces& places = m_keptPlaces[slot];
    const RowCache& rows = m_rowCache[slot];
    if ((rows.valid && rows.sha == sha && rows.rows) || (places.valid && places.sha == sha && known.layout))
        return;
    // The other connection reads what is committed; inside a transaction of this one, that may
    // not be what this one sees.
    if (!sqlite3_get_autocommit(m_db->getHandle()))
        return;
    PendingSurvey next;
    try {
        next.dataVersion = dataVersion();
    } catch (const std::exception&) {
        return;
    }
    next.sha = sha;
    next.text = known.text;
    const QString path = m_directory + QStringLiteral("/ledger.sqlite");
    try {
        next.result = std::async(std::launch::async, [path, file, sha, text = known.text] {
                          return survey(path, file, sha, text);
                      }).share();
    } catch (const std::system_error&) {
        return; // no thread to be had: the first write finds it all out itself
    }
    next.valid = true;
    m_survey[slot] = std::move(next);
}

std::shared_ptr<const Ledger::Survey> Ledger::survey(const QString& databasePath, FileKey file, const QString& sha,
                                                     const QString& text)
{
    auto out = std::make_shared<Survey>();
    out->layout = laidOut(text, file);
    try {
        SQLite::Database db(QFile::encodeName(databasePath).toStdString(), SQLite::OPEN_READONLY);
        // A walk of the index once: the pages need not stay.
        db.exec("PRAGMA cache_size = -128");
        db.exec("PRAGMA busy_timeout = 3000");
        // The digest and the places are read in one snapshot, so the places are those of the
        // text whose digest is checked.
        db.exec("BEGIN");
        SQLite::Statement stored(db, "SELECT current_sha FROM vault_file WHERE id = ?");
        stored.bind(1, ledgersql::utf8(fileID(file)));
        if (!stored.executeStep() || stored.getColumn(0).isNull()
            || QString::fromStdString(stored.getColumn(0).getString()) != sha)
            return out;
        SQLite::Statement st(db, "SELECT ordinal FROM block INDEXED BY block_position WHERE file_id = ? AND "
                                 "deleted_hlc IS NULL ORDER BY ordinal");
        st.bind(1, ledgersql::utf8(fileID(file)));
        qint64 rank = 0;
        while (st.executeStep()) {
            if (rank % kSurveyStep == 0)
                out->anchors.push_back({rank, st.getColumn(0).getInt64()});
            ++rank;
        }
        out->live = rank;
        out->placesRead = true;
    } catch (const std::exception&) {
        out->placesRead = false;
        out->anchors.clear();
    }
    return out;
}

void Ledger::adoptSurvey(FileKey file, const QString& sha, const QString& text)
{
    const int slot = file == FileKey::done ? 1 : 0;
    if (!m_survey[slot].valid)
        return;
    const PendingSurvey pending = std::exchange(m_survey[slot], PendingSurvey{});
    if (pending.sha != sha)
        return;
    std::shared_ptr<const Survey> found;
    try {
        found = pending.result.get();
    } catch (const std::exception&) {
        return;
    }
    if (!found)
        return;
    // The layout describes the text surveyed, and goes with it.
    KnownDigest& known = m_knownDigest[slot];
    if (found->layout && known.valid && !known.layout && known.sha == sha
        && known.text.constData() == pending.text.constData() && known.text.size() == pending.text.size()
        && text.constData() == known.text.constData() && text.size() == known.text.size())
        known.layout = found->layout;
    if (!found->placesRead || found->anchors.empty())
        return;
    try {
        // Another connection's commit since the survey began may have moved any row.
        if (dataVersion() != pending.dataVersion)
            return;
        if (!m_keptPlaces[slot].valid)
            m_keptPlaces[slot] = KeptPlaces{true, sha, pending.dataVersion,
                                            std::make_shared<const std::vector<Anchor>>(found->anchors)};
        if (m_liveRowsCounted) {
            SQLite::Statement& keep = statement(
                "INSERT INTO ledger_live_rows (file_id, n, data_version) VALUES (?, ?, ?) "
                "ON CONFLICT(file_id) DO UPDATE SET n = excluded.n, data_version = excluded.data_version");
            keep.bind(1, ledgersql::utf8(fileID(file)));
            keep.bind(2, static_cast<int64_t>(found->live));
            keep.bind(3, static_cast<int64_t>(pending.dataVersion));
            keep.exec();
        }
    } catch (const std::exception&) {
    }
}

} // namespace corvantis
