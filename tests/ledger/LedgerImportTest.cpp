/*
 * Tests how the ledger turns a file's text into block rows and logged operations, and how the rows
 * render back to the same text. The tests fold one text after another and compare the report with
 * the rows, the op table and the counters. All but the last go through the local fold helper,
 * which moves the pinned clock and takes a new stamp each time. The last one compares a large
 * first import with a fold of the whole text made in memory, then stages and commits a one-line
 * edit on top of it.
 */
#include "LedgerFixture.h"
#include "Printers.h"

#include "ledger/BlockDiff.h"
#include "ledger/Mirror.h"
#include "ledger/Positions.h"
#include "util/DocSyncHash.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

using namespace corvantis;
using namespace corvantis::test;

namespace {

class LedgerImport : public OpenLedgerFixture {
protected:
    ImportReport fold(FileKey f, const QString& text, bool skip = false,
                      Op::Origin origin = Op::Origin::import)
    {
        // The pinned clock does not move by itself; without this step, folds in a row would be
        // stamped within the same millisecond.
        advance(1);
        return ledger->fold(f, text, ledger->tick(), origin, skip);
    }

    // Goes through database(), which makes the ledger drop the rows and places it keeps in memory.
    // Avoid it between steps that depend on those.
    qint64 scalar(const char* sql) { return ledger->database()->execAndGet(sql).getInt64(); }

    QString tasks(int n, const QString& tag)
    {
        QStringList l;
        for (int i = 0; i < n; ++i)
            l << QStringLiteral("- [ ] %1 %2 | effort: 30m").arg(tag).arg(i);
        return l.join(u'\n');
    }

    // Builds each alias from the block's own id, so the aliases are as distinct as the ids and
    // none has to be made up for a case.
    void alias(FileKey f)
    {
        const auto rows = ledger->identityRows(f);
        ASSERT_TRUE(rows);
        QStringList texts, ids;
        for (const BlockRow& r : rows->rows) {
            texts << BlockText::text(r.raw);
            ids << QStringLiteral("remote-") + r.id;
        }
        ASSERT_TRUE(ledger->recordAliases(f, texts, ids, std::nullopt));
    }
};

} // namespace

TEST_F(LedgerImport, FoldingTheSameTextTwiceLogsNothing)
{
    const QString text = QStringLiteral("# Tasks\n- [ ] a | effort: 1h\n  note\n- [?] b | by: x\n");
    const auto first = fold(FileKey::todos, text);
    EXPECT_TRUE(first.changed);
    // Three blocks make three operations: the heading, task a with its note, and b.
    EXPECT_EQ(first.ops.size(), 3u);
    EXPECT_FALSE(first.drift);
    EXPECT_EQ(first.renderedSHA, DocSync::hash(text));
    EXPECT_TRUE(ledger->meta(MetaKey::builtAt));
    const qint64 ops = scalar("SELECT COUNT(*) FROM op");
    // The text is the one already stored, so both calls give the plain unchanged report, whichever
    // origin they carry.
    EXPECT_EQ(fold(FileKey::todos, text), ImportReport::unchanged());
    EXPECT_EQ(fold(FileKey::todos, text, false, Op::Origin::sync), ImportReport::unchanged());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM op"), ops);

    // With the check skipped the fold runs, finds nothing and still lands.
    const auto skipped = fold(FileKey::todos, text, true);
    EXPECT_FALSE(skipped.changed);
    EXPECT_FALSE(skipped.failed);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM op"), ops);
    EXPECT_EQ(Mirror::render(ledger->liveRows(FileKey::todos)), text);
    // One clock for the raw text of each of the three blocks; the repeated folds add none.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM field_clocks WHERE field = 'raw'"), 3);
}

