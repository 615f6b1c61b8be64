#include "ledger/Ledger.h"

#include "ledger/Decimal.h"
#include "ledger/StoreLocation.h"
#include "util/Clock.h"
#include "ledger/LedgerSql.h"

#include <QFile>
#include <QThreadPool>
#include <QUuid>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>

namespace corvantis {

namespace {

using ledgersql::utf8;
using ledgersql::text;
using ledgersql::nowMs;

std::unique_ptr<SQLite::Database> openFile(const QString& path)
{
    return std::make_unique<SQLite::Database>(QFile::encodeName(path).toStdString(),
                                              SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
}

void applyPragmas(SQLite::Database& db)
{
    for (const QString& p : Schema::pragmas())
        db.exec(utf8(p));
}

std::unique_ptr<SQLite::Database> connect(const QString& path)
{
    auto db = openFile(path);
    applyPragmas(*db);
    return db;
}

std::optional<QString> readMeta(SQLite::Database& db, MetaKey key)
{
    SQLite::Statement st(db, "SELECT value FROM meta WHERE key = ?");
    st.bind(1, utf8(toText(key)));
    if (!st.executeStep())
        return std::nullopt;
    return text(st.getColumn(0));
}

// A newly created database has no meta table yet, so the query throws. That counts as an absent
// value here, as does any other read error.
std::optional<QString> tryReadMeta(SQLite::Database& db, MetaKey key)
{
    try {
        return readMeta(db, key);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// A file that is there but does not start with SQLite's header is not a database. Seen before
// SQLite opens it, it moves aside with its companions intact: once opened, SQLite would take a
// stray write-ahead log for its own and delete it at close.
bool isForeignFile(const QString& path)
{
    // A missing or empty file is not foreign, because SQLite starts a new database in either case.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() == 0)
        return false;
    return f.read(16) != QByteArray("SQLite format 3\0", 16);
}

// One timestamp serves all three names, and the suffix stays last, so the set still belongs
// together: with 1700 as the time, ledger.sqlite-wal becomes ledger.sqlite.aside-1700-wal. In
// open, no connection is held on the files at this point.
void renameAside(const QString& dbPath)
{
    const QString ms = QString::number(nowMs());
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const QString from = dbPath + QLatin1String(suffix);
        if (QFile::exists(from))
            QFile::rename(from, dbPath + QStringLiteral(".aside-") + ms + QLatin1String(suffix));
    }
}

// Takes plain ASCII digits only: a sign, a space, an empty string or a value above max gives no
// result.
std::optional<quint64> parseUnsigned(const std::optional<QString>& s, quint64 max)
{
    if (!s || s->isEmpty())
        return std::nullopt;
    quint64 v = 0;
    for (QChar c : *s) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const quint64 d = c.unicode() - u'0';
        // Tested before multiplying, so v cannot wrap. With max 65535 and v at 6553, a 5 passes
        // because 65530 / 10 is 6553, but a 6 fails because 65529 / 10 is 6552.
        if (v > (max - d) / 10)
            return std::nullopt;
        v = v * 10 + d;
    }
    return v;
}

struct Seeded {
    QString deviceID;
    HLC clock;
};

Seeded seed(SQLite::Database& db, const QString& vaultPath)
{
    SQLite::Transaction tx(db, SQLite::TransactionBehavior::IMMEDIATE);
    // Uses readMeta, which throws on a database error. Treating such an error as absent would give
    // an existing store a new device id.
    QString device = readMeta(db, MetaKey::deviceID).value_or(QString());
    if (device.isEmpty())
        device = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    Ledger::put(db, MetaKey::deviceID, device);
    Ledger::put(db, MetaKey::vaultPath, vaultPath);
    Ledger::put(db, MetaKey::schemaVersion, QStringLiteral("1"));
    Ledger::put(db, MetaKey::minReader, QString::number(Schema::kReaderVersion));
    // Written only when absent, so a reopened ledger keeps the values it had reached.
    if (!readMeta(db, MetaKey::syncedThroughSeq))
        Ledger::put(db, MetaKey::syncedThroughSeq, QStringLiteral("0"));
    if (!readMeta(db, MetaKey::ledgerDrift))
        Ledger::put(db, MetaKey::ledgerDrift, QStringLiteral("0"));
    // A missing or malformed clock part starts from 0. The limit of 65535 lets the counter fit the
    // quint16 below.
    const quint64 ms = parseUnsigned(readMeta(db, MetaKey::hlcMs), UINT64_MAX).value_or(0);
    const quint64 counter = parseUnsigned(readMeta(db, MetaKey::hlcCounter), 65535).value_or(0);
    Ledger::put(db, MetaKey::hlcMs, QString::number(ms));
    Ledger::put(db, MetaKey::hlcCounter, QString::number(counter));
    tx.commit();
    return {device, HLC{ms, quint16(counter), device}};
}

} // namespace

LedgerOpenOutcome Ledger::open(const QString& vaultPath, StoreMode mode)
{
    const QString dir = StoreLocation::directory(vaultPath, mode);
    const QString path = dir + QStringLiteral("/ledger.sqlite");
    const QString canonical = StoreLocation::canonicalRoot(vaultPath);
    auto unavailable = [](LedgerFault f) { return LedgerOpenOutcome{nullptr, f}; };

    if (isForeignFile(path))
        renameAside(path);

    std::unique_ptr<SQLite::Database> db;
    try {
        db = openFile(path);
        // A newer build's index is left exactly as it is, for that build: it is read before
        // the connection settings run, since switching its journal mode would rewrite it.
        if (auto minReader = tryReadMeta(*db, MetaKey::minReader)) {
            // A value that is not a decimal is passed over and opening goes on. The cap at INT_MAX
            // keeps the cast to int in range.
            if (auto v = detail::parseDecimal(*minReader); v && *v > Schema::kReaderVersion)
                return unavailable(LedgerFault::tooNew(int(std::min<qint64>(*v, INT_MAX))));
        }
        applyPragmas(*db);
    } catch (const std::exception& e) {
        // The connection has to close before the rename, or it would still hold the old files.
        // Errors other than corruption leave the file where it is.
        db.reset();
        if (!isCorruption(e))
            return unavailable(LedgerFault::of(LedgerFault::Kind::cannotOpen));
        renameAside(path);
        try {
            db = connect(path);
        } catch (const std::exception&) {
            return unavailable(LedgerFault::of(LedgerFault::Kind::cannotOpen));
        }
    }

    // An absent path passes, as in a new database, and seed then binds it to this vault.
    if (auto bound = tryReadMeta(*db, MetaKey::vaultPath); bound && *bound != canonical) {
        db.reset();
        renameAside(path);
        try {
            db = connect(path);
        } catch (const std::exception&) {
            return unavailable(LedgerFault::of(LedgerFault::Kind::vaultMismatch));
        }
    }

    // Migration gets one more try, on a new file. A second failure is reported.
    try {
        Schema::migrate(*db);
    } catch (const std::exception&) {
        db.reset();
        renameAside(path);
        try {
            db = connect(path);
            Schema::migrate(*db);
        } catch (const std::exception&) {
            return unavailable(LedgerFault::of(LedgerFault::Kind::migrationFailed));
        }
    }

    Seeded seeded;
    try {
        seeded = seed(*db, canonical);
    } catch (const std::exception&) {
        return unavailable(LedgerFault::of(LedgerFault::Kind::cannotOpen));
    }

    std::unique_ptr<Ledger> ledger(
        new Ledger(dir, seeded.deviceID, std::move(db), seeded.clock));
    ledger->countLiveRowsAsWritten();
    ledger->pruneOps(90, 5000);
    ledger->surveyPlaces();
    ledger->prepareAhead();

    const auto override = qEnvironmentVariable("CORVANTIS_LEDGER");
    // The task may run after open has returned, so it captures copies. An unset or empty variable
    // is passed on as no override.
    QThreadPool::globalInstance()->start([vaultPath, mode, override] {
        StoreLocation::reapOrphans(vaultPath, mode,
                                   override.isEmpty() ? std::nullopt : std::optional(override));
    });
    return LedgerOpenOutcome{std::move(ledger), std::nullopt};
}

} // namespace corvantis
