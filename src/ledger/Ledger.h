#pragma once

#include "ledger/LedgerTypes.h"
#include "ledger/Schema.h"
#include "vault/StoreMode.h"

#include <QHash>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <exception>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace SQLite {
class Database;
class Statement;
} // namespace SQLite

namespace corvantis {

Q_DECLARE_LOGGING_CATEGORY(lcLedger)

class Ledger;

struct LedgerOpenOutcome {
    std::unique_ptr<Ledger> ledger;     // set when opened
    std::optional<LedgerFault> fault;   // set when unavailable
    bool opened() const { return ledger != nullptr; }
};

// One vault's block index (ledger.sqlite). Advisory: every failure leaves the documents
// untouched, and the worst outcome is an app that reads them without an index. Used from the
// thread that opened it only; the one connection keeps its prepared statements.
class Ledger {
public:
    ~Ledger();
    Ledger(const Ledger&) = delete;
    Ledger& operator=(const Ledger&) = delete;

    static LedgerOpenOutcome open(const QString& vaultPath, StoreMode mode);

    const QString& directory() const { return m_directory; }
    const QString& deviceID() const { return m_deviceID; }
    const HLC& lastHLC() const { return m_lastHLC; }
    bool degraded() const { return m_degraded; }

    HLC tick();
    std::optional<QString> meta(MetaKey key);
    void setMeta(MetaKey key, const QString& value);
    qint64 count(MetaKey key);
    qint64 driftCount() { return count(MetaKey::ledgerDrift); }
    std::vector<OpDigest> recentOps(int limit);
    std::optional<DriftReport> checkDrift(FileKey file, const QString& text);
    std::vector<BlockRow> liveRows(FileKey file);
    // How many rows were read from the index since it opened, for tests that check a write
    // reads no more than it needs.
    qint64 rowsRead() const { return m_rowsRead; }
    // How many entries of the index of places were walked to count rows or to reach a stretch,
    // for the same tests.
    qint64 placesWalked() const { return m_placesWalked; }
    // How many statements this connection compiled itself, for tests that check the first
    // write after an open finds the ones it runs compiled ahead.
    qint64 statementsCompiled() const { return m_statementsCompiled; }
    // Waits for the statements compiled ahead at the open and takes them.
    void awaitPreparedAhead() { adoptPreparedAhead(true); }
    void pruneOps(int olderThanDays, int limit);
    void degrade(LedgerFault fault);

    // Inside a write transaction the caller holds; both store the clock first when a tick
    // since the last save has not reached the disk.
    std::vector<Op> insertOps(const std::vector<Op>& ops);
    // The same, stamping the field clocks of every operation stored instead of returning them.
    void insertAndStampOps(const std::vector<Op>& ops);
    void saveClock();
    static void put(SQLite::Database& db, MetaKey key, const QString& value);
    static bool isCorruption(const std::exception& error);

    // Importer.
    void registerFile(FileKey file, const std::optional<QString>& myHandle = std::nullopt);
    // `lines`, when given, may be the text cut at "\n" as the caller already holds it: the
    // index then keeps those very strings for the text's lines instead of a copy of each.
    // Without `reportingOps` the report leaves its operations out (`changed` still tells
    // whether there were any): they are stored as they are made, and the fold of a whole
    // document never holds them all.
    ImportReport fold(FileKey file, const QString& bytes, const HLC& at, Op::Origin origin,
                      bool skippingSHACheck, const QStringList* lines = nullptr,
                      bool reportingOps = true);
    static void log(const BlockDiff::Tally& tally, const QString& file);
    void stampFieldClocks(const Op& op);
    void bump(const BlockDiff::Tally& tally);