TEST_F(LedgerImport, IdsSurviveTokenAndCheckboxEdits)
{
    fold(FileKey::todos, "- [ ] a | effort: 1h\n- [ ] b\n  step\n- [?] c");
    const auto before = ledger->liveRows(FileKey::todos);
    const auto report = fold(FileKey::todos,
                             "- [x] a | effort: 2h | kept: 2024-05-01\n- [ ] b | priority: 1\n"
                             "  * [x] step\n- [ ] c | by: claude");
    QStringList verbs;
    for (const Op& op : report.ops)
        verbs << toText(op.verb);
    // Each block logs a single verb. Ticking a gives "complete" although its effort changed too, b
    // is an "edit" although the step inside it was ticked, and going from [?] to [ ] is an
    // "accept".
    EXPECT_EQ(verbs, (QStringList{"complete", "edit", "accept"}));
    const auto after = ledger->liveRows(FileKey::todos);
    ASSERT_EQ(after.size(), before.size());
    // The titles a, b and c are the same as before, so each block has to keep the id it had at
    // that place.
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i].id, before[i].id);
    EXPECT_EQ(after[0].head().kept, QStringLiteral("2024-05-01"));
    // The field clock of a field moves with the newest change only.
    EXPECT_EQ(QString::fromStdString(
                  ledger->database()
                      ->execAndGet("SELECT hlc FROM field_clocks WHERE field = 'state' AND "
                                   "entity_id = '" + after[0].id.text().toStdString() + "'")
                      .getString()),
              ledger->lastHLC().text());
}

TEST_F(LedgerImport, CRLFAndFinalNewlineRoundTrip)
{
    const QString crlf = QStringLiteral("- [ ] a\r\n  note\r\n- [ ] b\r\n");
    const auto r = fold(FileKey::todos, crlf);
    EXPECT_FALSE(r.drift);
    EXPECT_EQ(Mirror::render(ledger->liveRows(FileKey::todos)), crlf);
    EXPECT_EQ(ledger->liveRows(FileKey::todos).size(), 2u);
    // The same text with LF line ends is the same blocks: nothing is logged for them.
    const auto lf = fold(FileKey::todos, QStringLiteral("- [ ] a\n  note\n- [ ] b\n"));
    // No block counts as changed, and the absence of drift means that the rows now stand for the
    // LF text.
    EXPECT_FALSE(lf.changed);
    EXPECT_FALSE(lf.drift);
    const auto extra = fold(FileKey::todos, QStringLiteral("- [ ] a\n  note\n- [ ] b\n\n"));
    EXPECT_FALSE(extra.failed);
    // The second newline at the end is kept, not trimmed to one.
    EXPECT_EQ(Mirror::render(ledger->liveRows(FileKey::todos)), QStringLiteral("- [ ] a\n  note\n- [ ] b\n\n"));
}

TEST_F(LedgerImport, ManyReplacedBlocksDropAliases)
{
    struct Case {
        int total;
        int replaced;
        Op::Origin origin;
        bool dropped;
    };
    // The cases lie on both sides of two limits. By share, 50 of 100 keeps the aliases and 60 of
    // 100 drops them. By number, 100 of 400 keeps them and 101 drops them, though that is only
    // about a quarter. The same 60 of 100 arriving by sync leaves them alone.
    const Case cases[] = {{100, 60, Op::Origin::import, true},
                          {100, 50, Op::Origin::import, false},
                          {100, 60, Op::Origin::sync, false},
                          {400, 101, Op::Origin::import, true},
                          {400, 100, Op::Origin::import, false}};
    // The ledger's counter carries on from case to case, so the expected value is a running total:
    // 1, 1, 1, 2, 2.
    int expectedRepublish = 0;
    for (const Case& c : cases) {
        // Clears out the blocks of the case before. Neither this nor the refill may raise the
        // counter checked below, even where aliases are still recorded, as after the second case.
        fold(FileKey::todos, QString());
        fold(FileKey::todos, tasks(c.total, QStringLiteral("t%1").arg(c.total * 1000 + c.replaced)));
        alias(FileKey::todos);
        QStringList l;
        for (const BlockRow& r : ledger->liveRows(FileKey::todos))
            l << r.raw;
        // The new line shares neither title nor effort with the old one, so it reads as another
        // block and not as an edit.
        for (int i = 0; i < c.replaced; ++i)
            l[i] = QStringLiteral("- [ ] replaced %1").arg(i);
        fold(FileKey::todos, l.join(u'\n'), false, c.origin);
        if (c.dropped)
            ++expectedRepublish;
        EXPECT_EQ(ledger->hasAliases(FileKey::todos), !c.dropped)
            << c.total << " " << c.replaced;
        EXPECT_EQ(ledger->count(MetaKey::deanchorRepublish), expectedRepublish);
    }
}

