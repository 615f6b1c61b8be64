/*
 * Checks what opening, closing and reopening a vault's SQLite index must preserve, rebuild,
 * migrate or refuse. The tests mostly follow one pattern: open through the fixture, damage or age
 * the stored state through meta values, raw SQL or file bytes, then open again and compare. The
 * fixture's vault, temporary directory and settable clock are what successive opens within a test
 * share. Order matters, because a ledger has to be closed, and sometimes the global thread pool
 * drained, before its files are touched. The later tests cover degrading, operation storage,
 * pruning and the recent-operations list.
 */
#include "LedgerFixture.h"
#include "Printers.h"

#include "ledger/Mirror.h"
#include "ledger/Positions.h"
#include "ledger/StoreLocation.h"

#include <QFile>
#include <QProcess>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

using namespace corvantis;
using namespace corvantis::test;

QString LedgerFixture::StoreLocation_digest() const
{
    return StoreLocation::digest(vault);
}

namespace {

// Sorting by name makes the result comparable with a literal list whatever order the schema
// creates things in. The sqlite_ filter drops SQLite's internal objects, such as the automatic
// indexes behind UNIQUE constraints.
QStringList names(SQLite::Database& db, const char* type)
{
    QStringList out;
    SQLite::Statement st(db, "SELECT name FROM sqlite_master WHERE type = ? AND name NOT LIKE "
                             "'sqlite_%' ORDER BY name");
    st.bind(1, type);
    while (st.executeStep())
        out << QString::fromStdString(st.getColumn(0).getString());
    return out;
}

QByteArray bytes(const QString& path)
{
    return readFile(path);
}

} // namespace

using LedgerOpen = LedgerFixture;

TEST_F(LedgerOpen, FreshIndexIsMigratedAndSeeded)
{
    auto ledger = openLedger();
    ASSERT_TRUE(ledger);
    SQLite::Database& db = *ledger->database();
    // These lists are compared whole, so a table, index or trigger added to the schema fails here
    // until its name is added in sorted position.
    EXPECT_EQ(names(db, "table"), (QStringList{"block", "block_alias", "field_clocks", "meta",
                                               "op", "scopes", "vault_file"}));
    EXPECT_EQ(names(db, "index"), (QStringList{"block_day", "block_position", "block_state",
                                               "block_title", "op_batch", "op_entity",
                                               "op_scope_seq"}));
    EXPECT_EQ(names(db, "trigger"), QStringList{"block_alias_tombstone"});
    EXPECT_EQ(db.execAndGet("PRAGMA user_version").getInt(), 3);
    EXPECT_EQ(db.execAndGet("PRAGMA journal_mode").getString(), "wal");
    EXPECT_EQ(ledger->meta(MetaKey::vaultPath), StoreLocation::canonicalRoot(vault));
    EXPECT_EQ(ledger->meta(MetaKey::schemaVersion), QStringLiteral("1"));
    EXPECT_EQ(ledger->meta(MetaKey::minReader), QStringLiteral("2"));
    EXPECT_EQ(ledger->meta(MetaKey::syncedThroughSeq), QStringLiteral("0"));
    EXPECT_EQ(ledger->meta(MetaKey::ledgerDrift), QStringLiteral("0"));
    EXPECT_EQ(ledger->meta(MetaKey::hlcMs), QStringLiteral("0"));
    EXPECT_EQ(ledger->meta(MetaKey::hlcCounter), QStringLiteral("0"));
    EXPECT_EQ(ledger->deviceID().size(), 36);
    EXPECT_EQ(ledger->deviceID(), ledger->deviceID().toLower());
    EXPECT_TRUE(QFile::exists(ledger->directory() + "/vault-path.txt"));
}

TEST_F(LedgerOpen, ClockNeverGoesBackAcrossReopenings)
{
    QString device;
    HLC last;
    {
        // The inner scope destroys this ledger before the second open, so the later checks rest on
        // stored values and not on a live object's memory.
        auto ledger = openLedger();
        device = ledger->deviceID();
        ledger->setMeta(MetaKey::remoteRefused, "4");
        for (int i = 0; i < 3; ++i)
            last = ledger->tick();
        // The fixture's clock stands still, so three ticks share one millisecond and only the
        // counter advances: 0, 1, 2.
        EXPECT_EQ(last, (HLC{1714550000000ULL, 2, device}));
    }
    clock.set(QDateTime::fromMSecsSinceEpoch(1000, Qt::UTC)); // the wall clock went back
    auto ledger = openLedger();
    EXPECT_EQ(ledger->deviceID(), device);
    EXPECT_EQ(ledger->count(MetaKey::remoteRefused), 4);
    // The wall clock now says 1000 ms, far below the stored 1714550000000. The tick keeps the
    // larger stored time and raises the counter from 2 to 3, so stamps stay ordered across the
    // reopening.
    const HLC next = ledger->tick();
    EXPECT_GT(next, last);
    EXPECT_EQ(next, (HLC{1714550000000ULL, 3, device}));
}

