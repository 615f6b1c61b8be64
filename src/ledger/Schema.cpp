#include "ledger/Schema.h"

#include "ledger/Positions.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Transaction.h>
#include <stdexcept>
#include <string>

namespace corvantis {

namespace {

struct KeyName {
    MetaKey key;
    const char16_t* text;
};

// The order here shows only in allMetaKeys, since the lookups compare keys. A MetaKey with no row
// still compiles, but toText gives an empty string for it. Changing a text cuts the key off from
// rows stored under the old one.
const KeyName kKeys[] = {
    {MetaKey::deviceID, u"device_id"},
    {MetaKey::hlcMs, u"hlc_ms"},
    {MetaKey::hlcCounter, u"hlc_counter"},
    {MetaKey::vaultPath, u"vault_path"},
    {MetaKey::schemaVersion, u"schema_version"},
    {MetaKey::minReader, u"min_reader"},
    {MetaKey::syncedThroughSeq, u"synced_through_seq"},
    {MetaKey::ledgerDrift, u"ledger_drift"},
    {MetaKey::builtAt, u"built_at"},
    {MetaKey::remoteRefused, u"remote_refused"},
    {MetaKey::baseLost, u"base_lost"},
    {MetaKey::mergeRefused, u"merge_refused"},
    {MetaKey::mergeFallback, u"merge_fallback"},
    {MetaKey::pushRepeat, u"push_repeat"},
    {MetaKey::accountID, u"account_id"},
    {MetaKey::manifestSkew, u"manifest_skew"},
    {MetaKey::manifestMiss, u"manifest_miss"},
    {MetaKey::matchAmbiguous, u"match_ambiguous"},
    {MetaKey::aliasRefused, u"alias_refused"},
    {MetaKey::epochLag, u"epoch_lag"},
    {MetaKey::identitySplit, u"identity_split"},
    {MetaKey::deanchorRepublish, u"deanchor_republish"},
    {MetaKey::manifestRepeat, u"manifest_repeat"},
    {MetaKey::resurrections, u"resurrections"},
    {MetaKey::dayMoves, u"day_moves"},
    {MetaKey::markerMints, u"marker_mints"},
    {MetaKey::foldDeanchor, u"fold_deanchor"},
    {MetaKey::headerDenormalised, u"header_denormalised"},
};

} // namespace

QString toText(MetaKey k)
{
    for (const auto& e : kKeys)
        if (e.key == k)
            return QString::fromUtf16(e.text);
    return {};
}

// The match is exact and case-sensitive: "hlc_ms" gives hlcMs, while "HLC_MS" or an unknown text
// gives nullopt.
std::optional<MetaKey> metaKeyFromText(const QString& s)
{
    for (const auto& e : kKeys)
        if (s == QStringView(e.text))
            return e.key;
    return std::nullopt;
}

const std::vector<MetaKey>& allMetaKeys()
{
    static const std::vector<MetaKey> all = [] {
        std::vector<MetaKey> v;
        for (const auto& e : kKeys)
            v.push_back(e.key);
        return v;
    }();
    return all;
}

namespace Schema {

// Run these outside a transaction: inside one SQLite ignores a change of foreign_keys and refuses
// to switch to WAL. Without foreign_keys the ON DELETE CASCADE clauses below do nothing. A
// negative cache_size counts KiB, so -512 is half a megabyte.
const QStringList& pragmas()
{
    static const QStringList p{
        "PRAGMA journal_mode = WAL",
        "PRAGMA synchronous = FULL",
        "PRAGMA busy_timeout = 3000",
        "PRAGMA foreign_keys = ON",
        // A vault's index is read a few rows at a time and its pages stay in the system's file
        // cache: SQLite's own cache of 2 MB per connection bought no speed there.
        "PRAGMA cache_size = -512",
        // A write of a pair of documents is a savepoint of its own inside the pair's
        // transaction, so every page it changes is first copied to a sub-journal. On disk that
        // was a temporary file created, written and removed on every completion.
        "PRAGMA temp_store = MEMORY",
    };
    return p;
}

// A database past version 0 never runs this list again, so a schema change needs a new step, not
// an edit here. block_position forbids two live rows of a file at one ordinal, even midway through
// a reorder. Table op has no foreign keys, so its rows outlive the block, file or scope they name.
const QStringList& v1DDL()
{
    static const QStringList ddl{
        "CREATE TABLE meta (\n"
        "  key TEXT PRIMARY KEY,\n"
        "  value TEXT NOT NULL\n"
        ")",
        "CREATE TABLE scopes (\n"
        "  id TEXT PRIMARY KEY,\n"
        "  kind TEXT NOT NULL CHECK (kind IN ('vault','project')),\n"
        "  name TEXT,\n"
        "  remote_id TEXT\n"
        ")",
        "CREATE TABLE vault_file (\n"
        "  id TEXT PRIMARY KEY,\n"
        "  scope_id TEXT NOT NULL REFERENCES scopes(id) ON DELETE CASCADE,\n"
        "  path TEXT NOT NULL UNIQUE,\n"
        "  kind TEXT NOT NULL CHECK (kind IN ('tasks','done')),\n"
        "  current_sha TEXT,\n"
        "  seq INTEGER NOT NULL DEFAULT 0,\n"
        "  my_handle TEXT\n"
        ")",
        "CREATE TABLE block (\n"
        "  id TEXT PRIMARY KEY,\n"
        "  scope_id TEXT NOT NULL REFERENCES scopes(id) ON DELETE CASCADE,\n"
        "  file_id TEXT NOT NULL REFERENCES vault_file(id) ON DELETE CASCADE,\n"
        "  ordinal INTEGER NOT NULL,\n"
        "  kind TEXT NOT NULL CHECK (kind IN ('task','done_day','done_entry','marker','text')),\n"
        "  raw TEXT NOT NULL,\n"
        "  title TEXT,\n"
        "  project TEXT,\n"
        "  state INTEGER,\n"
        "  state_epoch INTEGER NOT NULL DEFAULT 0,\n"
        "  effort_min INTEGER,\n"
        "  effort_given INTEGER NOT NULL DEFAULT 0,\n"
        "  deadline TEXT,\n"
        "  defer_until TEXT,\n"
        "  kept TEXT,\n"
        "  started TEXT,\n"
        "  priority INTEGER,\n"
        "  block_class TEXT,\n"
        "  carried INTEGER NOT NULL DEFAULT 0,\n"
        "  by TEXT,\n"
        "  attach TEXT,\n"
        "  owner TEXT,\n"
        "  done_at TEXT,\n"
        "  finished TEXT,\n"
        "  day TEXT,\n"
        "  at TEXT,\n"
        "  effort_raw TEXT,\n"
        "  created_hlc TEXT NOT NULL,\n"
        "  updated_hlc TEXT NOT NULL,\n"
        "  deleted_hlc TEXT\n"
        ")",
        "CREATE UNIQUE INDEX block_position ON block(file_id, ordinal) WHERE deleted_hlc IS NULL",
        "CREATE INDEX block_title ON block(file_id, title)",
        "CREATE INDEX block_state ON block(file_id, state, ordinal)",
        "CREATE INDEX block_day ON block(file_id, day)",
        "CREATE TABLE field_clocks (\n"
        "  entity_id TEXT NOT NULL REFERENCES block(id) ON DELETE CASCADE,\n"
        "  field TEXT NOT NULL,\n"
        "  hlc TEXT NOT NULL,\n"
        "  device_id TEXT NOT NULL,\n"
        "  PRIMARY KEY (entity_id, field)\n"
        ") WITHOUT ROWID",
        "CREATE TABLE op (\n"
        "  seq INTEGER PRIMARY KEY AUTOINCREMENT,\n"
        "  op_id TEXT NOT NULL UNIQUE,\n"
        "  scope_id TEXT NOT NULL,\n"
        "  file_id TEXT NOT NULL,\n"
        "  entity_id TEXT NOT NULL,\n"
        "  verb TEXT NOT NULL,\n"
        "  fields TEXT,\n"
        "  ordinal INTEGER,\n"
        "  prev_sibling TEXT,\n"
        "  next_sibling TEXT,\n"
        "  prev_hash TEXT,\n"
        "  next_hash TEXT,\n"
        "  origin TEXT NOT NULL CHECK (origin IN ('app','import','reimport','sync')),\n"
        "  actor TEXT,\n"
        "  device_id TEXT NOT NULL,\n"
        "  hlc TEXT NOT NULL,\n"
        "  batch_id TEXT NOT NULL,\n"
        "  synced_at TEXT\n"
        ")",
        "CREATE INDEX op_scope_seq ON op(scope_id, seq)",
        "CREATE INDEX op_entity ON op(entity_id, seq)",
        "CREATE INDEX op_batch ON op(batch_id)",
    };
    return ddl;
}

// A tombstone is an UPDATE of deleted_hlc, so the cascade on local_id, which needs a real DELETE,
// does not fire. The trigger drops the alias instead and frees its UNIQUE remote_id.
const QStringList& v2DDL()
{
    static const QStringList ddl{
        "CREATE TABLE block_alias (\n"
        "  local_id TEXT PRIMARY KEY REFERENCES block(id) ON DELETE CASCADE,\n"
        "  remote_id TEXT NOT NULL UNIQUE\n"
        ")",
        "CREATE TRIGGER block_alias_tombstone AFTER UPDATE OF deleted_hlc ON block\n"
        "WHEN NEW.deleted_hlc IS NOT NULL\n"
        "BEGIN\n"
        "  DELETE FROM block_alias WHERE local_id = NEW.id;\n"
        "END",
    };
    return ddl;
}

// SQLite checks block_position row by row during an UPDATE, so moving rows straight to their new
// places could hit one not yet moved. Live rows at 0, 1, 2 become -1, -2, -3, then 1, 2 and 3
// times kSpacing, where the rows still waiting are negative and cannot collide. Tombstoned rows
// keep their ordinal.
const QStringList& v3Steps()
{
    // First every live row to its rank below zero (distinct per file whatever the places were),
    // then to that rank times the spacing.
    static const QStringList steps{
        "UPDATE block SET ordinal = -ranked.r FROM (SELECT id, row_number() OVER "
        "(PARTITION BY file_id ORDER BY ordinal, id) AS r FROM block WHERE deleted_hlc IS NULL) "
        "AS ranked WHERE block.id = ranked.id",
        QStringLiteral("UPDATE block SET ordinal = -ordinal * %1 WHERE deleted_hlc IS NULL")
            .arg(Positions::kSpacing),
    };
    return steps;
}

void migrate(SQLite::Database& db)
{
    // Entry i takes a database from version i to i + 1, so the array needs kLatestVersion entries:
    // add a step and raise the constant together, or the loop reads past the end.
    const QStringList* steps[] = {&v1DDL(), &v2DDL(), &v3Steps()};
    int version = db.execAndGet("PRAGMA user_version").getInt();
    if (version < 0)
        throw std::runtime_error("unknown schema version " + std::to_string(version));
    // A new database reports 0 and runs all three lists; one at 2 runs only v3Steps; one at 3 or
    // later skips the loop.
    while (version < kLatestVersion) {
        // If a statement throws, tx is destroyed uncommitted and rolls back. user_version is
        // stored in the database and rolls back with it, so the next run starts at the same step.
        SQLite::Transaction tx(db);
        for (const QString& sql : *steps[version])
            db.exec(sql.toStdString());
        ++version;
        db.exec("PRAGMA user_version = " + std::to_string(version));
        tx.commit();
    }
}

} // namespace Schema

} // namespace corvantis
