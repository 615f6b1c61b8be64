#include "ledger/Ledger.h"
#include "ledger/LedgerSql.h"
#include "ledger/WriteStatements.h"

#include <QHash>
#include <algorithm>
#include <QJsonArray>
#include <QJsonDocument>

#include <stdexcept>

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

namespace corvantis {

namespace {

using ledgersql::utf8;

} // namespace

bool Ledger::saveRows(const QString& fileID, std::span<const BlockRow> previous,
                      const std::vector<BlockRow>& rows, const QString& stamp, qsizetype liveAfter)
{
    saveClock();
    // The places kept of the file's rows no longer stand once any of its rows is written; the
    // commit of a write staged by range moves them on itself once it has gone through.
    if (const std::optional<FileKey> file = fileKeyFromID(fileID))
        forgetPlaces(*file);
    QHash<QString, const BlockRow*> before;
    before.reserve(qsizetype(previous.size()));
    for (const BlockRow& r : previous)
        before.insert(r.id, &r);

    auto save = [this](const BlockRow& r) {
        SQLite::Statement& up = statement(WriteStatements::updateRow);
        r.bindAll(up);
        up.exec();
        if (m_db->getChanges() == 0) {
            SQLite::Statement& in = statement(BlockRow::insertSQL);
            r.bindAll(in);
            in.exec();
        }
    };

    // Only rows that differ from what is stored are written: a one-line edit touches one row.
    // Those rows first step aside to negative places (every place is positive), so no new place
    // can collide with a row that has not been written yet.
    std::vector<const BlockRow*> changed;
    QJsonArray asideIDs; // ids of live rows to step aside, all in one statement
    qsizetype liveCount = 0;
    for (const BlockRow& r : rows) {
        if (!r.deletedHLC())
            ++liveCount;
        const BlockRow* p = before.value(r.id);
        if (p && p->storedAs(r))
            continue;
        changed.push_back(&r);
        if (p && !p->deletedHLC())
            asideIDs.append(r.id);
    }
    if (!asideIDs.isEmpty()) {
        SQLite::Statement& st = statement(WriteStatements::stepAside);
        st.bind(1, QJsonDocument(asideIDs).toJson(QJsonDocument::Compact).toStdString());
        st.exec();
    }
    // A row that only changed place (a moved block) needs its place written, not all of its
    // columns.
    auto onlyMoved = [&](const BlockRow& r) {
        const BlockRow* p = before.value(r.id);
        if (!p || p->position == r.position)
            return false;
        BlockRow placed = *p;
        placed.position = r.position;
        return placed.storedAs(r);
    };
    for (const BlockRow* r : changed) {
        if (onlyMoved(*r)) {
            SQLite::Statement& st = statement(WriteStatements::placeRow);
            st.bind(1, utf8(r->id));
            st.bind(2, static_cast<int64_t>(r->position));
            st.exec();
            if (m_db->getChanges() != 0)
                continue;
        }
        save(*r);
    }

    auto tombstoneUncovered = [&] {
        SQLite::Statement& st = statement(WriteStatements::tombstoneUncovered);
        st.bind(1, utf8(stamp));
        st.bind(2, utf8(stamp));
        st.bind(3, utf8(fileID));
        st.exec();
    };
    tombstoneUncovered();

    // What was read may not be what is stored (another writer, a row read apart from the
    // rest): then every live row steps aside and every row is written.
    // The count kept for the connection has followed every row written above.
    const qint64 stored = countLiveRows(fileID);
    if (stored == (liveAfter >= 0 ? liveAfter : liveCount))
        return true;
    if (liveAfter >= 0)
        throw std::runtime_error("the rows around the stretch written are not the ones stored");
    SQLite::Statement& aside = statement(
        "UPDATE block SET ordinal = -1 - ordinal WHERE file_id = ? AND deleted_hlc IS NULL");
    aside.bind(1, utf8(fileID));
    aside.exec();
    for (const BlockRow& r : rows)
        save(r);
    tombstoneUncovered();
    return false;
}

qint64 Ledger::dataVersion()
{
    SQLite::Statement& st = statement("PRAGMA data_version");
    st.executeStep();
    const qint64 v = st.getColumn(0).getInt64();
    st.tryReset();
    return v;
}

std::optional<Ledger::RowCache> Ledger::cachedRows(FileKey file, const QString& storedSHA,
                                                   bool takingLiveOnly)
{
    RowCache& c = m_rowCache[file == FileKey::done ? 1 : 0];
    if (!c.valid || (c.liveOnly && !takingLiveOnly) || c.sha != storedSHA ||
        c.dataVersion != dataVersion())
        return std::nullopt;
    c.valid = false;
    return std::move(c);
}

const Ledger::RowCache* Ledger::keptRows(FileKey file, const QString& storedSHA)
{
    RowCache& c = m_rowCache[file == FileKey::done ? 1 : 0];
    if (!c.valid || c.sha != storedSHA || c.dataVersion != dataVersion())
        return nullptr;
    return &c;
}

void Ledger::keepRows(FileKey file, const QString& sha, std::vector<BlockRow> rows,
                      BlockDiff::Fold::Cut cut, bool liveOnly)
{
    RowCache& c = m_rowCache[file == FileKey::done ? 1 : 0];
    try {
        c.dataVersion = dataVersion();
    } catch (const std::exception&) {
        c.valid = false;
        return;
    }
    c.sha = sha;
    c.rows = std::make_shared<std::vector<BlockRow>>(std::move(rows));
    // The blocks are kept hollow: their kinds and head lines only, without lists of their
    // lines, which the kept lines hold already. A list per block of ten thousand was a megabyte
    // held between writes; whoever needs a stretch's blocks whole cuts its lines again.
    cut.hollowOut();
    c.cut = std::move(cut);
    c.liveOnly = liveOnly;
    c.valid = true;
}

void Ledger::keepAnchors(FileKey file, const QString& sha, std::vector<Anchor> anchors, qsizetype live)
{
    const int slot = file == FileKey::done ? 1 : 0;
    m_rowCache[slot] = {};
    forgetPlaces(file);
    if (!m_liveRowsCounted || anchors.empty())
        return;
    for (size_t k = 0; k < anchors.size(); ++k)
        if (anchors[k].rank >= live || (k > 0 && (anchors[k].rank <= anchors[k - 1].rank || anchors[k].place <= anchors[k - 1].place)))
            return;
    try {
        const qint64 version = dataVersion();
        noteLiveRows(fileID(file), live, version);
        m_keptPlaces[slot] = KeptPlaces{true, sha, version, std::make_shared<const std::vector<Anchor>>(std::move(anchors))};
    } catch (const std::exception&) {
        forgetPlaces(file);
    }
}

void Ledger::forgetRows(FileKey file)
{
    RowCache& c = m_rowCache[file == FileKey::done ? 1 : 0];
    c.valid = false;
    c.rows.reset();
    c.cut = {};
    forgetPlaces(file);
}

void Ledger::forgetRows()
{
    for (RowCache& c : m_rowCache) {
        c.valid = false;
        c.rows.reset();
        c.cut = {};
    }
    forgetPlaces(FileKey::todos);
    forgetPlaces(FileKey::done);
}

} // namespace corvantis
