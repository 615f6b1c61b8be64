#include "LedgerFixture.h"
#include "Printers.h"

#include "ledger/Mirror.h"
#include "util/DocSyncHash.h"

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <QDate>
#include <QRandomGenerator>
#include <QSet>
#include <functional>

using namespace corvantis;
using namespace corvantis::test;

namespace {

class Recorder : public OpenLedgerFixture {
protected:
    void seed(FileKey f, const QString& text)
    {
        ASSERT_FALSE(ledger->fold(f, text, ledger->tick(), Op::Origin::import, false).failed);
    }

    static Target at(FileKey f, int ordinal, std::optional<QString> head = std::nullopt)
    {
        return Target{f, ordinal, std::move(head)};
    }

    QStringList verbs(const StagedWrite& s)
    {
        QStringList out;
        for (const Op& op : s.ops)
            out << toText(op.verb);
        return out;
    }

    qint64 scalar(const std::string& sql) { return ledger->database()->execAndGet(sql).getInt64(); }

    // The ids of the file's live rows, so a test can tell a block's own id from a fresh one.
    QSet<QString> liveIDs(FileKey f)
    {
        QSet<QString> ids;
        for (const BlockRow& r : ledger->liveRows(f))
            ids.insert(r.id);
        return ids;
    }

    static QString edited(const QString& text, const std::function<void(QStringList&)>& edit)
    {
        QStringList lines = text.split(u'\n');
        edit(lines);
        return lines.join(u'\n');
    }
};

QString numbered(int n)
{
    QStringList l;
    for (int i = 0; i < n; ++i)
        l << QStringLiteral("- [ ] t%1").arg(i);
    return l.join(u'\n');
}

} // namespace

TEST_F(Recorder, LabelsTheDiffWithTheIntentAndCommits)
{
    seed(FileKey::todos, "- [ ] a\n- [?] p\n- [ ] b");
    const auto before = ledger->liveRows(FileKey::todos);
    const QString next = "- [x] a\n- [ ] b\n- [ ] c";
    const auto staged = ledger->stage({intent::Complete{at(FileKey::todos, 0, "- [ ] a"), "- [x] a", "10:00"},
                                       intent::Reject{at(FileKey::todos, 1, "- [?] p")},
                                       intent::Append{"c", {}, 2}},
                                      FileKey::todos, next, QStringLiteral("BATCH"));
    ASSERT_TRUE(staged);
    EXPECT_EQ(verbs(*staged), (QStringList{"complete", "add", "reject"}));
    for (const Op& op : staged->ops) {
        EXPECT_EQ(op.actor, QStringLiteral("user"));
        EXPECT_EQ(op.origin, Op::Origin::app);
        EXPECT_EQ(op.batchID, QStringLiteral("BATCH"));
        EXPECT_EQ(op.hlc, staged->hlc);
    }
    EXPECT_EQ(staged->expectedSHA(), DocSync::hash(next));
    // Staging stores nothing.
    EXPECT_EQ(ledger->liveRows(FileKey::todos), before);

    EXPECT_EQ(ledger->commit(*staged), CommitOutcome::committed);
    EXPECT_EQ(Mirror::render(ledger->liveRows(FileKey::todos)), next);
    EXPECT_EQ(ledger->liveRows(FileKey::todos)[0].id, before[0].id);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM op WHERE batch_id = 'BATCH'"), 3);
    // The read pass after the app's own write finds nothing new.
    EXPECT_EQ(ledger->fold(FileKey::todos, next, ledger->tick(), Op::Origin::import, false),
              ImportReport::unchanged());
    // An outside edit after it folds against the rows the commit left.
    const auto outside = ledger->fold(FileKey::todos, "- [x] a\n- [ ] b | priority: 1\n- [ ] c",
                                      ledger->tick(), Op::Origin::import, false);
    ASSERT_EQ(outside.ops.size(), 1u);
    EXPECT_EQ(outside.ops[0].verb, Op::Verb::edit);
    EXPECT_FALSE(outside.drift);
    EXPECT_EQ(Mirror::render(ledger->liveRows(FileKey::todos)),
              QStringLiteral("- [x] a\n- [ ] b | priority: 1\n- [ ] c"));
}

TEST_F(Recorder, MoveIntentReordersBeforeTheDiff)
{
    seed(FileKey::todos, numbered(8));
    const auto before = ledger->liveRows(FileKey::todos);
    QStringList lines = numbered(8).split(u'\n');
    lines.move(5, 2);
    const auto staged = ledger->stage({intent::Move{at(FileKey::todos, 5, "- [ ] t5"), 2}},
                                      FileKey::todos, lines.join(u'\n'));
    ASSERT_TRUE(staged);
    ASSERT_EQ(verbs(*staged), QStringList{"move"});
    const Op& move = staged->ops[0];
    EXPECT_EQ(move.entityID, before[5].id);
    EXPECT_EQ(move.ordinal, 2);
    EXPECT_EQ(move.prevSibling, before[1].id);
    EXPECT_EQ(move.nextSibling, before[2].id);
    EXPECT_EQ(move.prevHash, move.nextHash);
    EXPECT_EQ(ledger->commit(*staged), CommitOutcome::committed);
    EXPECT_EQ(ledger->liveRows(FileKey::todos)[2].id, before[5].id);

    // A destination outside the rows reorders nothing.
    const auto none = ledger->stage({intent::Move{at(FileKey::todos, 0), 8}}, FileKey::todos,
                                    lines.join(u'\n'));
    ASSERT_TRUE(none);
    ASSERT_EQ(verbs(*none), QStringList{"move"});
    EXPECT_EQ(none->ops[0].ordinal, 0);
}

TEST_F(Recorder, AnchorsTargetsByHeadLineNearestTheOrdinal)
{
    seed(FileKey::todos, "- [ ] x0\n- [ ] x1\n- [ ] x2\n- [ ] dup\n- [ ] x4\n- [ ] x5\n- [ ] x6\n"
                         "- [ ] x7\n- [ ] x8\n- [ ] dup\n- [ ] x10");
    const auto rows = ledger->liveRows(FileKey::todos);
    const QString text = Mirror::render(rows);
    auto removedAt = [&](int ordinal) {
        const auto staged = ledger->stage({intent::Remove{at(FileKey::todos, ordinal, "- [ ] dup")}},
                                          FileKey::todos, text);
        return staged;
    };
    // The intent names a block the text still holds: no op for it, one console line.
    const auto staged6 = removedAt(6);
    ASSERT_TRUE(staged6);
    EXPECT_TRUE(staged6->ops.empty());

    // Now really remove the earlier duplicate at distance 3 (6 -> 3 against 9: the earlier wins).
    QStringList l = text.split(u'\n');
    l.removeAt(3);
    const auto s = ledger->stage({intent::Remove{at(FileKey::todos, 6, "- [ ] dup")}},
                                 FileKey::todos, l.join(u'\n'));
    ASSERT_TRUE(s);
    ASSERT_EQ(verbs(*s), QStringList{"remove"});
    EXPECT_EQ(s->ops[0].entityID, rows[3].id);
}

TEST_F(Recorder, DoneInsertNamesANewDayHeading)
{
    seed(FileKey::done, "## 2024-05-01\n- [x] a | at: 09:00");
    const QString withDay = "## 2024-05-01\n- [x] a | at: 09:00\n## 2024-05-02\n- [x] b | at: 10:00";
    const auto first = ledger->stage({intent::DoneInsert{"## 2024-05-02", "- [x] b | at: 10:00", 3}},
                                     FileKey::done, withDay);
    ASSERT_TRUE(first);
    EXPECT_EQ(verbs(*first), (QStringList{"add", "add"}));
    EXPECT_EQ(ledger->commit(*first), CommitOutcome::committed);

    const QString second = withDay + "\n- [x] c | at: 11:00";
    const auto again = ledger->stage({intent::DoneInsert{"## 2024-05-02", "- [x] c | at: 11:00", 4}},
                                     FileKey::done, second);
    ASSERT_TRUE(again);
    EXPECT_EQ(verbs(*again), QStringList{"add"});
    EXPECT_EQ(ledger->commit(*again), CommitOutcome::committed);
}