    // Recorder of the app's own writes: stage before the file write, commit after it. The text
    // whose digest is known, the one the write replaces, is let go once the write is staged
    // instead of at its commit, which brings the new text's: two whole documents side by side
    // were a write's peak. Were the old text folded again after all (the write failed), it
    // would be hashed again.
    // `joinedFrom`, when given, holds the lines `willContain` was joined from with "\n": a line
    // it shares as the same string with the text the write replaces is not compared again.
    std::optional<StagedWrite> stage(const std::vector<Intent>& intents, FileKey file,
                                     const QString& willContain,
                                     const std::optional<QString>& batch = std::nullopt,
                                     const QStringList* joinedFrom = nullptr);
    // Taking the staged write (std::move) lets its rows become the ones kept in memory
    // without a copy.
    CommitOutcome commit(StagedWrite staged);
    // Two staged writes of one change (a document each), committed in one transaction; each
    // stands or fails alone within it, as if committed one after the other.
    std::pair<CommitOutcome, CommitOutcome> commitPair(StagedWrite first, StagedWrite second);
    // Whether the index holds `text` as the file's text (its digest is the one stored), so a
    // fold of it would change nothing.
    bool holds(FileKey file, const QString& text);
    // The file's text is about to be replaced by a write not staged yet: the text whose digest
    // is known is let go now, as stage would, when the rows kept stand for it (the staging
    // works on them and their lines then, not on the text).
    void replacing(FileKey file);
    // The same, told that `lines` are `text` (the text whose digest is known) cut at every "\n"
    // and nowhere else: when no rows are kept, a write is staged by range on those lines instead
    // of the text, so the text goes now and the writer can make the new one in its place.
    void replacing(FileKey file, const QString& text, const QStringList& lines);

    // Block aliases and sync identity.
    struct IdentityRows {
        std::vector<BlockRow> rows;
        QStringList ids;
        friend bool operator==(const IdentityRows&, const IdentityRows&) = default;
    };
    bool hasAliases(FileKey file);
    std::optional<IdentityRows> identityRows(FileKey file);
    std::optional<bool> bindIdentity(const QString& accountID);
    // `blockTexts` are the texts of the blocks sync sees, one per identity row, in order.
    bool recordAliases(FileKey file, const QStringList& blockTexts, const QStringList& ids,
                       const std::optional<std::vector<qint64>>& observedEpochs);

    // The connection, for tests and tools that inspect the index. Whoever takes it may write
    // behind the ledger's back, so the rows it keeps in memory are dropped.
    SQLite::Database* database()
    {
        forgetRows();
        return m_db.get();
    }

private:
    Ledger(QString directory, QString deviceID, std::unique_ptr<SQLite::Database> db, HLC last);

    SQLite::Statement& statement(const char* sql);
    // Rows of one file; the live ones numbered from 0 in the order of their places.
    std::vector<BlockRow> readRows(const char* sql, const QString& fileID);
    // Live rows of the file, counted by the index of their places without reading one; -1 when
    // the count could not be read. The count is kept for the connection, moved by triggers
    // with every row it writes, and taken again after another connection wrote.
    qint64 countLiveRows(const QString& fileID);
    void countLiveRowsAsWritten();
    // Keeps `live` as the file's count of live rows, taken at data version `version`; the
    // triggers move it from there.
    void noteLiveRows(const QString& fileID, qint64 live, qint64 version);
    // Decodes the statement's current row onto `rows` (its neighbour's equal strings shared).
    BlockRow& appendRow(SQLite::Statement& st, std::optional<BlockRow::Columns>& columns,
                        std::vector<BlockRow>& rows);
    // The `count` live rows a ranged statement gives, numbered from `from`; none unless it gave
    // them all.
    std::optional<std::vector<BlockRow>> rankedRows(SQLite::Statement& st, qsizetype from, qsizetype count);
    // Brings the file's stored rows to `rows` writing only those that differ from `previous`
    // (the rows read before); any live row left uncovered is tombstoned at `stamp`.
    // Answers false when the stored rows turned out other than `previous` said.
    // `previous` and `rows` may be a stretch of the file only (StagedWrite::stretch); then
    // `liveAfter` says how many live rows the whole file has after it, and a count other than
    // that throws, since the rest cannot be written from a stretch.
    bool saveRows(const QString& fileID, std::span<const BlockRow> previous,
                  const std::vector<BlockRow>& rows, const QString& stamp, qsizetype liveAfter = -1);
    qint64 readCounter(const QString& key);
    // Stores the operations, telling `stored` of each with its sequence number when it was new.
    void storeOps(const std::vector<Op>& ops,
                  const std::function<void(const Op&, std::optional<qint64>)>& stored);

