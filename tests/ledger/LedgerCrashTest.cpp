/*
 * Starts a second copy of the test binary that writes to the index without end, kills it, and
 * checks that the database left on disk is sound. One test serves both sides: an environment
 * variable turns the child into the writer, and a second one hands it the parent's index root. The
 * parent waits for a "ready" line, lets the writer run a little longer and kills it. It then
 * examines the file with the sqlite3 shell before it opens a ledger on it.
 */
#include "LedgerFixture.h"
#include "Printers.h"

#include "ledger/Mirror.h"
#include "ledger/StoreLocation.h"
#include "util/DocSyncHash.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <SQLiteCpp/Database.h>

using namespace corvantis;
using namespace corvantis::test;

namespace {

// A new round flips every checkbox and changes every effort but keeps the titles, so each fold has
// all the rows to edit: round 0 gives "[ ]" and 15m, round 1 "[x]" and 16m.
QString tasks(int n, int round)
{
    QStringList l;
    for (int i = 0; i < n; ++i)
        l << QStringLiteral("- [%1] task %2 | effort: %3m | project: p%4")
                 .arg(round % 2 ? u'x' : u' ')
                 .arg(i)
                 .arg(15 + round % 7)
                 .arg(i % 5);
    return l.join(u'\n');
}

// The writer the parent kills: folds large edits into the index forever.
[[noreturn]] void runWriter(const QString& vault)
{
    // The fixture pointed the index root at its own folder; the writer uses the parent's.
    qputenv("CORVANTIS_LEDGER", qgetenv("CORVANTIS_LEDGER_WRITER_ROOT"));
    // SetUp pinned a clock in the child as well; null goes back to the real one.
    Clock::setCurrent(nullptr);
    auto outcome = Ledger::open(vault, StoreMode::local);
    // Leaving before "ready" is printed makes the parent's wait fail instead of hang.
    if (!outcome.opened())
        std::exit(3);
    Ledger& ledger = *outcome.ledger;
    ledger.registerFile(FileKey::todos);
    for (int round = 0;; ++round) {
        ledger.fold(FileKey::todos, tasks(1500, round), ledger.tick(), Op::Origin::import, false);
        // Announced once, after the first fold, so that a kill finds a filled index. The flush is
        // needed because output to a pipe is buffered.
        if (round == 0) {
            fputs("ready\n", stdout);
            fflush(stdout);
        }
    }
}

QString shell(const QString& db, const QString& sql)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {db, sql});
    // If the shell cannot start or writes only to stderr, the result is empty and matches none of
    // the expected answers.
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

} // namespace

using LedgerCrash = LedgerFixture;

TEST_F(LedgerCrash, KilledWriterLeavesASoundIndex)
{
    // Must stay ahead of the rest: in the child this call does not return, so the child starts no
    // children of its own.
    if (qEnvironmentVariableIsSet("CORVANTIS_LEDGER_WRITER"))
        runWriter(qEnvironmentVariable("CORVANTIS_LEDGER_WRITER"));
    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
        GTEST_SKIP() << "the sqlite3 shell is not installed";
    Clock::setCurrent(nullptr); // the writer runs on the real clock; so does the check

    // Vault and root stay the same, so a later writer starts on the index that the last kill left.
    for (int attempt = 0; attempt < 3; ++attempt) {
        QProcess writer;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CORVANTIS_LEDGER_WRITER"), vault);
        env.insert(QStringLiteral("CORVANTIS_LEDGER_WRITER_ROOT"), root);
        writer.setProcessEnvironment(env);
        writer.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--gtest_filter=LedgerCrash.KilledWriterLeavesASoundIndex")});
        ASSERT_TRUE(writer.waitForStarted());
        bool ready = false;
        // The child is a test binary, so its runner prints lines of its own first; they are read
        // and dropped.
        while (!ready) {
            while (!writer.canReadLine())
                ASSERT_TRUE(writer.waitForReadyRead(60000)) << "the writer never got going";
            ready = writer.readLine().trimmed() == "ready";
        }
        // The waits are 40, 110 and 180 ms, which spreads the kills over different moments of the
        // writer's work.
        QThread::msleep(40 + 70 * attempt);
        writer.kill();
        // The writer has to be gone before the shell opens the file, or the checks would race with
        // it.
        writer.waitForFinished();

        EXPECT_EQ(shell(dbPath(), "PRAGMA integrity_check"), QStringLiteral("ok"));
        // SQLite's own sqlite_ objects are left out. The list is exact, so a new table, index or
        // trigger has to be added here.
        EXPECT_EQ(shell(dbPath(), "SELECT type || ' ' || name FROM sqlite_master WHERE name NOT "
                                    "LIKE 'sqlite_%' ORDER BY type, name")
                      .split(u'\n'),
                  (QStringList{"index block_day", "index block_position", "index block_state",
                               "index block_title", "index op_batch", "index op_entity",
                               "index op_scope_seq", "table block", "table block_alias",
                               "table field_clocks", "table meta", "table op", "table scopes",
                               "table vault_file", "trigger block_alias_tombstone"}));

        // What survived is one whole fold: the rows render exactly the text whose digest is stored.
        auto ledger = openLedger();
        ASSERT_TRUE(ledger);
        const QString rendered = Mirror::render(ledger->liveRows(FileKey::todos));
        const std::string stored =
            ledger->database()->execAndGet("SELECT current_sha FROM vault_file WHERE id = 'todos'")
                .getString();
        EXPECT_EQ(DocSync::hash(rendered).toStdString(), stored);
    }
}
