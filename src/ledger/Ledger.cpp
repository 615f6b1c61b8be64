#include "ledger/Ledger.h"

#include "ledger/Decimal.h"
#include "ledger/Mirror.h"
#include "ledger/StoreLocation.h"
#include "util/Clock.h"
#include "ledger/LedgerSql.h"
#include "ledger/WriteStatements.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThreadPool>
#include <QUuid>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>

namespace corvantis {

Q_LOGGING_CATEGORY(lcLedger, "corvantis.ledger")

namespace {

using ledgersql::utf8;
using ledgersql::text;
using ledgersql::nowMs;

// A line as a quoted literal, the way console lines show texts that may hold anything.
QString quoted(const QString& line)
{
    QString s = line;
    if (s.size() > 60) {
        qsizetype cut = 60;
        if (s[cut - 1].isHighSurrogate())
            --cut;
        s = s.left(cut) + u'…';
    }
    QString out = QStringLiteral("\"");
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        switch (c.unicode()) {
        case u'"': out.append(u"\\\""); continue;
        case u'\'': out.append(u"\\'"); continue;
        case u'\\': out.append(u"\\\\"); continue;
        case 0: out.append(u"\\0"); continue;
        case u'\t': out.append(u"\\t"); continue;
        case u'\n': out.append(u"\\n"); continue;
        case u'\r': out.append(u"\\r"); continue;
        default: break;
        }
        if (c.isSurrogate()) {
            out.append(c);
            continue;
        }
        const auto cat = c.category();
        if (cat == QChar::Other_Control || cat == QChar::Other_Format ||
            cat == QChar::Separator_Line || cat == QChar::Separator_Paragraph)
            out.append(QStringLiteral("\\u{%1}").arg(c.unicode(), 0, 16));
        else
            out.append(c);
    }
    out.append(u'"');
    return out;
}

} // namespace

QString LedgerFault::text() const
{
    switch (kind) {
    case Kind::tooNew: return QStringLiteral("tooNew(minReader: %1)").arg(minReader);
    case Kind::cannotOpen: return QStringLiteral("cannotOpen");
    case Kind::migrationFailed: return QStringLiteral("migrationFailed");
    case Kind::vaultMismatch: return QStringLiteral("vaultMismatch");
    case Kind::corruptedMidSession: return QStringLiteral("corruptedMidSession");
    }
    return {};
}

QString DriftReport::summary() const
{
    const QString s = QStringLiteral("index drift in ") + path + QStringLiteral(" at line ") +
                      QString::number(line) + QStringLiteral(" — rows say ") + quoted(rendered) +
                      QStringLiteral(", file says ") + quoted(onDisk);
    return s.left(200);
}

Ledger::Ledger(QString directory, QString deviceID, std::unique_ptr<SQLite::Database> db, HLC last)
    : m_directory(std::move(directory)), m_deviceID(std::move(deviceID)), m_db(std::move(db)),
      m_lastHLC(std::move(last))
{
}

Ledger::~Ledger()
{
    if (m_clockUnsaved && !m_degraded && m_db) {
        try {
            SQLite::Transaction tx(*m_db, SQLite::TransactionBehavior::IMMEDIATE);
            saveClock();
            tx.commit();
        } catch (const std::exception& e) {
            qCWarning(lcLedger).noquote()
                << "Corvantis index: couldn't persist the clock: " + QString::fromUtf8(e.what());
        }
    }
    adoptPreparedAhead(true);
    m_statements.clear();
    // A walk of some thousand rows at most; its connection goes before this one, so this close
    // is the last and folds the write-ahead log back into the index file.
    awaitSurveys();
}

void Ledger::awaitSurveys()
{
    for (const auto& survey : m_surveysBegun)
        survey.wait();
    m_surveysBegun.clear();
}