    // The steps of `stage`: the file's scope and stored digest; the live rows the write is
    // diffed against (the kept rows, in order, with the cut of their text, else the rows read
    // from the index); how many of the write's fresh ids bring back a tombstoned block.
    struct StagingBase {
        QString scope;
        std::optional<QString> sha;
    };
    std::optional<StagingBase> stagingBase(const QString& fileID);
    std::shared_ptr<const std::vector<BlockRow>> rowsToStageAgainst(
        FileKey file, const std::optional<QString>& baseSHA, const BlockDiff::Fold::Cut*& previousCut);
    int resurrections(const QString& fileID, const QStringList& fresh);
    // A write staged on the stretch it touched of the text whose digest the index holds, with
    // only the rows of that stretch read (by their places); nothing when the stretch cannot be
    // trusted and the whole file's rows must be read instead.
    std::optional<StagedWrite> stageRanged(const std::vector<Intent>& intents, FileKey file,
                                           const QString& willContain, const StagingBase& base,
                                           const QString& knownText, const HLC& hlc,
                                           const QString& batchID, const QStringList* joinedFrom);
    // The live rows ranked [from, from + count) in place order, numbered from `from`; nothing
    // unless the file has `total` live rows.
    std::optional<std::vector<BlockRow>> liveRowsRanked(const QString& fileID, qsizetype from,
                                                        qsizetype count, qsizetype total);
    // Whether a live row of the file holds any of `ids`.
    bool holdsLive(const QString& fileID, const QStringList& ids);
    // A write staged on the stretch of blocks it touched (StagedWrite::stretch), against the
    // kept rows and their cut; nothing when the whole write must be staged instead.
public:
    struct Stretch; // the stretch a write touched, with its lines and blocks as they were
    struct TextLayout; // where the lines and blocks of a text start

private:
    std::optional<StagedWrite> stageStretch(const std::vector<Intent>& intents, FileKey file,
                                            const StagingBase& base,
                                            const std::shared_ptr<const std::vector<BlockRow>>& previousRows,
                                            const Stretch& stretch, const HLC& hlc,
                                            const QString& batchID,
                                            const std::optional<StagedWrite::Range>& range = std::nullopt);

