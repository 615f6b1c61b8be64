#include "ledger/Ledger.h"

#include "ledger/LedgerSql.h"
#include "ledger/WriteStatements.h"
#include "util/Beside.h"

#include <QFile>

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <utility>

// The survey: what the first write after an open needs of a file's index and text, read beside
// the open instead of by the write.
namespace corvantis {

void Ledger::prepareAhead()
{
    if (m_degraded || !m_db || m_preparedAhead.valid())
        return;
    // Only a connection SQLite serializes may be used from two threads.
    if (!sqlite3_db_mutex(m_db->getHandle()))
        return;
    namespace W = WriteStatements;
    static const char* const writes[] = {
        W::fileBase,  W::keptLiveCount, W::noteLiveCount, W::liveRowsFromPlace, W::liveRowsOfDay,
        W::liveAmong, W::tombstonedAmong, W::putMeta, W::stepAside, W::updateRow, W::placeRow,
        W::tombstoneUncovered, W::insertOp, W::stampField, W::raiseSeq, W::setDigest, BlockRow::insertSQL};
    SQLite::Database* db = m_db.get();
    m_preparedAhead = Beside::run<Prepared>([db] {
        auto out = std::make_shared<Prepared::element_type>();
        for (const char* sql : writes) {
            try {
                out->emplace_back(sql, std::make_shared<SQLite::Statement>(*db, sql));
            } catch (const std::exception&) {
                // Compiled where it is first run, which reports what went wrong.
            }
        }
        return out;
    });
}

void Ledger::adoptPreparedAhead(bool wait)
{
    if (!m_preparedAhead.valid())
        return;
    if (!wait && m_preparedAhead.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    const std::shared_future<Prepared> ahead = std::exchange(m_preparedAhead, {});
    try {
        const Prepared& prepared = ahead.get();
        for (auto& [sql, st] : *prepared) {
            const QByteArray key(sql);
            if (!m_statements.contains(key))
                m_statements.insert(key, std::move(st));
        }
        prepared->clear();
    } catch (const std::exception&) {
    }
}

void Ledger::surveyPlaces()
{
    if (m_degraded || !m_db)
        return;
    // The other connection reads what is committed; inside a transaction of this one, that may
    // not be what this one sees.
    if (!sqlite3_get_autocommit(m_db->getHandle()))
        return;
    qint64 version = 0;
    try {
        version = dataVersion();
    } catch (const std::exception&) {
        return;
    }
    const QString path = m_directory + QStringLiteral("/ledger.sqlite");
    for (const FileKey file : {FileKey::todos, FileKey::done}) {
        PendingPlaces& pending = m_pendingPlaces[file == FileKey::done ? 1 : 0];
        pending.dataVersion = version;
        pending.result = Beside::run<std::shared_ptr<const PlacesSurvey>>([path, file] { return placesOf(path, file); });
        pending.valid = true;
        m_surveysBegun.push_back(pending.result);
    }
}

std::shared_ptr<const Ledger::PlacesSurvey> Ledger::placesOf(const QString& databasePath, FileKey file)
{
    auto out = std::make_shared<PlacesSurvey>();
    try {
        SQLite::Database db(QFile::encodeName(databasePath).toStdString(), SQLite::OPEN_READONLY);
        // A walk of the index once: the pages need not stay.
        db.exec("PRAGMA cache_size = -128");
        db.exec("PRAGMA busy_timeout = 3000");
        // The digest and the places are read in one snapshot, so the places are those of the
        // text whose digest they are kept with.
        db.exec("BEGIN");
        SQLite::Statement stored(db, "SELECT current_sha FROM vault_file WHERE id = ?");
        stored.bind(1, ledgersql::utf8(fileID(file)));
        if (!stored.executeStep())
            return out;
        if (!stored.getColumn(0).isNull())
            out->sha = QString::fromStdString(stored.getColumn(0).getString());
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
        out->read = true;
    } catch (const std::exception&) {
        out->read = false;
        out->anchors.clear();
    }
    return out;
}

void Ledger::surveyAhead(FileKey file, const QString& sha)
{
    const int slot = file == FileKey::done ? 1 : 0;
    const KnownDigest& known = m_knownDigest[slot];
    if (m_degraded || !known.valid || known.byLines || known.sha != sha || known.layout
        || known.text.size() < kSurveyMinSize)
        return;
    PendingLayout& pending = m_pendingLayout[slot];
    if (pending.valid && pending.text.constData() == known.text.constData() && pending.text.size() == known.text.size())
        return;
    // The rows are kept: a write is staged on those, and needs no layout.
    const RowCache& rows = m_rowCache[slot];
    if (rows.valid && rows.sha == sha && rows.rows)
        return;
    pending.text = known.text;
    // The copy of the text goes as soon as it is laid out, before the result is handed over: a
    // writer waiting for the layout then finds the text held by none but itself.
    pending.result = Beside::run<std::shared_ptr<const TextLayout>>([text = known.text, file]() mutable {
        const QString held = std::exchange(text, QString());
        return laidOut(held, file);
    });
    pending.valid = true;
}

void Ledger::adoptSurvey(FileKey file, const QString& sha, const QString& text)
{
    const int slot = file == FileKey::done ? 1 : 0;
    KnownDigest& known = m_knownDigest[slot];
    if (m_pendingLayout[slot].valid) {
        const PendingLayout pending = std::exchange(m_pendingLayout[slot], PendingLayout{});
        // The layout describes the text it was made of, and goes with it.
        if (known.valid && !known.byLines && !known.layout && known.sha == sha
            && known.text.constData() == pending.text.constData() && known.text.size() == pending.text.size()
            && text.constData() == known.text.constData() && text.size() == known.text.size()) {
            try {
                known.layout = pending.result.get();
            } catch (const std::exception&) {
            }
        }
    }
    if (!m_pendingPlaces[slot].valid)
        return;
    const PendingPlaces pending = std::exchange(m_pendingPlaces[slot], PendingPlaces{});
    std::shared_ptr<const PlacesSurvey> found;
    try {
        found = pending.result.get();
    } catch (const std::exception&) {
        return;
    }
    if (!found || !found->read || found->sha != sha || found->anchors.empty())
        return;
    try {
        // Another connection's commit since the survey began may have moved any row.
        if (dataVersion() != pending.dataVersion)
            return;
        if (!m_keptPlaces[slot].valid)
            m_keptPlaces[slot] = KeptPlaces{true, sha, pending.dataVersion,
                                            std::make_shared<const std::vector<Anchor>>(found->anchors)};
        if (m_liveRowsCounted)
            noteLiveRows(fileID(file), found->live, pending.dataVersion);
    } catch (const std::exception&) {
    }
}

} // namespace corvantis