// The counter's highest value is 65535. Starting from a stored 65534, the first tick gives 65535,
// and the next has no room left, so it moves to millisecond 1714550000001 with counter 0, although
// the wall clock has not moved.
TEST_F(LedgerOpen, CounterRollsIntoTheNextMillisecond)
{
    auto ledger = openLedger();
    ledger->setMeta(MetaKey::hlcMs, QString::number(1714550000000LL));
    ledger->setMeta(MetaKey::hlcCounter, "65534");
    // Resetting first matters: a plain assignment would open the new ledger while the old one was
    // still alive, since the right-hand side is evaluated before the old object is released.
    ledger.reset();
    ledger = openLedger();
    EXPECT_EQ(ledger->tick().counter, 65535);
    EXPECT_EQ(ledger->tick(), (HLC{1714550000001ULL, 0, ledger->deviceID()}));
    // 70000 lies above the counter's range. The last tick left the counter at 0, and the
    // out-of-range value must not survive the reopening.
    ledger->setMeta(MetaKey::hlcCounter, "70000");
    ledger.reset();
    ledger = openLedger();
    EXPECT_EQ(ledger->meta(MetaKey::hlcCounter), QStringLiteral("0"));
}

TEST_F(LedgerOpen, GarbageIsMovedAsideAndAFreshIndexOpens)
{
    openLedger().reset();
    // Lets work queued on the global pool finish, so that nothing started by the open is still
    // using the files when they are deleted and overwritten.
    QThreadPool::globalInstance()->waitForDone();
    const QString path = dbPath();
    QFile::remove(path + "-wal");
    QFile::remove(path + "-shm");
    // 8192 bytes of 'g' lack the SQLite file header, so this cannot be read as a database. The
    // junk -wal checks that the companion file is moved along with it, not left to be paired with
    // the fresh index.
    ASSERT_TRUE(writeFile(path, QByteArray(8192, 'g')));
    ASSERT_TRUE(writeFile(path + "-wal", "junk"));
    auto ledger = openLedger();
    ASSERT_TRUE(ledger);
    const QStringList aside = QDir(QFileInfo(path).path())
                                  .entryList({"ledger.sqlite.aside-*"}, QDir::Files, QDir::Name);
    // Two files, because the -shm was removed and not written again. Name order puts the main file
    // first, as its name is a prefix of the one ending in -wal.
    ASSERT_EQ(aside.size(), 2);
    EXPECT_EQ(bytes(QFileInfo(path).path() + u'/' + aside[0]), QByteArray(8192, 'g'));
    EXPECT_TRUE(aside[1].endsWith("-wal"));
    EXPECT_EQ(ledger->meta(MetaKey::minReader), QStringLiteral("2"));
}

TEST_F(LedgerOpen, NewerIndexIsLeftAlone)
{
    {
        auto ledger = openLedger();
        ledger->setMeta(MetaKey::minReader, "3");
    }
    // SQLite copies the WAL into the main file when the last connection closes. A snapshot taken
    // while a pool task still held a connection could differ later for that reason alone.
    QThreadPool::globalInstance()->waitForDone();
    const QByteArray before = bytes(dbPath());
    // Opens directly instead of through the fixture's helper because the refusal itself is
    // inspected here.
    auto outcome = Ledger::open(vault, StoreMode::local);
    ASSERT_FALSE(outcome.opened());
    EXPECT_EQ(*outcome.fault, LedgerFault::tooNew(3));
    EXPECT_EQ(outcome.fault->text(), QStringLiteral("tooNew(minReader: 3)"));
    EXPECT_EQ(bytes(dbPath()), before);

    // Text that is no number, a lower version and the current version must each open, and each
    // ends up stored as 2.
    for (const char* readable : {"abc", "1", "2"}) {
        {
            // A plain connection is used because the ledger refuses to open while the stored value
            // is 3. Its scope closes it before the reopening.
            SQLite::Database db(dbPath().toStdString(), SQLite::OPEN_READWRITE);
            SQLite::Statement st(db, "UPDATE meta SET value = ? WHERE key = 'min_reader'");
            st.bind(1, readable);
            st.exec();
        }
        auto ledger = openLedger();
        ASSERT_TRUE(ledger) << readable;
        EXPECT_EQ(ledger->meta(MetaKey::minReader), QStringLiteral("2"));
    }
}