TEST_F(LedgerImport, AFailedFoldLeavesNothingBehind)
{
    fold(FileKey::todos, "- [ ] a");
    const qint64 ops = scalar("SELECT COUNT(*) FROM op");
    // A trigger that refuses new operations stands in for a disk that fails mid-write.
    ledger->database()->exec("CREATE TEMP TRIGGER refuse BEFORE INSERT ON op BEGIN "
                             "SELECT RAISE(ABORT, 'refused'); END");
    const auto failed = fold(FileKey::todos, "- [ ] a\n- [ ] b");
    // A failed fold reports the same as an unchanged one, with only the failed flag added, so
    // nothing of the abandoned work shows in it.
    ImportReport want = ImportReport::unchanged();
    want.failed = true;
    EXPECT_EQ(failed, want);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM op"), ops);
    // The refused insert into op has to undo the block rows too: b is in neither table.
    EXPECT_EQ(ledger->liveRows(FileKey::todos).size(), 1u);
    ledger->database()->exec("DROP TRIGGER refuse");
    // The same text lands once the trigger is gone. Had the failed attempt stored it as current,
    // this fold would come back as unchanged.
    const auto again = fold(FileKey::todos, "- [ ] a\n- [ ] b");
    EXPECT_FALSE(again.failed);
    EXPECT_TRUE(again.changed);
}

TEST_F(LedgerImport, TallyCountersAccumulate)
{
    // A stored value that is not a number counts as 0, so the fold below brings the counter to 2.
    ledger->setMeta(MetaKey::markerMints, "junk");
    fold(FileKey::done, "# Done\n## 2024-05-01\n- [x] a\n> closed 18:00");
    EXPECT_EQ(ledger->count(MetaKey::markerMints), 2);
    // Entry a disappears here and returns under the same day in the next fold, which counts as one
    // resurrection.
    fold(FileKey::done, "# Done\n## 2024-05-01\n> closed 18:00");
    fold(FileKey::done, "# Done\n## 2024-05-01\n- [x] a\n> closed 18:00");
    EXPECT_EQ(ledger->count(MetaKey::resurrections), 1);
}

TEST_F(LedgerImport, DriftIsFoundCountedAndHealed)
{
    fold(FileKey::todos, "- [ ] a\n- [ ] b");
    EXPECT_EQ(ledger->checkDrift(FileKey::todos, "- [ ] a\n- [ ] b"), std::nullopt);
    const auto longer = ledger->checkDrift(FileKey::todos, "- [ ] a\n- [ ] b\n- [ ] c");
    ASSERT_TRUE(longer);
    EXPECT_EQ(*longer, (DriftReport{"todos.md", 3, "<end of file>", "- [ ] c"}));
    EXPECT_EQ(ledger->driftCount(), 1);
    // The file wins: checkDrift has already taken its text into the rows, so the next check starts
    // from three lines.
    EXPECT_EQ(Mirror::render(ledger->liveRows(FileKey::todos)), QStringLiteral("- [ ] a\n- [ ] b\n- [ ] c"));

    const QString wide = QString(61, u'x');
    const auto changed = ledger->checkDrift(FileKey::todos, "- [ ] a\n" + wide + "\t\"");
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->line, 2);
    // The file's line has 63 characters: 61 x, a tab and a quote. It is cut after 60 and an
    // ellipsis marks the cut.
    EXPECT_EQ(changed->summary(),
              QStringLiteral("index drift in todos.md at line 2 — rows say \"- [ ] b\", file says \"") +
                  QString(60, u'x') + QStringLiteral("…\""));
    const DriftReport odd{"done.md", 1, "a\"b'\\\t\x01", "\xE2\x80\xA8"};
    EXPECT_EQ(odd.summary(), QStringLiteral("index drift in done.md at line 1 — rows say "
                                            "\"a\\\"b\\'\\\\\\t\\u{1}\", file says \"\\u{2028}\""));
}

// The rows kept in memory between folds give way to what another connection wrote.
TEST_F(LedgerImport, RowsWrittenByAnotherConnectionAreReadAfresh)
{
    fold(FileKey::todos, "- [ ] a\n- [ ] b");
    {
        // The inner scope closes this connection before the next fold begins.
        SQLite::Database other(dbPath().toStdString(), SQLite::OPEN_READWRITE);
        other.exec("UPDATE block SET raw = '- [ ] a2', title = 'a2' WHERE raw = '- [ ] a'");
    }
    const auto report = fold(FileKey::todos, "- [ ] a\n- [x] b");
    // One operation turns a2 back into a and the other ticks b. Rows remembered from the first
    // fold would have given the tick alone.
    EXPECT_EQ(report.ops.size(), 2u);
    EXPECT_FALSE(report.drift);
}

