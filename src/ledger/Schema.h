#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace SQLite {
class Database;
}

namespace corvantis {

// Keys of table `meta`, in declaration order.
enum class MetaKey {
    deviceID,
    hlcMs,
    hlcCounter,
    vaultPath,
    schemaVersion,
    minReader,
    syncedThroughSeq,
    ledgerDrift,
    builtAt,
    remoteRefused,
    baseLost,
    mergeRefused,
    mergeFallback,
    pushRepeat,
    accountID,
    manifestSkew,
    manifestMiss,
    matchAmbiguous,
    aliasRefused,
    epochLag,
    identitySplit,
    deanchorRepublish,
    manifestRepeat,
    resurrections,
    dayMoves,
    markerMints,
    foldDeanchor,
    headerDenormalised,
};

QString toText(MetaKey k);
std::optional<MetaKey> metaKeyFromText(const QString& s);
const std::vector<MetaKey>& allMetaKeys();

namespace Schema {

const QStringList& pragmas();
const QStringList& v1DDL();
const QStringList& v2DDL();
// Column `ordinal` of table `block` holds places with gaps between them instead of counting the
// live rows from 0; the step spreads an older index's rows apart in the order they stand.
const QStringList& v3Steps();

// The schema version this build migrates up to (PRAGMA user_version).
constexpr int kLatestVersion = 3;
// The oldest build that reads this build's index correctly (meta `min_reader`): a build that
// takes the stored places for counts from 0 would misread gapped ones, so it must leave them be.
constexpr int kReaderVersion = 2;

// Runs the missing migration steps, each step in a transaction of its own that also raises
// PRAGMA user_version, so a step lands whole or not at all. A database that already reports a
// later version than this build knows is left as it is. Throws on the first failing statement.
void migrate(SQLite::Database& db);

} // namespace Schema

} // namespace corvantis