TEST_F(LedgerOpen, IndexOfAnotherVaultIsRebuilt)
{
    {
        auto ledger = openLedger();
        ledger->registerFile(FileKey::todos);
        ledger->fold(FileKey::todos, "- [ ] a", ledger->tick(), Op::Origin::import, false);
        // Written last, so the index on disk claims a different vault. The next open must not
        // serve the row folded above: it starts an empty index and moves the old one aside rather
        // than deleting it.
        ledger->setMeta(MetaKey::vaultPath, "/somewhere/else");
    }
    auto ledger = openLedger();
    EXPECT_TRUE(ledger->liveRows(FileKey::todos).empty());
    EXPECT_EQ(ledger->meta(MetaKey::vaultPath), StoreLocation::canonicalRoot(vault));
    EXPECT_FALSE(QDir(ledger->directory()).entryList({"ledger.sqlite.aside-*"}).isEmpty());
}

TEST_F(LedgerOpen, FirstVersionIndexGainsAliasesOnce)
{
    // SQLite creates a missing database file but not its parent folders.
    QDir().mkpath(QFileInfo(dbPath()).path());
    {
        SQLite::Database db(dbPath().toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        for (const QString& s : Schema::v1DDL())
            db.exec(s.toStdString());
        db.exec("PRAGMA user_version = 1");
        // The device id is the marker that tells a migration in place from a rebuild, which would
        // have produced a new id.
        db.exec("INSERT INTO meta VALUES ('device_id', 'kept-device')");
    }
    auto ledger = openLedger();
    ASSERT_TRUE(ledger);
    EXPECT_EQ(ledger->deviceID(), QStringLiteral("kept-device"));
    EXPECT_EQ(names(*ledger->database(), "trigger"), QStringList{"block_alias_tombstone"});
}

// An index written by the build before gapped places counted its live rows from 0 (a removed
// row left a tombstone behind): opened now, it reads back the same rows in the same order,
// spread apart, and takes an insert at the top without moving any other row.
TEST_F(LedgerOpen, AnIndexOfThePreviousFormatReadsBackTheSameRowsInOrder)
{
    const QString todos = "- [ ] a\n- [ ] b\n  a note\n- [x] c\n- [ ] d";
    const QString done = "# Done\n\n## 2024-05-01\n- [x] x | at: 09:00\n- [x] y | at: 10:00\n";
    std::vector<BlockRow> before[2];
    {
        auto ledger = openLedger();
        ASSERT_TRUE(ledger);
        ledger->registerFile(FileKey::todos);
        ledger->registerFile(FileKey::done);
        // Folding with an extra first task and then without it leaves exactly one tombstone, which
        // the migration has to cope with beside the live rows.
        ledger->fold(FileKey::todos, "- [ ] gone\n" + todos, ledger->tick(), Op::Origin::import, false);
        ledger->fold(FileKey::todos, todos, ledger->tick(), Op::Origin::import, false);
        ledger->fold(FileKey::done, done, ledger->tick(), Op::Origin::import, false);
        before[0] = ledger->liveRows(FileKey::todos);
        before[1] = ledger->liveRows(FileKey::done);
        SQLite::Database& db = *ledger->database();
        ASSERT_EQ(db.execAndGet("SELECT COUNT(*) FROM block WHERE deleted_hlc IS NOT NULL").getInt(), 1);
        // Back to the previous format: live rows counted from 0 in each file.
        db.exec("UPDATE block SET ordinal = -ranked.r FROM (SELECT id, row_number() OVER (PARTITION BY "
                "file_id ORDER BY ordinal) AS r FROM block WHERE deleted_hlc IS NULL) AS ranked "
                "WHERE block.id = ranked.id");
        // The step above stored negative ranks from -1 down, and this one turns them into places:
        // -1 becomes 0, -2 becomes 1. The detour through negatives keeps new numbers from meeting
        // places still in use while a statement runs.
        db.exec("UPDATE block SET ordinal = -ordinal - 1 WHERE deleted_hlc IS NULL");
        // With the rows renumbered, both version marks are set back too, so the next open takes
        // this for an index in need of migration.
        db.exec("UPDATE meta SET value = '1' WHERE key = 'min_reader'");
        db.exec("PRAGMA user_version = 2");
    }
    auto ledger = openLedger();
    ASSERT_TRUE(ledger);
    EXPECT_EQ(ledger->database()->execAndGet("PRAGMA user_version").getInt(), 3);
    EXPECT_EQ(ledger->meta(MetaKey::minReader), QStringLiteral("2"));
    const QString texts[2] = {todos, done};
    for (const FileKey file : {FileKey::todos, FileKey::done}) {
        const auto& was = before[file == FileKey::done ? 1 : 0];
        const std::vector<BlockRow> rows = ledger->liveRows(file);
        ASSERT_EQ(rows.size(), was.size());
        for (size_t k = 0; k < rows.size(); ++k) {
            EXPECT_EQ(rows[k].id, was[k].id);
            EXPECT_EQ(rows[k].raw, was[k].raw);
            // The ordinal is the row's rank from 0, while the position is its spaced place: rank 0
            // sits at one kSpacing and rank 1 at two, which leaves a gap before the first row.
            EXPECT_EQ(rows[k].ordinal, qint64(k));
            EXPECT_EQ(rows[k].position, qint64(k + 1) * Positions::kSpacing);
        }
        EXPECT_EQ(ledger->fold(file, texts[file == FileKey::done ? 1 : 0], ledger->tick(), Op::Origin::import, false),
                  ImportReport::unchanged());
        EXPECT_FALSE(ledger->checkDrift(file, texts[file == FileKey::done ? 1 : 0]));
    }
    const auto staged = ledger->stage({intent::Append{"- [ ] top", {}, 0}}, FileKey::todos, "- [ ] top\n" + todos);
    ASSERT_TRUE(staged);
    ASSERT_EQ(ledger->commit(*staged), CommitOutcome::committed);
    const std::vector<BlockRow> after = ledger->liveRows(FileKey::todos);
    ASSERT_EQ(after.size(), before[0].size() + 1);
    EXPECT_EQ(after[0].raw, QStringLiteral("- [ ] top"));
    // The row now at index k was at k - 1 before the insert, with position k times kSpacing.
    // Finding the same value shows that only the new row was given a place.
    for (size_t k = 1; k < after.size(); ++k)
        EXPECT_EQ(after[k].position, qint64(k) * Positions::kSpacing);
}

TEST_F(LedgerOpen, MetaCountersAndDegrading)
{
    auto ledger = openLedger();
    // A count is read from the whole text or not at all: signs are accepted, but "7x" gives 0
    // rather than 7, and a number too large for 64 bits gives 0 as well.
    const std::pair<const char*, qint64> cases[] = {
        {"-3", -3}, {"7x", 0}, {"", 0}, {"+5", 5}, {"99999999999999999999", 0}};
    for (const auto& [text, want] : cases) {
        ledger->setMeta(MetaKey::pushRepeat, text);
        EXPECT_EQ(ledger->count(MetaKey::pushRepeat), want) << text;
    }
    EXPECT_EQ(ledger->count(MetaKey::baseLost), 0);

    const QString dir = ledger->directory();
    ledger->degrade(LedgerFault::of(LedgerFault::Kind::corruptedMidSession));
    EXPECT_TRUE(ledger->degraded());
    EXPECT_FALSE(QFileInfo::exists(dir));
    // Degrading again, with the folder already gone, must be harmless.
    ledger->degrade(LedgerFault::of(LedgerFault::Kind::corruptedMidSession));
    EXPECT_EQ(ledger->count(MetaKey::pushRepeat), 0);
    EXPECT_EQ(ledger->meta(MetaKey::deviceID), std::nullopt);
    // Without a store, stamps still increase, while a fold reports no change and staging yields
    // nothing, so callers can go on using the object.
    const HLC a = ledger->tick();
    EXPECT_GT(ledger->tick(), a);
    EXPECT_EQ(ledger->fold(FileKey::todos, "x", a, Op::Origin::import, false),
              ImportReport::unchanged());
    EXPECT_FALSE(ledger->stage({}, FileKey::todos, "x"));
    // Reopening builds afresh.
    EXPECT_TRUE(openLedger());
}

// Degrading removes the index folder but never what a link inside it points at.
TEST_F(LedgerOpen, DegradingNeverFollowsALink)
{
    auto ledger = openLedger();
    const QString precious = tmp.path() + "/precious";
    QDir().mkpath(precious);
    ASSERT_TRUE(writeFile(precious + "/keep.txt", "keep"));
    // A recursive removal that descended through this link would delete keep.txt. Only the link
    // itself may go.
    ASSERT_TRUE(QFile::link(precious, ledger->directory() + "/link"));
    ledger->degrade(LedgerFault::of(LedgerFault::Kind::corruptedMidSession));
    EXPECT_FALSE(QFileInfo::exists(ledger->directory()));
    EXPECT_EQ(readFile(precious + "/keep.txt"), QByteArray("keep"));
}

TEST_F(LedgerOpen, InsertingAnOperationTwiceStoresItOnce)
{
    auto ledger = openLedger();
    ledger->registerFile(FileKey::todos);
    Op op;
    op.opID = UUIDv7::mint(1);
    op.scopeID = "vault";
    op.fileID = "todos";
    op.entityID = "e";
    op.deviceID = ledger->deviceID();
    op.hlc = ledger->tick();
    op.batchID = "B";
    SQLite::Database& db = *ledger->database();
    auto first = ledger->insertOps({op});
    ASSERT_TRUE(first[0].seq);
    // The repeated operation id is ignored, which the caller sees as a missing seq. The file's own
    // seq must stay at the first insert's value.
    auto second = ledger->insertOps({op});
    EXPECT_FALSE(second[0].seq);
    EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM op").getInt(), 1);
    EXPECT_EQ(db.execAndGet("SELECT seq FROM vault_file WHERE id = 'todos'").getInt64(),
              *first[0].seq);
}

TEST_F(LedgerOpen, PruningKeepsRecentAndUnsyncedOperations)
{
    auto ledger = openLedger();
    ledger->registerFile(FileKey::todos);
    const qint64 day = 86'400'000LL;
    const quint64 now = quint64(clock.now().toMSecsSinceEpoch());
    std::vector<Op> ops;
    for (int i = 0; i < 4; ++i) {
        Op op;
        op.opID = UUIDv7::mint(1 + quint64(i));
        op.scopeID = "vault";
        op.fileID = "todos";
        op.entityID = "e";
        op.deviceID = "d";
        op.batchID = "B";
        op.hlc = HLC{i < 3 ? now - quint64(100 * day) : now, 0, "d"};
        ops.push_back(op);
    }
    ops[2].hlc = HLC{now - quint64(90 * day), 0, "d"}; // exactly at the cut-off: survives
    ledger->insertOps(ops);
    // Operations 1 and 2 are both 100 days old, but only 1 counts as synced, so the first prune
    // removes 1 alone and keeps 2 despite its age.
    ledger->setMeta(MetaKey::syncedThroughSeq, "1");
    ledger->pruneOps(90, 5000);
    SQLite::Database& db = *ledger->database();
    EXPECT_EQ(db.execAndGet("SELECT group_concat(seq) FROM op").getString(), "2,3,4");
    // A mark of 0 sets no sync limit: age alone now decides, and operation 2 goes. Operation 3,
    // exactly 90 days old, still stays.
    ledger->setMeta(MetaKey::syncedThroughSeq, "0");
    ledger->pruneOps(90, 5000);
    EXPECT_EQ(db.execAndGet("SELECT group_concat(seq) FROM op").getString(), "3,4");
}

TEST_F(LedgerOpen, RecentOperationsNewestFirst)
{
    auto ledger = openLedger();
    ledger->registerFile(FileKey::todos);
    ledger->fold(FileKey::todos, "# notes without a title\n- [ ] a | by: claude", ledger->tick(),
                 Op::Origin::import, false);
    ledger->fold(FileKey::todos, "# notes without a title\n- [x] a | by: claude", ledger->tick(),
                 Op::Origin::import, false);
    // The verb is one the ledger does not know, and the stamp sorts above the others. If it were
    // not skipped, this row would head the list and make it four long.
    ledger->database()->exec("INSERT INTO op (op_id, scope_id, file_id, entity_id, verb, origin, "
                             "device_id, hlc, batch_id) VALUES ('x', 'vault', 'todos', 'gone', "
                             "'shout', 'import', 'd', 'ffffffffffff0000:d', 'B')");
    const auto list = ledger->recentOps(50);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].verb, Op::Verb::complete);
    EXPECT_EQ(list[0].title, QStringLiteral("a"));
    EXPECT_EQ(list[0].actor, QStringLiteral("claude"));
    EXPECT_EQ(list[1].verb, Op::Verb::add);
    EXPECT_EQ(list[0].origin, Op::Origin::import);
    // A block that is not a task has no title of its own, so its raw line is shown, and without a
    // "by:" field there is no actor.
    EXPECT_EQ(list[2].title, QStringLiteral("# notes without a title"));
    EXPECT_EQ(list[2].actor, std::nullopt);
    // Both additions come from one fold and share its stamp, so the id has to settle their order,
    // higher first.
    EXPECT_GT(list[1].id, list[2].id);
}
