#pragma once

// The statements a write of a document runs, each named once. The write path runs them by
// these names, and an index compiles them on another thread as it opens (Ledger::prepareAhead),
// so the first write after an open finds them ready: compiling them was most of what that
// write did beyond any later one.
namespace corvantis::WriteStatements {

inline constexpr char fileBase[] = "SELECT scope_id, current_sha FROM vault_file WHERE id = ?";
inline constexpr char keptLiveCount[] = "SELECT n FROM ledger_live_rows WHERE file_id = ? AND data_version = ?";
inline constexpr char noteLiveCount[] =
    "INSERT INTO ledger_live_rows (file_id, n, data_version) VALUES (?, ?, ?) "
    "ON CONFLICT(file_id) DO UPDATE SET n = excluded.n, data_version = excluded.data_version";
inline constexpr char liveRowsFromPlace[] =
    "SELECT * FROM block INDEXED BY block_position WHERE file_id = ? AND deleted_hlc IS NULL "
    "AND ordinal >= ? ORDER BY ordinal LIMIT ? OFFSET ?";
inline constexpr char liveRowsOfDay[] =
    "SELECT COUNT(*) FROM block WHERE file_id = ? AND day = ? AND deleted_hlc IS NULL";
inline constexpr char liveAmong[] =
    "SELECT COUNT(*) FROM block WHERE id IN (SELECT value FROM json_each(?)) AND +file_id = ? "
    "AND deleted_hlc IS NULL";
inline constexpr char tombstonedAmong[] =
    "SELECT COUNT(*) FROM block WHERE id IN (SELECT value FROM json_each(?)) "
    "AND +file_id = ? AND deleted_hlc IS NOT NULL";
inline constexpr char putMeta[] =
    "INSERT INTO meta (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value";
inline constexpr char stepAside[] =
    "UPDATE block SET ordinal = -1 - ordinal WHERE id IN (SELECT value FROM json_each(?)) "
    "AND deleted_hlc IS NULL AND ordinal >= 0";
inline constexpr char updateRow[] =
    "UPDATE block SET scope_id = ?2, file_id = ?3, ordinal = ?4, kind = ?5, raw = ?6, "
    "title = ?7, project = ?8, state = ?9, state_epoch = ?10, effort_min = ?11, "
    "effort_given = ?12, deadline = ?13, defer_until = ?14, kept = ?15, started = ?16, "
    "priority = ?17, block_class = ?18, carried = ?19, by = ?20, attach = ?21, owner = ?22, "
    "done_at = ?23, finished = ?24, day = ?25, at = ?26, effort_raw = ?27, created_hlc = ?28, "
    "updated_hlc = ?29, deleted_hlc = ?30 WHERE id = ?1";
inline constexpr char placeRow[] = "UPDATE block SET ordinal = ?2 WHERE id = ?1";
inline constexpr char tombstoneUncovered[] =
    "UPDATE block SET deleted_hlc = ?, updated_hlc = ? WHERE file_id = ? AND "
    "deleted_hlc IS NULL AND ordinal < 0";
inline constexpr char insertOp[] =
    "INSERT INTO op (op_id, scope_id, file_id, entity_id, verb, fields, ordinal, "
    "prev_sibling, next_sibling, prev_hash, next_hash, origin, actor, device_id, hlc, "
    "batch_id, synced_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
    "ON CONFLICT(op_id) DO NOTHING";
inline constexpr char stampField[] =
    "INSERT INTO field_clocks (entity_id, field, hlc, device_id) VALUES (?, ?, ?, ?) "
    "ON CONFLICT(entity_id, field) DO UPDATE SET hlc = excluded.hlc, "
    "device_id = excluded.device_id WHERE excluded.hlc > field_clocks.hlc";
inline constexpr char raiseSeq[] = "UPDATE vault_file SET seq = ? WHERE id = ? AND seq < ?";
inline constexpr char setDigest[] = "UPDATE vault_file SET current_sha = ? WHERE id = ?";
// A block's row is inserted by BlockRow::insertSQL, made of the row's columns.

} // namespace corvantis::WriteStatements