TEST_F(Recorder, ACommitThatFailsChangesNothing)
{
    seed(FileKey::todos, "- [ ] a");
    const auto rows = ledger->liveRows(FileKey::todos);
    const auto staged = ledger->stage({intent::Append{"b", {}, 1}}, FileKey::todos, "- [ ] a\n- [ ] b");
    ASSERT_TRUE(staged);
    const std::string sha = ledger->database()
                                ->execAndGet("SELECT current_sha FROM vault_file WHERE id = 'todos'")
                                .getString();
    ledger->database()->exec("CREATE TEMP TRIGGER refuse BEFORE UPDATE OF current_sha ON vault_file "
                             "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    EXPECT_EQ(ledger->commit(*staged), CommitOutcome::failed);
    ledger->database()->exec("DROP TRIGGER refuse");
    EXPECT_EQ(ledger->liveRows(FileKey::todos), rows);
    EXPECT_EQ(ledger->database()->execAndGet("SELECT current_sha FROM vault_file WHERE id = 'todos'")
                  .getString(),
              sha);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM op WHERE origin = 'app'"), 0);
    // The next read pass imports the written text.
    EXPECT_TRUE(ledger->fold(FileKey::todos, "- [ ] a\n- [ ] b", ledger->tick(),
                             Op::Origin::import, false)
                    .changed);
}

TEST_F(Recorder, NothingIsStagedForAnUnregisteredFile)
{
    ledger->database()->exec("DELETE FROM vault_file WHERE id = 'done'");
    EXPECT_FALSE(ledger->stage({}, FileKey::done, "## 2024-05-01"));
}

TEST_F(Recorder, AOneLineEditWritesOneRow)
{
    seed(FileKey::todos, numbered(300));
    QStringList l = numbered(300).split(u'\n');
    l[150] = "- [x] t150";
    ledger->database()->exec("CREATE TEMP TABLE writes (id TEXT)");
    ledger->database()->exec("CREATE TEMP TRIGGER count_writes AFTER UPDATE ON block BEGIN "
                             "INSERT INTO writes VALUES (NEW.id); END");
    const auto staged = ledger->stage({intent::Complete{at(FileKey::todos, 150), "- [x] t150", {}}},
                                      FileKey::todos, l.join(u'\n'));
    ASSERT_TRUE(staged);
    EXPECT_EQ(ledger->commit(*staged), CommitOutcome::committed);
    EXPECT_EQ(scalar("SELECT COUNT(DISTINCT id) FROM writes"), 1);
    EXPECT_EQ(Mirror::render(ledger->liveRows(FileKey::todos)), l.join(u'\n'));
}

// A done.md entry goes near the top: the rows after it keep their places, so the commit
// writes the entry alone, however long the log.
TEST_F(Recorder, AnEntryNearTheTopWritesItsOwnRowsOnly)
{
    QStringList l{"# Done", ""};
    for (int d = 0; d < 40; ++d) {
        l << QStringLiteral("## 2024-04-%1").arg(30 - d % 30, 2, 10, QLatin1Char('0'));
        for (int e = 0; e < 5; ++e)
            l << QStringLiteral("- [x] old %1-%2 | at: 1%3:00").arg(d).arg(e).arg(e);
        l << "";
    }
    seed(FileKey::done, l.join(u'\n'));
    ledger->database()->exec("CREATE TEMP TABLE writes (id TEXT)");
    ledger->database()->exec("CREATE TEMP TRIGGER count_updates AFTER UPDATE ON block BEGIN "
                             "INSERT INTO writes VALUES (NEW.id); END");
    ledger->database()->exec("CREATE TEMP TRIGGER count_inserts AFTER INSERT ON block BEGIN "
                             "INSERT INTO writes VALUES (NEW.id); END");
    struct Step {
        const char* name;
        std::function<void(QStringList&)> edit;
        std::vector<Intent> intents;
        qint64 rowsWritten; // the new entry, and the one before it that gives it the blank line below
    };
    const std::vector<Step> steps{
        {"a new day on top", [](QStringList& t) { t = t.mid(0, 2) + QStringList{"## 2024-05-01", "- [x] a | at: 09:00", ""} + t.mid(2); },
         {intent::DoneInsert{"## 2024-05-01", "- [x] a | at: 09:00", 2}}, 2},
        {"the day's next entry", [](QStringList& t) { t.insert(4, "- [x] b | at: 10:00"); },
         {intent::DoneInsert{"## 2024-05-01", "- [x] b | at: 10:00", 3}}, 2},
        {"and the next", [](QStringList& t) { t.insert(5, "- [x] c | at: 11:00"); },
         {intent::DoneInsert{"## 2024-05-01", "- [x] c | at: 11:00", 4}}, 2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        ledger->database()->exec("DELETE FROM writes");
        step.edit(l);
        const auto staged = ledger->stage(step.intents, FileKey::done, l.join(u'\n'));
        ASSERT_TRUE(staged);
        EXPECT_EQ(ledger->commit(*staged), CommitOutcome::committed);
        EXPECT_EQ(scalar("SELECT COUNT(DISTINCT id) FROM writes"), step.rowsWritten);
        EXPECT_EQ(Mirror::render(ledger->liveRows(FileKey::done)), l.join(u'\n'));
        const auto rows = ledger->liveRows(FileKey::done);
        for (size_t k = 0; k < rows.size(); ++k)
            ASSERT_EQ(rows[k].ordinal, qint64(k));
    }
}

TEST_F(Recorder, TheClockOfACommittedWriteIsStoredWithItsRows)
{
    seed(FileKey::todos, "- [ ] a\n- [ ] b");
    for (int i = 0; i < 3; ++i)
        ledger->tick(); // stamps no row holds
    const auto staged = ledger->stage({intent::Complete{at(FileKey::todos, 0, "- [ ] a"), "- [x] a", "10:00"}},
                                      FileKey::todos, "- [x] a\n- [ ] b");
    ASSERT_TRUE(staged);
    ASSERT_EQ(ledger->commit(*staged), CommitOutcome::committed);
    // Read through a second connection, as a restart after a crash would see it.
    SQLite::Database other(dbPath().toStdString(), SQLite::OPEN_READONLY);
    auto stored = [&](const char* key) {
        SQLite::Statement st(other, "SELECT value FROM meta WHERE key = ?");
        st.bind(1, key);
        return st.executeStep() ? QString::fromStdString(st.getColumn(0).getString()) : QString();
    };
    EXPECT_EQ(stored("hlc_ms"), QString::number(staged->hlc.ms));
    EXPECT_EQ(stored("hlc_counter"), QString::number(staged->hlc.counter));
}

TEST_F(Recorder, AFoldAfterAnOwnWriteTellsTheWrittenTextFromAnyOther)
{
    const QString written = "- [x] alpha | effort: 30m\n- [ ] beta\n";
    struct Case {
        const char* name;
        QString text;
        bool folded; // false: taken for the text already held
    };
    const Case cases[] = {
        {"the text written", written, false},
        {"one letter other, same length", "- [x] alphb | effort: 30m\n- [ ] beta\n", true},
        {"CR LF line breaks", "- [x] alpha | effort: 30m\r\n- [ ] beta\r\n", true},
        {"without the last line break", "- [x] alpha | effort: 30m\n- [ ] beta", true},
        {"the text before the write", "- [ ] alpha | effort: 30m\n- [ ] beta\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seed(FileKey::todos, "- [ ] alpha | effort: 30m\n- [ ] beta\n");
        const auto staged = ledger->stage(
            {intent::Complete{at(FileKey::todos, 0, "- [ ] alpha | effort: 30m"), "- [x] alpha | effort: 30m", "10:00"}},
            FileKey::todos, written);
        ASSERT_TRUE(staged);
        ASSERT_EQ(ledger->commit(*staged), CommitOutcome::committed);
        const ImportReport report = ledger->fold(FileKey::todos, c.text, ledger->tick(), Op::Origin::import, false);
        EXPECT_EQ(report != ImportReport::unchanged(), c.folded);
        EXPECT_FALSE(report.drift);
        EXPECT_EQ(Mirror::render(ledger->liveRows(FileKey::todos)), c.text);
    }
}

// Staging against the rows the ledger keeps in memory (shared with the write, then taken over
// by its commit) must label every kind of write exactly as staging against the rows read back
// from the index does, and the rows the commit keeps must go on describing the file.
TEST_F(Recorder, KeptRowsStageEveryWriteAsTheIndexRowsDo)
{
    struct Write {
        const char* name;
        FileKey file;
        std::function<void(QStringList&)> edit;
        std::vector<Intent> intents;
    };
    const std::vector<Write> writes{
        {"complete", FileKey::todos, [](QStringList& l) { l[3] = "- [x] t3"; },
         {intent::Complete{at(FileKey::todos, 3, "- [ ] t3"), "- [x] t3", "10:00"}}},
        {"append", FileKey::todos, [](QStringList& l) { l.append("- [ ] t8"); },
         {intent::Append{"- [ ] t8", {}, 8}}},
        {"remove", FileKey::todos, [](QStringList& l) { l.removeAt(1); },
         {intent::Remove{at(FileKey::todos, 1, "- [ ] t1")}}},
        {"move to the top", FileKey::todos, [](QStringList& l) { l.move(5, 0); },
         {intent::Move{at(FileKey::todos, 5, "- [ ] t6"), 0}}},
        {"edit with a note", FileKey::todos, [](QStringList& l) { l[2] = "- [ ] t2 | effort: 1h\n  a note"; },
         {intent::Edit{at(FileKey::todos, 2, "- [ ] t2"), "- [ ] t2 | effort: 1h", {}}}},
        {"insert at the top", FileKey::todos, [](QStringList& l) { l.prepend("- [ ] first"); }, {}},
        {"a new day at the top", FileKey::done,
         [](QStringList& l) { l = QStringList{"## 2024-05-03", "- [x] c | at: 09:00", ""} + l; },
         {intent::DoneInsert{"## 2024-05-03", "- [x] c | at: 09:00", 1}}},
        {"a second entry of the day", FileKey::done,
         [](QStringList& l) { l.insert(2, "- [x] d | at: 10:00"); },
         {intent::DoneInsert{"## 2024-05-03", "- [x] d | at: 10:00", 2}}},
    };
    QString texts[2] = {numbered(8), "## 2024-05-02\n- [x] a | at: 09:00\n- [x] b | at: 10:00\n"};
    seed(FileKey::todos, texts[0]);
    seed(FileKey::done, texts[1]);
    // A second connection keeps no rows: it stages against the index. It only stages, so it
    // writes nothing that would make the first drop the rows it keeps.
    auto other = openLedger();
    ASSERT_TRUE(other);
    // A block new to the file gets a freshly minted id each staging: it reads as "new".
    QSet<QString> known;
    auto labels = [&known](const StagedWrite& s) {
        QStringList out;
        for (const Op& op : s.ops)
            out << toText(op.verb) + u' ' + (known.contains(op.entityID) ? op.entityID : QStringLiteral("new"))
                       + u' ' + QString::number(op.ordinal.value_or(-1));
        return out;
    };
    for (const Write& w : writes) {
        SCOPED_TRACE(w.name);
        QString& text = texts[w.file == FileKey::done ? 1 : 0];
        const QString next = edited(text, w.edit);
        advance(1);
        known = liveIDs(w.file);
        const auto fromKept = ledger->stage(w.intents, w.file, next, QStringLiteral("B"));
        const auto fromIndex = other->stage(w.intents, w.file, next, QStringLiteral("B"));
        ASSERT_TRUE(fromKept && fromIndex);
        EXPECT_FALSE(fromKept->ops.empty());
        EXPECT_EQ(labels(*fromKept), labels(*fromIndex));
        EXPECT_EQ(fromKept->renderedSHA(), fromIndex->renderedSHA());
        ASSERT_EQ(ledger->commit(std::move(*fromKept)), CommitOutcome::committed);
        text = next;
        EXPECT_EQ(Mirror::render(ledger->liveRows(w.file)), next);
        // The rows kept by that commit take the text as it is, and an edit after it.
        EXPECT_EQ(ledger->fold(w.file, next, ledger->tick(), Op::Origin::import, false), ImportReport::unchanged());
    }
}

// A write is staged on the stretch of blocks it touched when the ledger keeps the file's rows;
// whatever the edit (at either end, a note that joins the block above, a day heading that
// changes the day of the entries below, an entry whose derived id another day's entry of the
// same text holds), the operations, counts and digests are those of staging the whole file
// against the index, and the rows the commit keeps go on describing the file.
TEST_F(Recorder, AStretchStagesAsTheWholeFileDoes)
{
    struct Write {
        const char* name;
        FileKey file;
        std::function<void(QStringList&)> edit;
        std::vector<Intent> intents;
    };
    const std::vector<Write> writes{
        {"tick a task", FileKey::todos, [](QStringList& l) { l[4] = "- [x] t2 | effort: 1h"; },
         {intent::Complete{at(FileKey::todos, 3, "- [ ] t2 | effort: 1h"), "- [x] t2 | effort: 1h", "10:00"}}},
        {"the preamble", FileKey::todos, [](QStringList& l) { l[0] = "# My todos"; }, {}},
        {"the first task", FileKey::todos, [](QStringList& l) { l[2] = "- [ ] t0 | project: A"; }, {}},
        {"a note that joins the task above", FileKey::todos, [](QStringList& l) { l.insert(6, "  a note"); }, {}},
        {"a note cut from its task", FileKey::todos, [](QStringList& l) { l.removeAt(6); }, {}},
        {"a task in the middle", FileKey::todos, [](QStringList& l) { l.insert(5, "- [ ] inserted"); },
         {intent::Append{"- [ ] inserted", {}, 4}}},
        {"the last task removed", FileKey::todos, [](QStringList& l) { l.removeLast(); },
         {intent::Remove{at(FileKey::todos, 8, "- [ ] t7")}}},
        {"appended at the end", FileKey::todos, [](QStringList& l) { l.append("- [ ] last"); }, {}},
        {"an empty line between tasks", FileKey::todos, [](QStringList& l) { l.insert(8, ""); }, {}},
        {"the empty line taken out", FileKey::todos, [](QStringList& l) { l.removeAt(8); }, {}},
        {"a line break at the end", FileKey::todos, [](QStringList& l) { l.append(""); }, {}},
        {"two far apart", FileKey::todos, [](QStringList& l) { l[2] = "- [x] t0 | project: A"; l[l.size() - 2] += " | p2"; }, {}},
        {"an entry of today", FileKey::done, [](QStringList& l) { l.insert(5, "- [x] b | at: 10:00"); },
         {intent::DoneInsert{"## 2024-05-03", "- [x] b | at: 10:00", 3}}},
        {"the same entry another day", FileKey::done, [](QStringList& l) { l.insert(4, "- [x] a | at: 09:00"); },
         {intent::DoneInsert{"## 2024-05-03", "- [x] a | at: 09:00", 2}}},
        {"a day heading dropped", FileKey::done, [](QStringList& l) { l.removeAt(8); }, {}},
        {"a new day on top", FileKey::done,
         [](QStringList& l) { l = l.mid(0, 2) + QStringList{"## 2024-05-04", "- [x] c | at: 08:00", ""} + l.mid(2); },
         {intent::DoneInsert{"## 2024-05-04", "- [x] c | at: 08:00", 2}}},
    };
    QString texts[2] = {
        "# Todos\n\n- [ ] t0\n- [ ] t1\n- [ ] t2 | effort: 1h\n  its note\n- [ ] t3\n- [ ] t4\n- [ ] t5\n- [ ] t6\n- [ ] t7",
        "# Done\n\n## 2024-05-03\n- [x] x | at: 08:00\n- [x] y | at: 09:00\n\n## 2024-05-02\n- [x] a | at: 09:00\n"
        "## 2024-05-01\n- [x] z | at: 11:00\n"};
    seed(FileKey::todos, texts[0]);
    seed(FileKey::done, texts[1]);
    auto other = openLedger();
    ASSERT_TRUE(other);
    QSet<QString> known;
    const auto name = [&known](const std::optional<QString>& id) {
        return !id ? QStringLiteral("-") : known.contains(*id) ? *id : QStringLiteral("new");
    };
    const auto described = [&](const StagedWrite& s) {
        QStringList out;
        for (const Op& op : s.ops)
            out << QStringList{toText(op.verb), name(op.entityID), QString::number(op.ordinal.value_or(-1)),
                               name(op.prevSibling), name(op.nextSibling), op.fieldsJSON().value_or("-"),
                               op.prevHash.value_or("-"), op.nextHash.value_or("-"), op.actor.value_or("-")}
                       .join(u' ');
        return out;
    };
    for (const Write& w : writes) {
        SCOPED_TRACE(w.name);
        QString& text = texts[w.file == FileKey::done ? 1 : 0];
        const QString next = edited(text, w.edit);
        advance(1);
        known = liveIDs(w.file);
        const auto stretch = ledger->stage(w.intents, w.file, next, QStringLiteral("B"));
        const auto whole = other->stage(w.intents, w.file, next, QStringLiteral("B"));
        ASSERT_TRUE(stretch && whole);
        EXPECT_TRUE(stretch->stretch);
        EXPECT_FALSE(whole->stretch);
        EXPECT_EQ(described(*stretch), described(*whole));
        EXPECT_EQ(stretch->tally, whole->tally);
        EXPECT_EQ(stretch->renderedSHA(), whole->renderedSHA());
        EXPECT_EQ(stretch->expectedSHA(), whole->expectedSHA());
        ASSERT_EQ(ledger->commit(std::move(*stretch)), CommitOutcome::committed);
        text = next;
        EXPECT_EQ(Mirror::render(ledger->liveRows(w.file)), next);
        EXPECT_FALSE(ledger->checkDrift(w.file, next));
        EXPECT_EQ(ledger->fold(w.file, next, ledger->tick(), Op::Origin::import, false), ImportReport::unchanged());
    }
}

// A ledger opened on an index that already knows the file keeps no rows until it is asked to
// stage: its first write, after the fold at open found the text unchanged, reads the rows once
// and stages on the stretch it touched, as a ledger that folded the file itself does, and what
// it commits still describes the file. A ledger that never folded the text stages the whole.
TEST_F(Recorder, TheFirstWriteAfterOpeningStagesOnAStretch)
{
    const QString text = numbered(30);
    seed(FileKey::todos, text);
    auto reopened = openLedger();
    auto whole = openLedger();
    ASSERT_TRUE(reopened && whole);
    EXPECT_EQ(reopened->fold(FileKey::todos, text, reopened->tick(), Op::Origin::import, false),
              ImportReport::unchanged());
    QStringList l = text.split(u'\n');
    l[12] = "- [x] t12";
    const QString next = l.join(u'\n');
    const std::vector<Intent> intents{intent::Complete{at(FileKey::todos, 12, "- [ ] t12"), "- [x] t12", "10:00"}};
    advance(1);
    auto first = reopened->stage(intents, FileKey::todos, next, QStringLiteral("B"));
    const auto asWhole = whole->stage(intents, FileKey::todos, next, QStringLiteral("B"));
    ASSERT_TRUE(first && asWhole);
    EXPECT_TRUE(first->stretch);
    EXPECT_FALSE(asWhole->stretch);
    EXPECT_EQ(verbs(*first), verbs(*asWhole));
    EXPECT_EQ(first->renderedSHA(), asWhole->renderedSHA());
    ASSERT_EQ(reopened->commit(std::move(*first)), CommitOutcome::committed);
    EXPECT_EQ(Mirror::render(reopened->liveRows(FileKey::todos)), next);
    EXPECT_FALSE(reopened->checkDrift(FileKey::todos, next));
    // The rows it keeps now stage the next write on a stretch as well.
    l[20] = "- [x] t20";
    advance(1);
    const auto second = reopened->stage({}, FileKey::todos, l.join(u'\n'), QStringLiteral("C"));
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->stretch);
}

// Another connection that writes between the staging of a stretch and its commit leaves the
// kept rows in doubt: the write is then stored whole, and the index still describes the file.
TEST_F(Recorder, AStretchWhoseSurroundingsAreInDoubtIsStoredWhole)
{
    seed(FileKey::todos, numbered(40));
    QStringList l = numbered(40).split(u'\n');
    l.insert(20, "- [ ] new");
    const auto staged = ledger->stage({intent::Append{"- [ ] new", {}, 20}}, FileKey::todos, l.join(u'\n'));
    ASSERT_TRUE(staged && staged->stretch);
    {
        auto other = openLedger();
        ASSERT_TRUE(other);
        other->setMeta(MetaKey::builtAt, "elsewhere");
    }
    ASSERT_EQ(ledger->commit(*staged), CommitOutcome::committed);
    const auto rows = ledger->liveRows(FileKey::todos);
    EXPECT_EQ(Mirror::render(rows), l.join(u'\n'));
    ASSERT_EQ(rows.size(), 41u);
    EXPECT_EQ(rows[20].raw, QStringLiteral("- [ ] new"));
    EXPECT_FALSE(ledger->checkDrift(FileKey::todos, l.join(u'\n')));
}

// The first write after the store opens reads the rows of the stretch it touched alone, found
// by their places, and records what staging against every row of the file records; what it
// commits describes the file. Writes the stretch cannot vouch for (a task anchored elsewhere
// than its ordinal says, an entry under a day the rows read do not show) read the whole file.
TEST_F(Recorder, TheFirstWriteAfterOpeningReadsOnlyItsStretch)
{
    struct Write {
        const char* name;
        FileKey file;
        std::function<void(QStringList&)> edit;
        std::vector<Intent> intents;
        bool ranged;
    };
    const std::vector<Write> writes{
        {"complete a task", FileKey::todos, [](QStringList& l) { l[52] = "- [x] t50"; },
         {intent::Complete{at(FileKey::todos, 51, "- [ ] t50"), "- [x] t50", "10:00"}}, true},
        {"the preamble", FileKey::todos, [](QStringList& l) { l[0] = "# My todos"; }, {}, true},
        {"remove the last task", FileKey::todos, [](QStringList& l) { l.removeLast(); },
         {intent::Remove{at(FileKey::todos, 100, "- [ ] t99")}}, true},
        {"append in the middle", FileKey::todos, [](QStringList& l) { l.insert(31, "- [ ] new"); },
         {intent::Append{"- [ ] new", {}, 30}}, true},
        {"a task anchored by its head line elsewhere", FileKey::todos, [](QStringList& l) { l[52] = "- [x] t50"; },
         {intent::Complete{at(FileKey::todos, 80, "- [ ] t50"), "- [x] t50", "10:00"}}, false},
        {"an entry of a known day", FileKey::done, [](QStringList& l) { l.insert(3, "- [x] b | at: 10:00"); },
         {intent::DoneInsert{"## 2024-05-03", "- [x] b | at: 10:00", 2}}, true},
        {"an entry of a day far below", FileKey::done, [](QStringList& l) { l.insert(3, "- [x] c | at: 07:00"); },
         {intent::DoneInsert{"## 2024-04-18", "- [x] c | at: 07:00", 2}}, false},
        {"an entry another day holds too", FileKey::done, [](QStringList& l) { l.insert(3, "- [x] e5 | at: 09:00"); },
         {intent::DoneInsert{"## 2024-05-03", "- [x] e5 | at: 09:00", 2}}, true},
    };
    QStringList done{"# Done", ""};
    for (int d = 0; d < 20; ++d) {
        done << "## " + QDate(2024, 5, 3).addDays(-d).toString(Qt::ISODate);
        for (int e = 0; e < 3; ++e)
            done << QStringLiteral("- [x] e%1 | at: 09:00").arg(d * 3 + e);
    }
    const QString texts[2] = {"# Todos\n\n" + numbered(100), done.join(u'\n')};
    QSet<QString> known;
    const auto name = [&known](const std::optional<QString>& id) {
        return !id ? QStringLiteral("-") : known.contains(*id) ? *id : QStringLiteral("new");
    };
    const auto described = [&](const StagedWrite& s) {
        QStringList out;
        for (const Op& op : s.ops)
            out << QStringList{toText(op.verb), name(op.entityID), QString::number(op.ordinal.value_or(-1)),
                               name(op.prevSibling), name(op.nextSibling), op.fieldsJSON().value_or("-"),
                               op.prevHash.value_or("-"), op.nextHash.value_or("-"), op.actor.value_or("-")}
                       .join(u' ');
        return out;
    };
    for (const Write& w : writes) {
        SCOPED_TRACE(w.name);
        const QString& text = texts[w.file == FileKey::done ? 1 : 0];
        seed(w.file, text);
        const QString next = edited(text, w.edit);
        known = liveIDs(w.file);
        const qsizetype rowCount = qsizetype(known.size());
        auto opened = openLedger();
        auto whole = openLedger();
        ASSERT_TRUE(opened && whole);
        ASSERT_EQ(opened->fold(w.file, text, opened->tick(), Op::Origin::import, false), ImportReport::unchanged());
        advance(1);
        const qint64 readBefore = opened->rowsRead();
        auto first = opened->stage(w.intents, w.file, next, QStringLiteral("B"));
        const qint64 read = opened->rowsRead() - readBefore;
        const auto asWhole = whole->stage(w.intents, w.file, next, QStringLiteral("B"));
        ASSERT_TRUE(first && asWhole);
        EXPECT_EQ(bool(first->range), w.ranged);
        if (w.ranged)
            EXPECT_LE(read, 6);
        else
            EXPECT_GE(read, rowCount);
        EXPECT_EQ(described(*first), described(*asWhole));
        EXPECT_EQ(first->tally, asWhole->tally);
        EXPECT_EQ(first->renderedSHA(), asWhole->renderedSHA());
        ASSERT_EQ(opened->commit(std::move(*first)), CommitOutcome::committed);
        EXPECT_EQ(Mirror::render(opened->liveRows(w.file)), next);
        EXPECT_FALSE(opened->checkDrift(w.file, next));
        // The read after the write finds the text it recorded, and reads no row for it.
        const qint64 beforeFold = opened->rowsRead();
        EXPECT_EQ(opened->fold(w.file, next, opened->tick(), Op::Origin::import, false), ImportReport::unchanged());
        EXPECT_EQ(opened->rowsRead(), beforeFold);
        // The next write reads its own stretch again.
        QStringList l = next.split(u'\n');
        l[l.size() - 2] += " | p2";
        advance(1);
        const auto second = opened->stage({}, w.file, l.join(u'\n'), QStringLiteral("C"));
        ASSERT_TRUE(second && second->stretch);
        ASSERT_EQ(opened->commit(std::move(*second)), CommitOutcome::committed);
        EXPECT_EQ(Mirror::render(opened->liveRows(w.file)), l.join(u'\n'));
    }
}

// Another connection that writes between the staging of a stretch read by its places and its
// commit: the rows read still stand where they were, so the write is stored whole against the
// file read again; when they moved, nothing is stored and the read that follows records the text.
TEST_F(Recorder, ARangedStretchWhoseIndexChangedIsStoredWholeOrNotAtAll)
{
    for (const bool moved : {false, true}) {
        SCOPED_TRACE(moved ? "moved" : "standing");
        const QString text = numbered(40);
        seed(FileKey::todos, text);
        auto opened = openLedger();
        ASSERT_TRUE(opened);
        ASSERT_EQ(opened->fold(FileKey::todos, text, opened->tick(), Op::Origin::import, false), ImportReport::unchanged());
        QStringList l = text.split(u'\n');
        l.insert(20, "- [ ] new");
        const auto staged = opened->stage({intent::Append{"- [ ] new", {}, 20}}, FileKey::todos, l.join(u'\n'));
        ASSERT_TRUE(staged && staged->range);
        {
            auto other = openLedger();
            ASSERT_TRUE(other);
            if (moved) {
                QStringList o = text.split(u'\n');
                o.insert(0, "- [ ] elsewhere");
                ASSERT_FALSE(other->fold(FileKey::todos, o.join(u'\n'), other->tick(), Op::Origin::import, false).failed);
            } else
                other->setMeta(MetaKey::builtAt, "elsewhere");
        }
        ASSERT_EQ(opened->commit(*staged), moved ? CommitOutcome::failed : CommitOutcome::committed);
        if (moved)
            continue;
        EXPECT_EQ(Mirror::render(opened->liveRows(FileKey::todos)), l.join(u'\n'));
        EXPECT_FALSE(opened->checkDrift(FileKey::todos, l.join(u'\n')));
    }
}

namespace {

// A change to the index made behind the back of a write between its staging and its commit,
// by the connection that staged it or by another one.
struct Desync {
    const char* name;
    const char* sql;
    bool otherConnection;
    bool ranged; // staged on the rows of its stretch read by their places (the first write after opening)
};

std::string nameOf(const ::testing::TestParamInfo<Desync>& info)
{
    return std::string(info.param.name) + (info.param.otherConnection ? "ByAnother" : "ByThisConnection")
           + (info.param.ranged ? "Ranged" : "Kept");
}

void PrintTo(const Desync& d, std::ostream* os)
{
    *os << d.name << (d.otherConnection ? " by another connection" : " by this connection");
}

class RecorderDesync : public Recorder, public ::testing::WithParamInterface<Desync> {};

const char* const kStrayRow =
    "INSERT INTO block (id, scope_id, file_id, ordinal, kind, raw, created_hlc, updated_hlc) "
    "SELECT 'stray', scope_id, file_id, ordinal + 7, 'task', '- [ ] stray', created_hlc, updated_hlc "
    "FROM block WHERE file_id = 'todos' AND deleted_hlc IS NULL ORDER BY ordinal DESC LIMIT 1";
const char* const kLostRow = "DELETE FROM block WHERE raw = '- [ ] t38' AND deleted_hlc IS NULL";
const char* const kTombstonedRow =
    "UPDATE block SET deleted_hlc = updated_hlc WHERE raw = '- [ ] t38' AND deleted_hlc IS NULL";
// Taken over in place by a tombstone of itself: REPLACE removes the live row without a DELETE
// statement of its own.
const char* const kReplacedByTombstone =
    "INSERT OR REPLACE INTO block (id, scope_id, file_id, ordinal, kind, raw, created_hlc, updated_hlc, "
    "deleted_hlc) SELECT id, scope_id, file_id, ordinal, kind, raw, created_hlc, updated_hlc, updated_hlc "
    "FROM block WHERE raw = '- [ ] t38' AND deleted_hlc IS NULL";
const char* const kRevivedRow = "UPDATE block SET deleted_hlc = NULL WHERE raw = '- [ ] t39'";
const char* const kRowMovedAway =
    "UPDATE block SET file_id = 'done' WHERE raw = '- [ ] t38' AND deleted_hlc IS NULL";

} // namespace

// The commit finds a file whose live rows in the index are not the ones the write was staged
// against plus what it wrote (a row more, a row fewer, whoever made the change): a write staged
// against every row of the file is then stored whole, and the index describes the text
// written; one staged on its stretch alone, which cannot write the rest, stores nothing.
TEST_P(RecorderDesync, ACommitFindsLiveRowsItDidNotStageAgainst)
{
    const Desync& d = GetParam();
    seed(FileKey::todos, numbered(40));
    // A first write leaves a tombstone (t39) and the ledger's rows kept.
    const QString first = numbered(39);
    const auto removed = ledger->stage({intent::Remove{at(FileKey::todos, 39, "- [ ] t39")}}, FileKey::todos, first);
    ASSERT_TRUE(removed);
    ASSERT_EQ(ledger->commit(*removed), CommitOutcome::committed);

    std::unique_ptr<Ledger> opened;
    if (d.ranged) {
        opened = openLedger();
        ASSERT_TRUE(opened);
        ASSERT_EQ(opened->fold(FileKey::todos, first, opened->tick(), Op::Origin::import, false),
                  ImportReport::unchanged());
    }
    Ledger& writer = d.ranged ? *opened : *ledger;
    const QString next = edited(first, [](QStringList& l) { l[20] = "- [x] t20"; });
    advance(1);
    const auto staged = writer.stage({intent::Complete{at(FileKey::todos, 20, "- [ ] t20"), "- [x] t20", "10:00"}},
                                     FileKey::todos, next);
    ASSERT_TRUE(staged);
    EXPECT_TRUE(staged->stretch);
    EXPECT_EQ(bool(staged->range), d.ranged);

    std::unique_ptr<Ledger> another;
    if (d.otherConnection && !d.ranged) {
        another = openLedger();
        ASSERT_TRUE(another);
    }
    Ledger& changer = !d.otherConnection ? writer : d.ranged ? *ledger : *another;
    changer.database()->exec(d.sql);
    another.reset();

    if (d.ranged) {
        EXPECT_EQ(writer.commit(*staged), CommitOutcome::failed);
        return;
    }
    ASSERT_EQ(writer.commit(*staged), CommitOutcome::committed);
    EXPECT_EQ(Mirror::render(writer.liveRows(FileKey::todos)), next);
    EXPECT_FALSE(writer.checkDrift(FileKey::todos, next));
    EXPECT_EQ(writer.driftCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Recorder, RecorderDesync,
    ::testing::ValuesIn(std::vector<Desync>{
        {"StrayRow", kStrayRow, false, false},     {"StrayRow", kStrayRow, true, false},
        {"StrayRow", kStrayRow, false, true},      {"StrayRow", kStrayRow, true, true},
        {"LostRow", kLostRow, false, false},       {"LostRow", kLostRow, true, false},
        {"LostRow", kLostRow, false, true},        {"LostRow", kLostRow, true, true},
        {"TombstonedRow", kTombstonedRow, false, false}, {"TombstonedRow", kTombstonedRow, true, false},
        {"TombstonedRow", kTombstonedRow, false, true},
        {"ReplacedByTombstone", kReplacedByTombstone, false, false},
        {"ReplacedByTombstone", kReplacedByTombstone, true, false},
        {"ReplacedByTombstone", kReplacedByTombstone, false, true},
        {"RevivedRow", kRevivedRow, false, false},
        {"RevivedRow", kRevivedRow, true, false},  {"RevivedRow", kRevivedRow, false, true},
        {"RowMovedAway", kRowMovedAway, false, false}, {"RowMovedAway", kRowMovedAway, true, false},
        {"RowMovedAway", kRowMovedAway, false, true},
    }),
    nameOf);

// Once a write staged on its stretch alone is committed, the next write finds its stretch from
// what that commit left (the layout of the text it recorded, the places of the rows) and reads
// the rows of its own stretch only. Whatever comes between must not leave it staging on stale
// ground: an outside edit this connection folds, a change of places by another connection or
// behind the ledger's back by this one. Every commit must describe the file as written.
TEST_F(Recorder, WritesAfterARangedOneStageOnWhatItLeftBehind)
{
    QStringList todos{"# Todos", ""};
    for (int i = 0; i < 60; ++i) {
        todos << QStringLiteral("- [ ] t%1").arg(i);
        if (i % 7 == 0)
            todos << QStringLiteral("  a note of t%1").arg(i);
    }
    QStringList done{"# Done", ""};
    for (int d = 0; d < 12; ++d) {
        done << "## " + QDate(2024, 5, 3).addDays(-d).toString(Qt::ISODate);
        for (int e = 0; e < 3; ++e)
            done << QStringLiteral("- [x] e%1 | at: 09:00").arg(d * 3 + e);
        done << "";
    }
    QString texts[2] = {todos.join(u'\n'), done.join(u'\n')};
    // Moves every live row of the file to other places, its text and digest unchanged.
    const char* const replaced = "UPDATE block SET ordinal = -ordinal - 1 WHERE file_id = 'todos' AND deleted_hlc IS NULL;"
                                 "UPDATE block SET ordinal = (-ordinal - 1) * 3 + 2 WHERE file_id = 'todos' "
                                 "AND deleted_hlc IS NULL AND ordinal < 0";
    enum class Between { nothing, outsideEdit, placesMovedByAnother, placesMovedHere };
    struct Write {
        const char* name;
        FileKey file;
        std::function<void(QStringList&)> edit;
        Between between = Between::nothing;
    };
    const std::vector<Write> writes{
        {"complete a task", FileKey::todos, [](QStringList& l) { l[40] = l[40].replace("- [ ]", "- [x]"); }},
        {"complete the next", FileKey::todos, [](QStringList& l) { l[41] = l[41].replace("- [ ]", "- [x]"); }},
        {"a task with notes added", FileKey::todos,
         [](QStringList& l) {
             l.insert(30, "  - [ ] its step");
             l.insert(30, "  its note");
             l.insert(30, "- [ ] new");
         }},
        {"a task with a note removed", FileKey::todos, [](QStringList& l) { l.remove(10, 2); }},
        {"the preamble", FileKey::todos, [](QStringList& l) { l[0] = "# My todos"; }},
        {"the last task removed", FileKey::todos, [](QStringList& l) { l.removeLast(); }},
        {"a task appended", FileKey::todos, [](QStringList& l) { l.append("- [ ] last"); }},
        {"after another connection moved the places", FileKey::todos, [](QStringList& l) { l[25] = l[25] + " | p2"; },
         Between::placesMovedByAnother},
        {"after this connection moved the places", FileKey::todos, [](QStringList& l) { l[26] = l[26] + " | p3"; },
         Between::placesMovedHere},
        {"then once more", FileKey::todos, [](QStringList& l) { l[27] = l[27] + " | p4"; }},
        {"after an outside edit", FileKey::todos, [](QStringList& l) { l[20] = l[20] + " | p1"; }, Between::outsideEdit},
        {"an entry of today", FileKey::done, [](QStringList& l) { l.insert(3, "- [x] a | at: 10:00"); }},
        {"another entry of today", FileKey::done, [](QStringList& l) { l.insert(4, "- [x] b | at: 11:00"); }},
        {"a new day", FileKey::done, [](QStringList& l) {
             l.insert(2, "");
             l.insert(2, "- [x] c | at: 08:00");
             l.insert(2, "## 2024-05-04");
         }},
        {"an entry of the new day", FileKey::done, [](QStringList& l) { l.insert(4, "- [x] d | at: 09:00"); }},
    };
    seed(FileKey::todos, texts[0]);
    seed(FileKey::done, texts[1]);
    auto opened = openLedger();
    ASSERT_TRUE(opened);
    for (const FileKey f : {FileKey::todos, FileKey::done})
        ASSERT_EQ(opened->fold(f, texts[f == FileKey::done ? 1 : 0], opened->tick(), Op::Origin::import, false),
                  ImportReport::unchanged());
    for (const Write& w : writes) {
        SCOPED_TRACE(w.name);
        QString& text = texts[w.file == FileKey::done ? 1 : 0];
        switch (w.between) {
        case Between::nothing:
            break;
        case Between::outsideEdit:
            text = edited(text, [](QStringList& l) { l.insert(2, "- [ ] written elsewhere"); });
            ASSERT_FALSE(opened->fold(w.file, text, opened->tick(), Op::Origin::import, false).failed);
            break;
        case Between::placesMovedByAnother:
            ledger->database()->exec(replaced);
            break;
        case Between::placesMovedHere:
            opened->database()->exec(replaced);
            break;
        }
        const QString next = edited(text, w.edit);
        advance(1);
        const qint64 readBefore = opened->rowsRead();
        auto staged = opened->stage({}, w.file, next, QStringLiteral("B"));
        ASSERT_TRUE(staged);
        // The fold of an outside edit keeps every row it read, and the write stages on those.
        if (w.between != Between::outsideEdit) {
            EXPECT_TRUE(staged->range);
            EXPECT_LE(opened->rowsRead() - readBefore, 8);
        }
        ASSERT_EQ(opened->commit(std::move(*staged)), CommitOutcome::committed);
        // The read after the write finds the text it recorded.
        EXPECT_EQ(opened->fold(w.file, next, opened->tick(), Op::Origin::import, false), ImportReport::unchanged());
        EXPECT_EQ(Mirror::render(ledger->liveRows(w.file)), next);
        text = next;
    }
    for (const FileKey f : {FileKey::todos, FileKey::done}) {
        EXPECT_FALSE(opened->checkDrift(f, texts[f == FileKey::done ? 1 : 0]));
        EXPECT_EQ(Mirror::render(opened->liveRows(f)), texts[f == FileKey::done ? 1 : 0]);
    }
    EXPECT_EQ(opened->driftCount(), 0);
}

// The first write after an open finds its stretch from what was read beside the open: the count
// and places of the live rows, read on another connection as the open found them, and the
// layout of the text the fold showed the index to hold. It walks the index from a place near its stretch instead of
// counting every row and walking half of them. Places moved between that read and the write, by
// another connection or by this one, must not leave it staging on stale ground.
TEST_F(Recorder, TheFirstWriteAfterAnOpenStagesOnWhatWasReadBesideIt)
{
    const char* const moved = "UPDATE block SET ordinal = -ordinal - 1 WHERE file_id = 'todos' AND deleted_hlc IS NULL;"
                              "UPDATE block SET ordinal = (-ordinal - 1) * 3 + 2 WHERE file_id = 'todos' "
                              "AND deleted_hlc IS NULL AND ordinal < 0";
    enum class Between { nothing, placesMovedByAnother, placesMovedHere };
    struct Write {
        const char* name;
        int line;
        Between between = Between::nothing;
    };
    const std::vector<Write> writes{
        {"a task near the top", 3},
        {"a task in the middle", 1500},
        {"the last task", 2999},
        {"after another connection moved every place", 1700, Between::placesMovedByAnother},
        {"after this connection moved every place", 1800, Between::placesMovedHere},
        {"a task below, once more", 2500},
    };
    QString text = numbered(3000);
    seed(FileKey::todos, text);
    for (const Write& w : writes) {
        SCOPED_TRACE(w.name);
        auto opened = openLedger();
        auto whole = openLedger();
        ASSERT_TRUE(opened && whole);
        ASSERT_EQ(opened->fold(FileKey::todos, text, opened->tick(), Op::Origin::import, false),
                  ImportReport::unchanged());
        if (w.between == Between::placesMovedByAnother)
            ledger->database()->exec(moved);
        if (w.between == Between::placesMovedHere)
            opened->database()->exec(moved);
        const QString head = QStringLiteral("- [ ] t%1").arg(w.line);
        const QString next = edited(text, [&](QStringList& l) { l[w.line] = QStringLiteral("- [x] t%1").arg(w.line); });
        const std::vector<Intent> intents{
            intent::Complete{at(FileKey::todos, w.line, head), QStringLiteral("- [x] t%1").arg(w.line), "10:00"}};
        advance(1);
        const qint64 readBefore = opened->rowsRead();
        const qint64 walkedBefore = opened->placesWalked();
        auto staged = opened->stage(intents, FileKey::todos, next, QStringLiteral("B"));
        const qint64 walked = opened->placesWalked() - walkedBefore;
        auto asWhole = whole->stage(intents, FileKey::todos, next, QStringLiteral("B"));
        ASSERT_TRUE(staged && asWhole);
        EXPECT_TRUE(staged->range);
        EXPECT_LE(opened->rowsRead() - readBefore, 6);
        // From a surveyed place near the stretch, not from the start after counting every row.
        if (w.between == Between::nothing) {
            EXPECT_LE(walked, 100);
        }
        ASSERT_EQ(staged->ops.size(), asWhole->ops.size());
        for (size_t k = 0; k < staged->ops.size(); ++k) {
            EXPECT_EQ(staged->ops[k].verb, asWhole->ops[k].verb);
            EXPECT_EQ(staged->ops[k].entityID, asWhole->ops[k].entityID);
            EXPECT_EQ(staged->ops[k].ordinal, asWhole->ops[k].ordinal);
        }
        EXPECT_EQ(staged->renderedSHA(), asWhole->renderedSHA());
        whole.reset();
        ASSERT_EQ(opened->commit(std::move(*staged)), CommitOutcome::committed);
        EXPECT_EQ(Mirror::render(ledger->liveRows(FileKey::todos)), next);
        EXPECT_FALSE(opened->checkDrift(FileKey::todos, next));
        text = next;
    }
    EXPECT_EQ(ledger->driftCount(), 0);
}

// The statements a completion runs are compiled beside the open, so the first completion after
// it compiles none of its own.
TEST_F(Recorder, TheFirstCompletionAfterAnOpenFindsItsStatementsCompiled)
{
    const QString todos = numbered(3000);
    QString done;
    for (int day = 20; day > 0; --day)
        done += QStringLiteral("## 2024-05-%1\n- [x] old %1 | at: 09:00\n\n").arg(day, 2, 10, QChar(u'0'));
    seed(FileKey::todos, todos);
    seed(FileKey::done, done);
    auto opened = openLedger();
    ASSERT_TRUE(opened);
    ASSERT_EQ(opened->fold(FileKey::todos, todos, opened->tick(), Op::Origin::import, false),
              ImportReport::unchanged());
    ASSERT_EQ(opened->fold(FileKey::done, done, opened->tick(), Op::Origin::import, false),
              ImportReport::unchanged());
    opened->awaitPreparedAhead();
    const qint64 compiled = opened->statementsCompiled();

    const QString ticked = edited(todos, [](QStringList& l) { l[1500] = QStringLiteral("- [x] t1500"); });
    const QString logged = QStringLiteral("## 2024-05-21\n- [x] t1500 | at: 10:00\n\n") + done;
    advance(1);
    auto first = opened->stage({intent::Complete{at(FileKey::todos, 1500, "- [ ] t1500"), "- [x] t1500", "10:00"}},
                               FileKey::todos, ticked, QStringLiteral("B"));
    auto second = opened->stage({intent::DoneInsert{"## 2024-05-21", "- [x] t1500 | at: 10:00", 0}},
                                FileKey::done, logged, QStringLiteral("B"));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(opened->commitPair(std::move(*first), std::move(*second)),
              std::pair(CommitOutcome::committed, CommitOutcome::committed));
    EXPECT_EQ(opened->statementsCompiled(), compiled);
    EXPECT_EQ(Mirror::render(ledger->liveRows(FileKey::todos)), ticked);
    EXPECT_EQ(Mirror::render(ledger->liveRows(FileKey::done)), logged);
}

// Seeded random edits of a document with runs of equal lines, staged on the stretch they touched
// by the first write after an open (the stretch found from the text and its layout, or from its
// lines once the writer let go of the text, told or not the lines it joined the new text from,
// which share the unchanged lines' strings) and staged whole by a ledger that reads every row:
// both must say the same, and the commit must describe the text written.
TEST_F(Recorder, AStretchFoundFromTheTextIsTheOneTheWholeWriteFinds)
{
    QRandomGenerator rng(20261217);
    const QStringList pool{"- [ ] same", "  a note", "- [x] done one", "", "- [ ] t", "  - [ ] a step"};
    QStringList lines{"# Todos", ""};
    for (int i = 0; i < 400; ++i)
        lines << (rng.bounded(3) == 0 ? pool[rng.bounded(int(pool.size()))] : QStringLiteral("- [ ] t%1").arg(i));
    QString text = lines.join(u'\n');
    seed(FileKey::todos, text);
    for (int round = 0; round < 80; ++round) {
        SCOPED_TRACE(round);
        const QStringList held = Blockify::lines(text);
        QStringList l = held; // a line edited is a string of its own; the rest stay shared
        const int at = rng.bounded(3) == 0 ? (rng.bounded(2) ? 0 : int(l.size()) - 1) : rng.bounded(int(l.size()));
        const QString line = rng.bounded(2) ? pool[rng.bounded(int(pool.size()))] : QStringLiteral("- [ ] n%1").arg(round);
        switch (rng.bounded(6)) {
        case 0:
            l[at] = line;
            break;
        case 4:
            l[at] += QStringLiteral(" | p2"); // the line goes on where its break stood
            break;
        case 5:
            l[at] = l[at].left(l[at].size() / 2);
            break;
        case 1:
            l.insert(at, line);
            break;
        case 2:
            if (l.size() > 3)
                l.removeAt(at);
            break;
        default:
            l.insert(at, l[at]); // a line doubled
            break;
        }
        const QString next = l.join(u'\n');
        if (next == text)
            continue;
        auto opened = openLedger();
        auto whole = openLedger();
        ASSERT_TRUE(opened && whole);
        ASSERT_EQ(opened->fold(FileKey::todos, text, opened->tick(), Op::Origin::import, false),
                  ImportReport::unchanged());
        // Every other round the writer lets go of the text first, handing over its lines: the
        // stretch is then found from those.
        const bool byLines = round % 2 == 1;
        if (byLines)
            opened->replacing(FileKey::todos, text, held);
        advance(1);
        auto staged = opened->stage({}, FileKey::todos, next, QStringLiteral("B"), round % 4 == 3 ? &l : nullptr);
        auto asWhole = whole->stage({}, FileKey::todos, next, QStringLiteral("B"));
        ASSERT_TRUE(staged && asWhole);
        EXPECT_TRUE(staged->range) << "staged whole instead" << (byLines ? ", on the lines" : "");
        ASSERT_EQ(staged->ops.size(), asWhole->ops.size());
        for (size_t k = 0; k < staged->ops.size(); ++k) {
            EXPECT_EQ(staged->ops[k].verb, asWhole->ops[k].verb);
            EXPECT_EQ(staged->ops[k].ordinal, asWhole->ops[k].ordinal);
        }
        EXPECT_EQ(staged->tally, asWhole->tally);
        EXPECT_EQ(staged->renderedSHA(), asWhole->renderedSHA());
        whole.reset();
        ASSERT_EQ(opened->commit(std::move(*staged)), CommitOutcome::committed);
        EXPECT_EQ(Mirror::render(ledger->liveRows(FileKey::todos)), next);
        text = next;
    }
    EXPECT_EQ(ledger->driftCount(), 0);
}

// Lines a writer says it joined the written text from, that do not come to that text, are not
// taken at its word: the stretch is found by comparing.
TEST_F(Recorder, LinesThatDoNotJoinIntoTheWrittenTextAreNotTrusted)
{
    QStringList lines{"# Todos", ""};
    for (int i = 0; i < 50; ++i)
        lines << QStringLiteral("- [ ] t%1").arg(i);
    const QString text = lines.join(u'\n');
    seed(FileKey::todos, text);
    auto opened = openLedger();
    ASSERT_TRUE(opened);
    ASSERT_EQ(opened->fold(FileKey::todos, text, opened->tick(), Op::Origin::import, false),
              ImportReport::unchanged());
    const QStringList held = Blockify::lines(text);
    opened->replacing(FileKey::todos, text, held);
    // Lines sharing every string but line 40's with the held ones (line 20 among them), said
    // to be those of a text in which line 20 changed too: were they trusted, the change at 40
    // would be all the write was found to touch.
    QStringList other = held;
    other[40] = QStringLiteral("- [ ] t38 changed");
    QStringList written = other;
    written[20] = QStringLiteral("- [x] t18 | p1");
    advance(1);
    auto staged = opened->stage({}, FileKey::todos, written.join(u'\n'), QStringLiteral("B"), &other);
    ASSERT_TRUE(staged);
    ASSERT_EQ(opened->commit(std::move(*staged)), CommitOutcome::committed);
    EXPECT_EQ(Mirror::render(ledger->liveRows(FileKey::todos)), written.join(u'\n'));
}

// The two writes of one change (a task ticked off, its entry logged) are committed in one
// transaction, each standing or failing alone in it; written and never committed (the process
// died first), the next fold of the texts brings the index to them.
TEST_F(Recorder, APairOfWritesIsOneTransactionInWhichEachStandsAlone)
{
    const QString todos = "- [ ] a\n- [ ] b";
    const QString done = "## 2024-05-01\n- [x] old | at: 09:00";
    seed(FileKey::todos, todos);
    seed(FileKey::done, done);
    const auto stagePair = [&](const QString& ticked, const QString& logged) {
        auto first = ledger->stage({intent::Complete{at(FileKey::todos, 0, "- [ ] a"), "- [x] a", "10:00"}},
                                   FileKey::todos, ticked);
        auto second = ledger->stage({intent::DoneInsert{"## 2024-05-01", "- [x] a | at: 10:00", 2}},
                                    FileKey::done, logged);
        EXPECT_TRUE(first && second);
        return std::pair{std::move(*first), std::move(*second)};
    };
    int commits = 0;
    sqlite3_commit_hook(
        ledger->database()->getHandle(),
        [](void* n) {
            ++*static_cast<int*>(n);
            return 0;
        },
        &commits);
    const auto sha = [&](const char* file) {
        return ledger->database()
            ->execAndGet("SELECT current_sha FROM vault_file WHERE id = '" + std::string(file) + "'")
            .getString();
    };

    const QString ticked = "- [x] a\n- [ ] b";
    const QString logged = done + "\n- [x] a | at: 10:00";
    {
        auto [first, second] = stagePair(ticked, logged);
        EXPECT_EQ(ledger->commitPair(std::move(first), std::move(second)),
                  std::pair(CommitOutcome::committed, CommitOutcome::committed));
    }
    EXPECT_EQ(commits, 1);
    EXPECT_FALSE(ledger->checkDrift(FileKey::todos, ticked));
    EXPECT_FALSE(ledger->checkDrift(FileKey::done, logged));
    EXPECT_EQ(Mirror::render(ledger->liveRows(FileKey::todos)), ticked);
    EXPECT_EQ(Mirror::render(ledger->liveRows(FileKey::done)), logged);

    // The second write refused (a full disk, say): the first's rows are committed all the same.
    seed(FileKey::todos, todos);
    seed(FileKey::done, done);
    const std::string doneSHA = sha("done");
    ledger->database()->exec("CREATE TEMP TRIGGER refuse BEFORE UPDATE OF current_sha ON vault_file "
                             "WHEN NEW.id = 'done' BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    commits = 0;
    {
        auto [first, second] = stagePair(ticked, logged);
        EXPECT_EQ(ledger->commitPair(std::move(first), std::move(second)),
                  std::pair(CommitOutcome::committed, CommitOutcome::failed));
    }
    EXPECT_EQ(commits, 1);
    ledger->database()->exec("DROP TRIGGER refuse");
    EXPECT_FALSE(ledger->checkDrift(FileKey::todos, ticked));
    EXPECT_EQ(Mirror::render(ledger->liveRows(FileKey::todos)), ticked);
    EXPECT_EQ(sha("done"), doneSHA);
    EXPECT_EQ(Mirror::render(ledger->liveRows(FileKey::done)), done);

    // Staged, written, never committed: the index still holds the texts from before, and the
    // next fold of the written ones takes them in.
    seed(FileKey::todos, todos);
    seed(FileKey::done, done);
    { auto dropped = stagePair(ticked, logged); }
    EXPECT_FALSE(ledger->holds(FileKey::todos, ticked));
    EXPECT_TRUE(ledger->holds(FileKey::done, done));
    ledger.reset();
    ledger = openLedger();
    ASSERT_TRUE(ledger);
    EXPECT_TRUE(ledger->fold(FileKey::todos, ticked, ledger->tick(), Op::Origin::import, false).changed);
    EXPECT_TRUE(ledger->fold(FileKey::done, logged, ledger->tick(), Op::Origin::import, false).changed);
    EXPECT_FALSE(ledger->checkDrift(FileKey::todos, ticked));
    EXPECT_FALSE(ledger->checkDrift(FileKey::done, logged));
    EXPECT_EQ(ledger->driftCount(), 0);
}