    // Every row of a file (tombstones too) as the last fold stored them, so the next fold of a
    // changed text need not read them back. Valid only while the file's stored digest is the
    // one kept here and no other connection has written (PRAGMA data_version).
    struct RowCache {
        bool valid = false;
        QString sha;
        qint64 dataVersion = 0;
        // Shared with a staged write when all of them are live (see StagedWrite::previous).
        std::shared_ptr<std::vector<BlockRow>> rows;
        BlockDiff::Fold::Cut cut; // the text the live rows describe, cut
        // Only the live rows are known (kept after a write staged against rows read from the
        // index): enough for staging the next write, not for a fold, which needs tombstones.
        bool liveOnly = false;
    };
    // Takes the kept rows (and the cut of their text) when they are still what is stored.
    std::optional<RowCache> cachedRows(FileKey file, const QString& storedSHA,
                                       bool takingLiveOnly = false);
    // The same, left in place.
    const RowCache* keptRows(FileKey file, const QString& storedSHA);
    void keepRows(FileKey file, const QString& sha, std::vector<BlockRow> rows,
                  BlockDiff::Fold::Cut cut, bool liveOnly = false);
    void forgetRows();
    void forgetRows(FileKey file);
    qint64 dataVersion();
    RowCache m_rowCache[2];
    // The index as last read for staging a file (its digest and data version), so the commit
    // can tell whether the rows read are still the ones stored.
    struct StagedRead {
        bool valid = false;
        std::optional<QString> sha;
        qint64 dataVersion = 0;
    };
    StagedRead m_stagedRead[2];
    // The digest of each file's text as last folded or staged. The read pass after the app's
    // own write folds the very text just staged, and a digest of a whole document is most of
    // what that fold costs.
    struct KnownDigest {
        bool valid = false;
        QString text;
        QString sha;
        // The layout of `text`, once a write staged by range laid it out; the commit of such a
        // write moves it on to the text it records. It describes `text` and nothing else, so it
        // goes with it.
        std::shared_ptr<const TextLayout> layout;
        // Once the writer of the next text let go of `text` (replacing): its lines cut at "\n",
        // held in its place, and its size. `text` is then null and matches no text.
        bool byLines = false;
        QStringList lines;
        qsizetype size = 0;
    };
    KnownDigest m_knownDigest[2];
    // The layout of `text` (the text whose digest is known), laid out when not kept.
    std::shared_ptr<const TextLayout> layoutOf(FileKey file, const QString& text);
    // The layout of the known text held as its lines, laid out when not kept.
    std::shared_ptr<const TextLayout> layoutOfLines(FileKey file);
    // Places of some of a file's live rows, by their rank (the rows of the stretches the last
    // writes staged by range read and wrote), so the next such write counts its way to its
    // stretch from the nearest of them instead of from the start: the index of places is walked
    // entry by entry, each entry a look into the row for whether it is live. Valid only while the
    // file's digest is `sha`, no other connection has written (PRAGMA data_version) and this one
    // has stored no row of the file since (saveRows forgets them).
    struct Anchor {
        qsizetype rank = 0;
        qint64 place = 0;
    };
    struct KeptPlaces {
        bool valid = false;
        QString sha;
        qint64 dataVersion = 0;
        std::shared_ptr<const std::vector<Anchor>> anchors; // by rank
    };
    KeptPlaces m_keptPlaces[2];
    quint64 m_placesForgotten[2] = {0, 0}; // how many times forgetPlaces ran, by file
    std::shared_ptr<const std::vector<Anchor>> anchorsOf(FileKey file, const QString& sha, qint64 dataVersion);
    // Keeps of a file's rows as stored (`sha` its digest) only what a write staged by range
    // starts from: `anchors`, the places of some live rows by rank, and the count of the live
    // ones, `live`; nothing when they are not in rank and place order.
    void keepAnchors(FileKey file, const QString& sha, std::vector<Anchor> anchors, qsizetype live);
    // A first import of a large text, folded, stored and logged a stretch of blocks at a time
    // (each stretch starts at a block's head line, so it cuts into the blocks the whole text
    // has there), inside the caller's transaction. Nothing when a stretch's rows would not
    // render its lines: the whole fold then decides.
    struct StretchImport {
        int unparsable = 0;
        bool anyOps = false;
        BlockDiff::Tally tally;
        std::vector<Anchor> anchors;
        qsizetype live = 0;
    };
    // In a fold's transaction: the file's digest now stored, and the fold's counters.
    void noteFolded(const QString& fileID, const QString& sha, const BlockDiff::Tally& tally);
    // A fold committed: its counters logged, the index's build stamped the first time; `report`.
    ImportReport foldCommitted(const QString& fileID, const BlockDiff::Tally& tally, const HLC& at,
                               ImportReport report);
    // A fold that threw: nothing kept in memory is trusted, and a corrupted index degrades.
    ImportReport importFailed(const QString& fileID, const std::exception& e);
    std::optional<StretchImport> importInStretches(FileKey file, const QStringList& lines, const HLC& at,
                                                   Op::Origin origin, const QString& batch,
                                                   std::vector<Op>* reported);
    // The live rows ranked [from, from + count), counted from `anchor`; nothing unless the file
    // has `total` live rows and every row read that an anchor names stands at its place.
    std::optional<std::vector<BlockRow>> liveRowsFrom(const QString& fileID, const std::vector<Anchor>& anchors,
                                                      const Anchor& anchor, qsizetype from, qsizetype count,
                                                      qsizetype total);
    // The last write staged by range, for its commit: the layout and the places it was staged
    // against, and how the stretch changed the text.
    struct RangedStage {
        bool valid = false;
        HLC hlc;
        QString baseSHA;
        qsizetype oldSize = 0;
        qsizetype linesAfter = 0;
        std::shared_ptr<const TextLayout> layout;
        quint64 placesForgotten = 0;
        std::shared_ptr<const std::vector<Anchor>> anchors;
    };
    RangedStage m_rangedStage[2];
    // After the commit of a write staged by range (the rest of the file standing as read): the
    // layout of the text it recorded and the places of the rows it read and wrote, with the
    // ones kept before moved on.
    void keepRanged(FileKey file, const StagedWrite& staged, const RangedStage& ranged, const QString& sha);
    void forgetPlaces(FileKey file);
    // What the first write staged by range would otherwise find out for itself, read beside the
    // open on other threads: the places of each file's live rows (their count and every
    // kSurveyStep-th rank), read on a connection of their own as the open finds them, and the
    // layout of the text an unchanged fold showed the index to hold. Counting ten thousand rows
    // through the index of their places, walking half of them again to the stretch, and laying
    // out the text were half of the first write's cost.
    struct PlacesSurvey {
        bool read = false;
        std::optional<QString> sha; // the file's stored digest in the snapshot the places come from
        qint64 live = 0;
        std::vector<Anchor> anchors;
    };
    static constexpr qsizetype kSurveyStep = 64;
    // Smaller texts are laid out at their first write in less than a thread costs.
    static constexpr qsizetype kSurveyMinSize = 16 * 1024;
    struct PendingPlaces {
        bool valid = false;
        // This connection's data version when the survey began: its places and count are
        // trusted only while the version stays the same (and no row of the file is written here,
        // which drops the survey), as for the places kept after a write.
        qint64 dataVersion = 0;
        std::shared_future<std::shared_ptr<const PlacesSurvey>> result;
    };
    struct PendingLayout {
        bool valid = false;
        QString text;
        std::shared_future<std::shared_ptr<const TextLayout>> result;
    };
    PendingPlaces m_pendingPlaces[2];
    // Every survey of places begun, kept until this connection closes even once its result was
    // taken or dropped: the close waits for them. A reader still open when this connection
    // closes keeps the close from checkpointing, leaving the write-ahead log to the next opener
    // (who may be a newer build that must find the index file as it was left).
    std::vector<std::shared_future<std::shared_ptr<const PlacesSurvey>>> m_surveysBegun;
    // Before the close, and before a degraded index's folder is removed.
    void awaitSurveys();
    // The statements a write runs (WriteStatements), compiled on the pool on this connection,
    // which SQLite serializes, once the open has made its temporary tables and triggers (a
    // change of the schema would send each to be compiled again). The list is emptied by this
    // thread once taken, so no statement outlives the connection in the future's shared state.
    using Prepared = std::shared_ptr<std::vector<std::pair<const char*, std::shared_ptr<SQLite::Statement>>>>;
    std::shared_future<Prepared> m_preparedAhead;
    void prepareAhead();
    // Takes what was compiled ahead, when it is done or `wait` says to wait for it (as the
    // connection closes, so they are finalized with the rest); a statement compiled here
    // meanwhile is kept.
    void adoptPreparedAhead(bool wait);
    PendingLayout m_pendingLayout[2];
    void surveyPlaces();
    void surveyAhead(FileKey file, const QString& sha);
    // Takes what was surveyed of the file into the kept layout, places and count, when it
    // describes `text` at digest `sha` as this connection sees it now.
    void adoptSurvey(FileKey file, const QString& sha, const QString& text);
    static std::shared_ptr<const PlacesSurvey> placesOf(const QString& databasePath, FileKey file);
    static std::shared_ptr<const TextLayout> laidOut(QStringView text, FileKey file);
    QString digest(FileKey file, const QString& text);
    const QString* knownDigest(FileKey file, const QString& text) const;
    // The same, begun on another thread (or ready at once when the text is the one known).
    std::shared_future<QString> digestAhead(FileKey file, const QString& text);
    void rememberDigest(FileKey file, const QString& text, const QString& sha);

    QString m_directory;
    QString m_deviceID;
    std::unique_ptr<SQLite::Database> m_db;
    HLC m_lastHLC;
    bool m_degraded = false;
    bool m_clockUnsaved = false;
    bool m_liveRowsCounted = false;
    bool m_pairOpen = false; // commitPair's transaction is open: a commit is a savepoint in it
    qint64 m_rowsRead = 0;
    qint64 m_placesWalked = 0;
    qint64 m_statementsCompiled = 0;
    QHash<QByteArray, std::shared_ptr<SQLite::Statement>> m_statements;
};

} // namespace corvantis