bool Ledger::isCorruption(const std::exception& error)
{
    const auto* e = dynamic_cast<const SQLite::Exception*>(&error);
    if (!e)
        return false;
    const int primary = e->getErrorCode() & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

SQLite::Statement& Ledger::statement(const char* sql)
{
    const QByteArray key = QByteArray::fromRawData(sql, qsizetype(strlen(sql)));
    auto it = m_statements.find(key);
    if (it == m_statements.end() && m_preparedAhead.valid()) {
        adoptPreparedAhead(false);
        it = m_statements.find(key);
    }
    if (it == m_statements.end()) {
        it = m_statements.insert(QByteArray(sql), std::make_shared<SQLite::Statement>(*m_db, sql));
        ++m_statementsCompiled;
    }
    SQLite::Statement& st = *it.value();
    // After a failed step, reset reports that failure again; it is already handled.
    st.tryReset();
    st.clearBindings();
    return st;
}

void Ledger::put(SQLite::Database& db, MetaKey key, const QString& value)
{
    SQLite::Statement st(db, WriteStatements::putMeta);
    st.bind(1, utf8(toText(key)));
    st.bind(2, utf8(value));
    st.exec();
}

HLC Ledger::tick()
{
    // The clock reaches the disk with the first rows or operations that carry it (saveClock
    // runs in their transaction), or when the ledger closes: a stamp that no stored row holds
    // needs no durable record, and a transaction of its own per tick was one disk flush each.
    m_lastHLC = HLC::advance(m_lastHLC, quint64(std::max<qint64>(0, nowMs())), m_deviceID);
    m_clockUnsaved = true;
    return m_lastHLC;
}

void Ledger::saveClock()
{
    if (!m_clockUnsaved || !m_db)
        return;
    // Saved with every write: the statement is kept prepared.
    const std::pair<MetaKey, QString> values[] = {{MetaKey::hlcMs, QString::number(m_lastHLC.ms)},
                                                  {MetaKey::hlcCounter, QString::number(m_lastHLC.counter)}};
    for (const auto& [key, value] : values) {
        SQLite::Statement& st = statement(WriteStatements::putMeta);
        st.bind(1, utf8(toText(key)));
        st.bind(2, utf8(value));
        st.exec();
    }
    m_clockUnsaved = false;
}

std::optional<QString> Ledger::meta(MetaKey key)
{
    if (!m_db)
        return std::nullopt;
    try {
        SQLite::Statement& st = statement("SELECT value FROM meta WHERE key = ?");
        st.bind(1, utf8(toText(key)));
        if (!st.executeStep())
            return std::nullopt;
        QString v = text(st.getColumn(0));
        st.reset();
        return v;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool Ledger::holds(FileKey file, const QString& text)
{
    if (m_degraded || !m_db)
        return true; // nothing would be folded
    try {
        const QString sha = digest(file, text);
        SQLite::Statement& st = statement("SELECT current_sha FROM vault_file WHERE id = ?");
        st.bind(1, utf8(fileID(file)));
        std::optional<QString> stored;
        if (st.executeStep() && !st.getColumn(0).isNull())
            stored = QString::fromStdString(st.getColumn(0).getString());
        st.reset();
        return stored == sha;
    } catch (const std::exception&) {
        return false;
    }
}

void Ledger::setMeta(MetaKey key, const QString& value)
{
    if (!m_db)
        return;
    try {
        SQLite::Transaction tx(*m_db, SQLite::TransactionBehavior::IMMEDIATE);
        put(*m_db, key, value);
        tx.commit();
    } catch (const std::exception&) {
    }
}

qint64 Ledger::count(MetaKey key)
{
    return detail::parseDecimal(meta(key).value_or(QStringLiteral("0"))).value_or(0);
}

qint64 Ledger::readCounter(const QString& key)
{
    SQLite::Statement& st = statement("SELECT value FROM meta WHERE key = ?");
    st.bind(1, utf8(key));
    if (!st.executeStep())
        return 0;
    const qint64 v = detail::parseDecimal(text(st.getColumn(0))).value_or(0);
    st.reset();
    return v;
}

void Ledger::countLiveRowsAsWritten()
{
    // Connection-local (TEMP): nothing of it reaches ledger.sqlite, and every change this
    // connection makes to a block, by any statement, moves the count of the file it leaves or
    // joins. A change made by another connection moves PRAGMA data_version instead, and the
    // count taken before it is then not used.
    static const char* const ddl[] = {
        // A row that REPLACE pushes out (its id or its place taken by the row written) is
        // deleted without DELETE triggers unless recursive triggers are on: the count would go
        // on holding it.
        "PRAGMA recursive_triggers = ON",
        "CREATE TEMP TABLE IF NOT EXISTS ledger_live_rows (file_id TEXT PRIMARY KEY, "
        "n INTEGER NOT NULL, data_version INTEGER NOT NULL)",
        "CREATE TEMP TRIGGER IF NOT EXISTS ledger_live_rows_insert AFTER INSERT ON block "
        "WHEN NEW.deleted_hlc IS NULL BEGIN "
        "UPDATE ledger_live_rows SET n = n + 1 WHERE file_id = NEW.file_id; END",
        "CREATE TEMP TRIGGER IF NOT EXISTS ledger_live_rows_delete AFTER DELETE ON block "
        "WHEN OLD.deleted_hlc IS NULL BEGIN "
        "UPDATE ledger_live_rows SET n = n - 1 WHERE file_id = OLD.file_id; END",
        "CREATE TEMP TRIGGER IF NOT EXISTS ledger_live_rows_update AFTER UPDATE OF file_id, deleted_hlc ON block "
        "WHEN (OLD.deleted_hlc IS NULL) <> (NEW.deleted_hlc IS NULL) "
        "OR (OLD.deleted_hlc IS NULL AND OLD.file_id IS NOT NEW.file_id) BEGIN "
        "UPDATE ledger_live_rows SET n = n - 1 WHERE OLD.deleted_hlc IS NULL AND file_id = OLD.file_id; "
        "UPDATE ledger_live_rows SET n = n + 1 WHERE NEW.deleted_hlc IS NULL AND file_id = NEW.file_id; END",
    };
    // Made when the ledger opens, outside any transaction: made inside one that then rolled
    // back, they would be gone while the ledger went on trusting them.
    try {
        for (const char* sql : ddl)
            m_db->exec(sql);
        m_liveRowsCounted = true;
    } catch (const std::exception& e) {
        qCWarning(lcLedger).noquote() << "Corvantis index: live rows are counted afresh each time: " +
                                             QString::fromUtf8(e.what());
    }
}

qint64 Ledger::countLiveRows(const QString& fileID)
{
    // Counting ten thousand live rows through the index of their places was most of what
    // checking a one-line write cost; the count is taken once and then kept by triggers.
    // The version is read before the count is taken: a commit of another connection in
    // between leaves a count newer than the version it is kept with, taken again next time.
    const qint64 version = m_liveRowsCounted ? dataVersion() : 0;
    if (m_liveRowsCounted) {
        SQLite::Statement& kept = statement(WriteStatements::keptLiveCount);
        kept.bind(1, utf8(fileID));
        kept.bind(2, static_cast<int64_t>(version));
        if (kept.executeStep()) {
            const qint64 live = kept.getColumn(0).getInt64();
            kept.reset();
            return live;
        }
    }
    SQLite::Statement& cnt = statement(
        "SELECT COUNT(*) FROM block INDEXED BY block_position WHERE file_id = ? AND deleted_hlc IS NULL");
    cnt.bind(1, utf8(fileID));
    const qint64 live = cnt.executeStep() ? cnt.getColumn(0).getInt64() : -1;
    cnt.reset();
    m_placesWalked += std::max<qint64>(live, 0);
    if (live < 0 || !m_liveRowsCounted)
        return live;
    noteLiveRows(fileID, live, version);
    return live;
}

void Ledger::noteLiveRows(const QString& fileID, qint64 live, qint64 version)
{
    SQLite::Statement& keep = statement(WriteStatements::noteLiveCount);
    keep.bind(1, utf8(fileID));
    keep.bind(2, static_cast<int64_t>(live));
    keep.bind(3, static_cast<int64_t>(version));
    keep.exec();
}

BlockRow& Ledger::appendRow(SQLite::Statement& st, std::optional<BlockRow::Columns>& columns,
                            std::vector<BlockRow>& rows)
{
    if (!columns)
        columns = BlockRow::columnsOf(st);
    BlockRow& r = rows.emplace_back(BlockRow::decode(st, *columns));
    ++m_rowsRead;
    // A file's rows mostly repeat their neighbour's scope, file and stamps (every row a fold
    // made carries its stamp): those share the neighbour's string instead of one each.
    if (rows.size() > 1) {
        const BlockRow& p = rows[rows.size() - 2];
        const auto share = [](QString& mine, const QString& theirs) {
            if (mine == theirs)
                mine = theirs;
        };
        share(r.createdHLC, p.createdHLC);
        share(r.updatedHLC, p.updatedHLC);
        share(r.createdHLC, r.updatedHLC);
    }
    return r;
}

std::optional<std::vector<BlockRow>> Ledger::rankedRows(SQLite::Statement& st, qsizetype from, qsizetype count)
{
    std::vector<BlockRow> rows;
    rows.reserve(size_t(count));
    std::optional<BlockRow::Columns> columns;
    while (st.executeStep()) {
        const qint64 ordinal = from + qint64(rows.size());
        appendRow(st, columns, rows).ordinal = ordinal;
    }
    if (qsizetype(rows.size()) != count)
        return std::nullopt;
    return rows;
}

std::vector<BlockRow> Ledger::readRows(const char* sql, const QString& fileID)
{
    std::vector<BlockRow> rows;
    try {
        // Rows are large: growing the vector row by row moved ten thousand of them many times.
        if (const qint64 live = countLiveRows(fileID); live > 0)
            rows.reserve(size_t(live));
    } catch (const std::exception&) {
    }
    SQLite::Statement& st = statement(sql);
    st.bind(1, utf8(fileID));
    std::optional<BlockRow::Columns> columns;
    while (st.executeStep())
        appendRow(st, columns, rows);
    // The index stores places with gaps; in memory the live rows count from 0 in their order.
    std::vector<BlockRow*> live;
    live.reserve(rows.size());
    for (BlockRow& r : rows)
        if (!r.deletedHLC())
            live.push_back(&r);
    std::stable_sort(live.begin(), live.end(),
                     [](const BlockRow* a, const BlockRow* b) { return a->position < b->position; });
    for (size_t k = 0; k < live.size(); ++k)
        live[k]->ordinal = qint64(k);
    return rows;
}

std::optional<std::vector<BlockRow>> Ledger::liveRowsRanked(const QString& fileID, qsizetype from,
                                                            qsizetype count, qsizetype total)
{
    // The partial index of the live rows' places counts them, and walks to the first of the
    // range, without reading a row.
    const qint64 live = countLiveRows(fileID);
    if (live != total || from < 0 || count < 1 || from + count > total)
        return std::nullopt;
    SQLite::Statement& st = statement(
        "SELECT * FROM block INDEXED BY block_position WHERE file_id = ? AND deleted_hlc IS NULL "
        "ORDER BY ordinal LIMIT ? OFFSET ?");
    st.bind(1, utf8(fileID));
    st.bind(2, static_cast<int64_t>(count));
    st.bind(3, static_cast<int64_t>(from));
    m_placesWalked += from + count;
    return rankedRows(st, from, count);
}

bool Ledger::holdsLive(const QString& fileID, const QStringList& ids)
{
    if (ids.isEmpty())
        return false;
    QJsonArray list;
    for (const QString& id : ids)
        list.append(id);
    SQLite::Statement& st = statement(WriteStatements::liveAmong);
    st.bind(1, QJsonDocument(list).toJson(QJsonDocument::Compact).toStdString());
    st.bind(2, utf8(fileID));
    const bool holds = !st.executeStep() || st.getColumn(0).getInt64() > 0;
    st.reset();
    return holds;
}

std::vector<BlockRow> Ledger::liveRows(FileKey file)
{
    if (!m_db)
        return {};
    try {
        return readRows("SELECT * FROM block WHERE file_id = ? AND deleted_hlc IS NULL "
                        "ORDER BY ordinal",
                        fileID(file));
    } catch (const std::exception&) {
        return {};
    }
}

std::vector<OpDigest> Ledger::recentOps(int limit)
{
    std::vector<OpDigest> out;
    if (!m_db)
        return out;
    try {
        SQLite::Statement& st = statement(
            "SELECT op.seq, op.hlc, op.verb, op.origin, op.actor, block.title, block.raw "
            "FROM op LEFT JOIN block ON block.id = op.entity_id "
            "ORDER BY op.hlc DESC, op.seq DESC LIMIT ?");
        st.bind(1, limit);
        while (st.executeStep()) {
            const auto hlc = HLC::parse(text(st.getColumn(1)));
            const auto verb = verbFromText(text(st.getColumn(2)));
            const auto origin = originFromText(text(st.getColumn(3)));
            if (!hlc || !verb || !origin)
                continue;
            OpDigest d;
            d.id = st.getColumn(0).getInt64();
            d.hlc = *hlc;
            d.verb = *verb;
            d.origin = *origin;
            if (!st.getColumn(4).isNull())
                d.actor = text(st.getColumn(4));
            if (!st.getColumn(5).isNull())
                d.title = text(st.getColumn(5));
            else if (!st.getColumn(6).isNull())
                d.title = text(st.getColumn(6)).left(60);
            out.push_back(std::move(d));
        }
    } catch (const std::exception&) {
        return {};
    }
    return out;
}

std::optional<DriftReport> Ledger::checkDrift(FileKey file, const QString& text)
{
    if (m_degraded)
        return std::nullopt;
    const QString rendered = Mirror::render(liveRows(file));
    // The index cuts at "\n" only and keeps everything else in its lines, so the document
    // needs no normalising: rows that describe it render it byte for byte.
    if (rendered == text)
        return std::nullopt;
    setMeta(MetaKey::ledgerDrift, QString::number(count(MetaKey::ledgerDrift) + 1));

    const QStringList r = rendered.split(u'\n');
    const QStringList d = text.split(u'\n');
    const QString eof = QStringLiteral("<end of file>");
    DriftReport report;
    report.path = documentName(file);
    bool found = false;
    for (qsizetype i = 0; i < r.size(); ++i) {
        if (i >= d.size() || d[i] != r[i]) {
            report.line = int(i + 1);
            report.rendered = r[i];
            report.onDisk = i < d.size() ? d[i] : eof;
            found = true;
            break;
        }
    }
    if (!found) {
        report.line = int(r.size() + 1);
        report.rendered = eof;
        report.onDisk = d.value(r.size(), eof);
    }

    const HLC at = tick();
    const ImportReport heal = fold(file, text, at, Op::Origin::reimport, true);
    if (heal.failed || heal == ImportReport::unchanged())
        qCWarning(lcLedger).noquote() << "Corvantis: ledger self-heal did not land for " +
                                             fileID(file) +
                                             " — the rows still disagree with the file";
    return report;
}

void Ledger::pruneOps(int olderThanDays, int limit)
{
    if (!m_db)
        return;
    try {
        const qint64 cut = nowMs() - qint64(olderThanDays) * 86'400'000LL;
        const QString cutoff = HLC{quint64(std::max<qint64>(0, cut)), 0, QString()}.text();
        const qint64 watermark = count(MetaKey::syncedThroughSeq);
        SQLite::Transaction tx(*m_db, SQLite::TransactionBehavior::IMMEDIATE);
        if (watermark != 0) {
            SQLite::Statement st(*m_db,
                                 "DELETE FROM op WHERE seq IN (SELECT seq FROM op WHERE hlc < ? "
                                 "AND seq <= ? ORDER BY seq LIMIT ?)");
            st.bind(1, utf8(cutoff));
            st.bind(2, static_cast<int64_t>(watermark));
            st.bind(3, limit);
            st.exec();
        } else {
            SQLite::Statement st(*m_db, "DELETE FROM op WHERE seq IN (SELECT seq FROM op WHERE "
                                        "hlc < ? ORDER BY seq LIMIT ?)");
            st.bind(1, utf8(cutoff));
            st.bind(2, limit);
            st.exec();
        }
        tx.commit();
    } catch (const std::exception&) {
    }
}

void Ledger::degrade(LedgerFault fault)
{
    if (m_degraded)
        return;
    m_degraded = true;
    qCWarning(lcLedger).noquote() << "Corvantis: local index degraded (" + fault.text() +
                                         ") — the files are complete, rebuilding cold next launch";
    forgetRows();
    adoptPreparedAhead(true);
    m_statements.clear();
    m_liveRowsCounted = false;
    try {
        m_db.reset();
    } catch (...) {
    }
    // A survey's connection still open could make the index's shared-memory file again after
    // the walk removed it, and the folder would stay.
    awaitSurveys();
    StoreLocation::removeTree(m_directory);
}

std::vector<Op> Ledger::insertOps(const std::vector<Op>& ops)
{
    std::vector<Op> out;
    out.reserve(ops.size());
    storeOps(ops, [&out](const Op& o, std::optional<qint64> seq) {
        Op& stored = out.emplace_back(o);
        if (seq)
            stored.seq = *seq;
    });
    return out;
}

void Ledger::insertAndStampOps(const std::vector<Op>& ops)
{
    // The operations of a whole file's import were copied once more here only to carry their
    // sequence numbers, which stamping the field clocks does not read.
    storeOps(ops, [this](const Op& o, std::optional<qint64> seq) {
        if (seq)
            stampFieldClocks(o);
    });
}

void Ledger::storeOps(const std::vector<Op>& ops,
                      const std::function<void(const Op&, std::optional<qint64>)>& stored)
{
    saveClock();
    QHash<QString, qint64> highest;
    for (const Op& o : ops) {
        SQLite::Statement& st = statement(WriteStatements::insertOp);
        auto opt = [&st](int i, const std::optional<QString>& v) {
            if (v)
                st.bind(i, utf8(*v));
            else
                st.bind(i);
        };
        st.bind(1, utf8(o.opID));
        st.bind(2, utf8(o.scopeID));
        st.bind(3, utf8(o.fileID));
        st.bind(4, utf8(o.entityID));
        st.bind(5, utf8(toText(o.verb)));
        opt(6, o.fieldsJSON());
        if (o.ordinal)
            st.bind(7, *o.ordinal);
        else
            st.bind(7);
        opt(8, o.prevSibling);
        opt(9, o.nextSibling);
        opt(10, o.prevHash);
        opt(11, o.nextHash);
        st.bind(12, utf8(toText(o.origin)));
        opt(13, o.actor);
        st.bind(14, utf8(o.deviceID));
        st.bind(15, utf8(o.hlc.text()));
        st.bind(16, utf8(o.batchID));
        opt(17, o.syncedAt);
        st.exec();
        std::optional<qint64> seq;
        if (m_db->getChanges() > 0) {
            seq = m_db->getLastInsertRowid();
            qint64& h = highest[o.fileID];
            h = std::max(h, *seq);
        }
        stored(o, seq);
    }
    // One raise per file at the end leaves the same highest value as raising after each row.
    for (auto it = highest.cbegin(); it != highest.cend(); ++it) {
        SQLite::Statement& st = statement(WriteStatements::raiseSeq);
        st.bind(1, static_cast<int64_t>(it.value()));
        st.bind(2, utf8(it.key()));
        st.bind(3, static_cast<int64_t>(it.value()));
        st.exec();
    }
}


} // namespace corvantis