// A large file's first import is folded, stored and logged a stretch of blocks at a time: the
// rows, places and operations stored are the ones a fold of the whole text makes (minted ids
// aside, which are matched by place), and a write after it is staged by range.
TEST_F(LedgerImport, AFirstImportInStretchesStoresWhatAWholeFoldMakes)
{
    QString todos = QStringLiteral("# Tasks\n\nSome words before the first task.\n");
    // 2600 tasks take the file past the 2048 rows required below. The notes and indented steps
    // stay inside their task's block.
    for (int i = 0; i < 2600; ++i) {
        todos += QStringLiteral("- [%1] task %2 | project: P%3 | effort: %4m\n")
                     .arg(i % 7 == 0 ? QStringLiteral("x") : QStringLiteral(" "))
                     .arg(i % 900) // repeated titles in every stretch
                     .arg(i % 4)
                     .arg(15 + i % 50);
        if (i % 5 == 0)
            todos += QStringLiteral("  a note\n  - [ ] a step\n");
        if (i % 97 == 0)
            todos += QStringLiteral("\n## Heading %1\n\n").arg(i);
    }
    QString done = QStringLiteral("# Done\n\n- [x] before any day | at: 08:00\n\n");
    // 500 days with four entries each give 2500 rows. The dates run through 12 months of 28 days,
    // so from d = 336 on they start again at 2025-01-01 and the same day heading occurs twice.
    for (int d = 0; d < 500; ++d) {
        done += QStringLiteral("## 2025-%1-%2%3\n")
                    .arg(1 + d / 28 % 12, 2, 10, QLatin1Char('0'))
                    .arg(1 + d % 28, 2, 10, QLatin1Char('0'))
                    .arg(d % 50 == 0 ? QStringLiteral("  ") : QString());
        for (int e = 0; e < 4; ++e) // the same entry twice a day: its id takes a salt
            done += QStringLiteral("- [x] entry %1 | at: 1%2:00\n").arg(e % 3).arg(e);
        done += u'\n';
    }
    done += QStringLiteral("> closed 18:00");
    struct Case {
        const char* name;
        FileKey file;
        QString text;
    };
    const Case cases[] = {
        {"todos.md", FileKey::todos, todos},
        {"todos.md with CR LF", FileKey::todos, QString(todos).replace(u'\n', QStringLiteral("\r\n"))},
        {"done.md", FileKey::done, done},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A vault and index of its own for each text.
        ledger.reset();
        // The pointer difference is the index of the case, which gives vault-0, vault-1 and
        // vault-2.
        vault = tmp.path() + QStringLiteral("/vault-%1").arg(&c - cases);
        QDir().mkpath(vault);
        ledger = openLedger();
        ASSERT_TRUE(ledger);
        ledger->registerFile(c.file);
        advance(1);
        // Both folds get this one stamp, so the created and updated stamps of their rows can be
        // compared directly.
        const HLC at = ledger->tick();
        const ImportReport report = ledger->fold(c.file, c.text, at, Op::Origin::import, false);
        // The yardstick: the whole text compared at once with an empty list of rows. It has a
        // batch name of its own, so batch ids are checked only within the ledger's report.
        const BlockDiff::FoldResult whole = BlockDiff::operationsAndTally(
            c.file, {}, Blockify::lines(c.text), at, Op::Origin::import, QStringLiteral("dev"), QStringLiteral("B"));
        ASSERT_FALSE(report.failed);
        EXPECT_FALSE(report.drift);
        EXPECT_EQ(report.renderedSHA, DocSync::hash(c.text));
        const std::vector<BlockRow> rows = ledger->liveRows(c.file);
        // Guards the test itself: with fewer rows the import would not cross two stretch
        // boundaries.
        ASSERT_GT(rows.size(), 2048u); // more than two stretches
        // Has to be fatal, since the loop below indexes both lists with the same k.
        ASSERT_EQ(rows.size(), whole.rows.size());
        EXPECT_EQ(Mirror::render(rows), c.text);
        QHash<QString, QString> same; // an id stored, the whole fold's id at its place
        int unparsable = 0;
        for (size_t k = 0; k < rows.size(); ++k) {
            const BlockRow& r = rows[k];
            const BlockRow& w = whole.rows[k];
            same.insert(r.id, w.id);
            if (r.kind == BlockKind::doneDay || r.kind == BlockKind::doneEntry) {
                EXPECT_EQ(r.id, w.id) << k; // derived from the day and the line, not minted
            }
            // Ordinals and positions run on through the file. A stretch that began again at 0
            // would fail here at its first row.
            EXPECT_EQ(r.ordinal, qint64(k));
            EXPECT_EQ(r.position, Positions::afresh(qint64(k))) << k;
            EXPECT_EQ(r.kind, w.kind) << k;
            EXPECT_EQ(r.raw, w.raw) << k;
            EXPECT_EQ(r.day(), w.day()) << k;
            EXPECT_EQ(r.createdHLC, w.createdHLC);
            EXPECT_EQ(r.updatedHLC, w.updatedHLC);
            // A task or entry without a title counts as unparsable; the report has to hold the sum
            // over all stretches.
            unparsable += (r.kind == BlockKind::task || r.kind == BlockKind::doneEntry) && !r.title() ? 1 : 0;
        }
        EXPECT_EQ(report.unparsableBlocks, unparsable);
        // An absent id stays absent. An id that belongs to no stored row turns into "unknown ...",
        // so it cannot match by accident.
        const auto mapped = [&](const std::optional<QString>& id) {
            return id ? std::optional(same.value(*id, QStringLiteral("unknown ") + *id)) : std::nullopt;
        };
        ASSERT_EQ(report.ops.size(), whole.ops.size());
        for (size_t k = 0; k < report.ops.size(); ++k) {
            const Op& o = report.ops[k];
            const Op& w = whole.ops[k];
            EXPECT_EQ(o.verb, w.verb) << k;
            EXPECT_EQ(mapped(o.entityID), w.entityID) << k;
            EXPECT_EQ(o.ordinal, w.ordinal) << k;
            // Siblings are where a seam would show: the first operation of a stretch has to name
            // the last block of the stretch before, and that block the one after it.
            EXPECT_EQ(mapped(o.prevSibling), w.prevSibling) << k;
            EXPECT_EQ(mapped(o.nextSibling), w.nextSibling) << k;
            EXPECT_EQ(o.fields, w.fields) << k;
            EXPECT_EQ(o.nextHash, w.nextHash) << k;
            EXPECT_EQ(o.actor, w.actor) << k;
            // However many stretches there are, one import is one batch.
            EXPECT_EQ(o.batchID, report.ops.front().batchID);
        }
        // The ledger is new for each case, so its counters hold the tally of this import alone.
        EXPECT_EQ(ledger->count(MetaKey::markerMints), whole.tally.markerMints);
        EXPECT_EQ(ledger->count(MetaKey::headerDenormalised), whole.tally.headerDenormalised);

        // A one-line write in the middle starts from the places kept, not from the first row.
        const QStringList lines = Blockify::lines(c.text);
        qsizetype line = lines.size() / 2;
        // Looks onward from the middle for a task or entry. Headings, notes and the indented steps
        // do not start this way and are passed over.
        while (!lines[line].startsWith(QStringLiteral("- [ ]")) && !lines[line].startsWith(QStringLiteral("- [x]")))
            ++line;
        QStringList edited = lines;
        // With CR LF the lines still end in a CR, so the token goes in front of it; behind it, the
        // line end would be broken.
        edited[line].insert(edited[line].size() - (edited[line].endsWith(u'\r') ? 1 : 0), QStringLiteral(" | kept: 2026-01-01"));
        const QString next = edited.join(u'\n');
        advance(1);
        // The counter only adds up, so the difference is the cost of staging alone.
        const qint64 walkedBefore = ledger->placesWalked();
        std::optional<StagedWrite> staged = ledger->stage({}, c.file, next, QStringLiteral("B"));
        ASSERT_TRUE(staged);
        EXPECT_TRUE(staged->range);
        // The limit is 144 places in a file of more than 2048 rows, so a walk from the first row
        // to the middle would exceed it.
        EXPECT_LE(ledger->placesWalked() - walkedBefore, 2 * 64 + 16);
        // The staged write is moved into the commit and must not be used afterwards.
        ASSERT_EQ(ledger->commit(std::move(*staged)), CommitOutcome::committed);
        EXPECT_EQ(Mirror::render(ledger->liveRows(c.file)), next);
        EXPECT_FALSE(ledger->checkDrift(c.file, next));
        // Taking the connection drops what the ledger keeps: asked last.
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM op WHERE origin = 'import'"), qint64(whole.ops.size()));
    }
}
