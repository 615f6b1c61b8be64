#include "StoreFixture.h"

#include "store/VaultFiles.h"
#include "store/WritePath.h"
#include "vault/TodoParser.h"
#include "util/Text.h"
#include "util/VaultWrite.h"

#include <QStringDecoder>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

using namespace corvantis;
using namespace corvantis::test;

namespace {

class WritePathTest : public StoreFixture {
protected:
    ScheduleStore& readStore()
    {
        ScheduleStore& s = makeStore();
        s.recompute();
        return s;
    }
    TodoItem task(ScheduleStore& s, const QString& title)
    {
        for (const TodoItem& t : TodoParser::parseAll(s.rawTodoLines()))
            if (t.title == title)
                return t;
        ADD_FAILURE() << "no task " << title.toStdString();
        return {};
    }
};

TEST_F(WritePathTest, AWriteLandingAfterTheAdoptIsKeptAndTheEditReapplied)
{
    put("todos.md", "# Todos\n- [ ] write the report | effort: 1h\n");
    ScheduleStore& store = readStore();
    const TodoItem report = task(store, "write the report");
    {
        // The agent's read-modify-write holds the lock from before the store adopts the file
        // until after; the store's compare and replace must wait for it, not overwrite it.
        SlowLockedWriter agent(vaultDir(), [](QString text) { return text + "- [ ] agent task | by: claude\n"; });
        EXPECT_TRUE(store.completeTask(report));
    }
    EXPECT_EQ(get("todos.md"), "# Todos\n- [x] write the report | effort: 1h\n- [ ] agent task | by: claude\n");
    EXPECT_EQ(store.vaultNotice(), std::nullopt);
    EXPECT_EQ(get("done.md"), "## 2026-03-10\n- [x] write the report | effort: 1h | at: 09:30\n");
}

TEST_F(WritePathTest, AReapplyThatCannotFindItsTaskRefusesWithTheNotice)
{
    put("todos.md", "- [ ] doomed\n- [ ] other\n");
    ScheduleStore& store = readStore();
    const TodoItem doomed = task(store, "doomed");
    {
        SlowLockedWriter editor(vaultDir(), [](QString) { return QStringLiteral("- [ ] other\n"); });
        EXPECT_FALSE(store.completeTask(doomed));
    }
    EXPECT_EQ(store.vaultNotice(), ScheduleStore::notFoundNotice());
    EXPECT_EQ(get("todos.md"), "- [ ] other\n");
    EXPECT_EQ(store.rawTodoLines(), (QStringList{"- [ ] other", ""}));
}

TEST_F(WritePathTest, WritesThatCannotHappenSaySoAndLeaveTheFile)
{
    put("todos.md", "- [ ] a\n");
    ScheduleStore& store = readStore();
    put("todos.md", "- [ ] a \xc3\x28\n");
    EXPECT_FALSE(store.writeBack({}));
    EXPECT_EQ(store.vaultNotice(), "todos.md isn't readable right now — nothing was written, retry shortly");
    EXPECT_EQ(get("todos.md"), "- [ ] a \xc3\x28\n");

    // A file that is only a cloud placeholder is not there to be replaced either.
    put("todos.md", "- [ ] a\n");
    store.recompute();
    QFile::remove(vault("todos.md"));
    put(".todos.md.icloud", "");
    store.setVaultNotice(std::nullopt);
    EXPECT_FALSE(store.addTaskLine("b"));
    EXPECT_EQ(store.vaultNotice(), "todos.md isn't readable right now — nothing was written, retry shortly");
}

TEST_F(WritePathTest, TheCompareFailsOnlyAgainstWhatTheStoreLastSaw)
{
    put("todos.md", "- [ ] a\n");
    ScheduleStore& store = makeStore();
    EXPECT_TRUE(store.casPasses(std::nullopt, QStringLiteral("anything"))); // nothing remembered yet
    store.recompute();
    EXPECT_TRUE(store.casPasses(std::nullopt, QStringLiteral("- [ ] a\n")));
    EXPECT_FALSE(store.casPasses(std::nullopt, QStringLiteral("- [ ] a\n- [ ] b\n")));
    EXPECT_TRUE(store.casPasses(std::nullopt, std::nullopt));
    // A missing file is created without a compare.
    QFile::remove(vault("todos.md"));
    EXPECT_TRUE(store.addTaskLine("fresh"));
    EXPECT_EQ(get("todos.md").toStdString(), "- [ ] a\n- [ ] fresh\n");
}

// The read after a write takes the lines just written as the file's lines without cutting the
// text again, unless one of them holds a line break: the text is then cut as it always was.
TEST_F(WritePathTest, LinesJustJoinedAreTakenBackOnlyWhenCuttingGivesThem)
{
    put("todos.md", "- [ ] a\n");
    ScheduleStore& store = readStore();
    for (const QString& brk : {QString(), QString(u'\r'), QString(QChar(0x2028)), QString(QChar(0x0B))}) {
        SCOPED_TRACE(brk.isEmpty() ? 0 : brk.front().unicode());
        WritePath path(store);
        const QStringList lines{"- [ ] a", "- [ ] b" + brk + "- [ ] c", ""};
        const QString text = path.joinTodoLines(lines, u"\n");
        EXPECT_EQ(text, lines.join(u'\n'));
        EXPECT_EQ(path.todoLinesOf(text, lines), Text::splitLines(text));
    }
}

// Lines that keep most of the strings of the ones last joined are joined from that text, and
// come out as joining them one by one would.
TEST_F(WritePathTest, LinesJoinedAfterAnEditComeOutAsAWholeJoin)
{
    put("todos.md", "- [ ] a\n");
    ScheduleStore& store = readStore();
    const std::vector<std::pair<const char*, std::function<void(QStringList&)>>> edits{
        {"the first line", [](QStringList& l) { l[0] = "# Todos"; }},
        {"a middle line", [](QStringList& l) { l[25] = "- [x] t24"; }},
        {"the last line", [](QStringList& l) { l.last() = "- [ ] end"; }},
        {"a line inserted", [](QStringList& l) { l.insert(10, "- [ ] new"); }},
        {"a line removed", [](QStringList& l) { l.removeAt(10); }},
        {"a line appended", [](QStringList& l) { l.append(""); }},
        {"an empty first line", [](QStringList& l) { l.insert(0, ""); }},
        {"it taken out", [](QStringList& l) { l.removeFirst(); }},
        {"all but one removed", [](QStringList& l) { l = l.mid(0, 1); }},
        {"one added to it", [](QStringList& l) { l.append("- [ ] more"); }},
        {"nothing changed", [](QStringList&) {}},
    };
    for (const QString& lineBreak : {QStringLiteral("\n"), QStringLiteral("\r\n")}) {
        WritePath path(store);
        QStringList lines{"# Todos"};
        for (int i = 0; i < 50; ++i)
            lines << QStringLiteral("- [ ] t%1").arg(i);
        EXPECT_EQ(path.joinTodoLines(lines, lineBreak), lines.join(lineBreak));
        for (const auto& [name, edit] : edits) {
            SCOPED_TRACE(name);
            QStringList next = lines;
            edit(next);
            EXPECT_EQ(path.joinTodoLines(next, lineBreak), next.join(lineBreak));
            lines = next;
        }
        // Another break than the one last joined with is joined whole.
        EXPECT_EQ(path.joinTodoLines(lines, u"\r"), lines.join(u'\r'));
    }
}

// The next write makes its text in the place of the one last joined only while nothing else
// holds that one: a text handed out (to the index, to the read pass) never changes after.
TEST_F(WritePathTest, ATextHandedOutStaysAsItWasThroughTheNextJoins)
{
    put("todos.md", "- [ ] a\n");
    ScheduleStore& store = readStore();
    const std::vector<std::pair<const char*, std::function<void(QStringList&)>>> edits{
        {"a middle line", [](QStringList& l) { l[25] = "- [x] t24 | done: 09:30"; }},
        {"a line inserted", [](QStringList& l) { l.insert(10, "- [ ] new"); }},
        {"a line removed", [](QStringList& l) { l.removeAt(10); }},
        {"the first line", [](QStringList& l) { l[0] = "# Todos and more"; }},
        {"the last line", [](QStringList& l) { l.last() = "- [ ] end"; }},
    };
    for (const bool holding : {true, false}) {
        SCOPED_TRACE(holding ? "held" : "let go");
        WritePath path(store);
        QStringList lines{"# Todos"};
        for (int i = 0; i < 50; ++i)
            lines << QStringLiteral("- [ ] t%1").arg(i);
        QString held = path.joinTodoLines(lines, u"\n");
        for (const auto& [name, edit] : edits) {
            SCOPED_TRACE(name);
            const QString expectedHeld = lines.join(u'\n');
            QStringList next = lines;
            edit(next);
            if (!holding)
                held = QString();
            const QString joined = path.joinTodoLines(next, u"\n");
            EXPECT_EQ(joined, next.join(u'\n'));
            if (holding) {
                EXPECT_EQ(held, expectedHeld);
            }
            held = joined;
            lines = next;
        }
    }
}

// A text that was read, held elsewhere, is not overwritten by a whole join either.
TEST_F(WritePathTest, ATextReadAndHeldStaysAsReadThroughAWholeJoin)
{
    put("todos.md", "- [ ] a\n- [ ] b\n");
    ScheduleStore& store = readStore();
    WritePath path(store);
    const QString read = *VaultFiles::text(vault("todos.md"));
    const QStringList lines = path.todoLinesOf(read, store.rawTodoLines());
    QStringList next = lines;
    next[1] = "- [x] b";
    EXPECT_EQ(path.joinTodoLines(next, u"\n"), "- [ ] a\n- [x] b\n");
    EXPECT_EQ(read, "- [ ] a\n- [ ] b\n");
}

// The write lets go of the text it replaces before it makes the new one. When the file cannot
// be written after all, the store's lines go back to the file's, and the disk is not taken for
// the text last known until it is read again: a change made there meanwhile is imported, not
// written over.
TEST_F(WritePathTest, AWriteThatFailsAfterLettingGoOfTheTextLeavesNothingWrittenOver)
{
    QByteArray original = "# Todos\n";
    for (int i = 0; i < 200; ++i)
        original += "- [ ] task " + QByteArray::number(i) + "\n";
    put("todos.md", original);
    ScheduleStore& store = readStore();
    const QStringList before = store.rawTodoLines();
    ASSERT_TRUE(store.addTaskLine("first"));
    const QByteArray known = get("todos.md");
    const QStringList written = store.rawTodoLines();
    {
        // No file may grow past a kilobyte: the temporary of the document is cut short.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        const rlimit small{1024, limit.rlim_max};
        setrlimit(RLIMIT_FSIZE, &small);
        const bool wrote = store.writeBack({});
        setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, previous);
        EXPECT_FALSE(wrote);
    }
    EXPECT_EQ(store.vaultNotice(), "couldn't write todos.md — the change wasn't saved, retry shortly");
    EXPECT_EQ(get("todos.md"), known);
    EXPECT_EQ(store.rawTodoLines(), written);
    EXPECT_NE(store.rawTodoLines(), before);

    // Another writer changes the file before the store reads it again.
    put("todos.md", known + "- [ ] from an agent | by: claude\n");
    store.setVaultNotice(std::nullopt);
    EXPECT_FALSE(store.writeBack({}));
    EXPECT_EQ(get("todos.md"), known + "- [ ] from an agent | by: claude\n");
    EXPECT_EQ(store.rawTodoLines().mid(0, written.size() - 1), written.mid(0, written.size() - 1));
    EXPECT_TRUE(store.rawTodoLines().contains("- [ ] from an agent | by: claude"));

    // The next write goes through on what the file holds, and the index follows it.
    store.setVaultNotice(std::nullopt);
    ASSERT_TRUE(store.addTaskLine("second"));
    EXPECT_EQ(get("todos.md"), known + "- [ ] from an agent | by: claude\n- [ ] second\n");
    store.recompute();
    EXPECT_EQ(store.ledger()->checkDrift(FileKey::todos, QString::fromUtf8(get("todos.md"))), std::nullopt);
    EXPECT_EQ(store.ledger()->driftCount(), 0);
}

TEST_F(WritePathTest, CarriageReturnLineFeedFilesAreWrittenBackWithThem)
{
    put("todos.md", "- [ ] a\r\n  note of a\r\n- [ ] b\r\n");
    ScheduleStore& store = readStore();
    ASSERT_TRUE(store.completeTask(task(store, "a")));
    // The note stays with its task: no empty line appears between them.
    EXPECT_EQ(get("todos.md").toStdString(), "- [x] a\r\n  note of a\r\n- [ ] b\r\n");
    // A file whose breaks are mixed comes back with line feeds, as it always did.
    put("todos.md", "- [ ] c\r\n- [x] a\n  note of a\n- [ ] b\n");
    store.recompute();
    ASSERT_TRUE(store.completeTask(task(store, "c")));
    EXPECT_EQ(get("todos.md").toStdString(), "- [x] c\n- [x] a\n  note of a\n- [ ] b\n");
}

// The write path holds one text of the file and writes the lines straight to it: every byte
// of an odd document that the completion does not change comes back as it was.
TEST_F(WritePathTest, OddDocumentsComeBackByteForByteButForTheTick)
{
    const QByteArray emoji("\xF0\x9F\x98\x80");
    // The pair straddles the first stretch the writer encodes ("- [x] a\n  " is 10 characters).
    const QByteArray longNote = "  " + QByteArray(16373, 'x') + emoji + QByteArray(20000, 'y') + emoji;
    struct Case {
        const char* what;
        QByteArray before;
        QByteArray after;
    };
    const Case cases[] = {
        {"CR LF without a final break", "- [ ] a\r\n  note\r\n- [ ] b", "- [x] a\r\n  note\r\n- [ ] b"},
        {"LF without a final break", "- [ ] b\n- [ ] a", "- [ ] b\n- [x] a"},
        {"blank lines and trailing blanks", "\n\n- [ ] a  \n\n\n- [ ] b\t\n\n", "\n\n- [x] a  \n\n\n- [ ] b\t\n\n"},
        {"a very long note", "- [ ] a\n" + longNote + "\n- [ ] b\n", "- [x] a\n" + longNote + "\n- [ ] b\n"},
        {"a very long note, CR LF", "- [ ] a\r\n" + longNote + "\r\n", "- [x] a\r\n" + longNote + "\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put("todos.md", c.before);
        put("done.md", "");
        ScheduleStore& store = readStore();
        ASSERT_TRUE(store.completeTask(task(store, "a")));
        EXPECT_EQ(get("todos.md"), c.after);
        EXPECT_EQ(store.vaultNotice(), std::nullopt);
        EXPECT_EQ(store.ledger()->checkDrift(FileKey::todos, QString::fromUtf8(get("todos.md"))), std::nullopt);
    }
}

TEST_F(WritePathTest, TasksAreFoundByLineThenByTitle)
{
    put("todos.md", "- [x] same\n- [ ] same\n- [ ] other\n  note\n- [ ] last\n");
    ScheduleStore& store = readStore();
    TodoItem t;
    t.title = "same";
    t.lineIndex = 7;
    EXPECT_EQ(store.resolveLineIndex(t, true), 1);
    // A ticked-off and an open line both carry the title: which one was meant cannot be told.
    EXPECT_EQ(store.resolveLineIndex(t, false), -1);
    t.lineIndex = 1;
    EXPECT_EQ(store.resolveLineIndex(t, false), 1);
    t.title = "missing";
    EXPECT_EQ(store.resolveLineIndex(t, false), -1);
    ASSERT_TRUE(store.target(3));
    EXPECT_EQ(store.target(3)->ordinal, 2);
    EXPECT_EQ(store.target(3)->headLine, "- [ ] other");
    EXPECT_EQ(store.target(-1), std::nullopt);
    EXPECT_EQ(store.target(0, QStringLiteral("ideas.md")), std::nullopt);
}

TEST_F(WritePathTest, SplicingMovesATaskWithItsNotes)
{
    struct Case {
        QStringList lines;
        int from, to;
        bool downward;
        std::optional<QStringList> result;
    };
    const QList<Case> cases{
        {{"- [ ] A", "  note of A", "- [ ] B", "- [ ] C"}, 0, 2, true, QStringList{"- [ ] B", "- [ ] A", "  note of A", "- [ ] C"}},
        {{"- [ ] A", "- [ ] B", "- [ ] C"}, 2, 0, false, QStringList{"- [ ] C", "- [ ] A", "- [ ] B"}},
        {{"- [ ] A", "- [ ] B"}, 1, 1, false, std::nullopt},
        {{"- [ ] A", "- [ ] B"}, 0, 5, false, std::nullopt},
    };
    for (const Case& c : cases) {
        QStringList lines = c.lines;
        const bool moved = ScheduleStore::spliceBlock(lines, c.from, c.to, c.downward);
        EXPECT_EQ(moved, c.result.has_value()) << c.from << "->" << c.to;
        if (c.result) {
            EXPECT_EQ(lines, *c.result);
        }
    }
}

TEST_F(WritePathTest, WritesAreRecordedInTheLedgerWithoutDrift)
{
    put("todos.md", "- [ ] a\n");
    ScheduleStore& store = readStore();
    ASSERT_NE(store.ledger(), nullptr);
    ASSERT_TRUE(store.addTaskLine("b | by: me"));
    ASSERT_TRUE(store.completeTask(task(store, "a")));
    put("todos.md", get("todos.md") + "- [ ] typed in an editor\n");
    store.recompute();
    ASSERT_NE(store.ledger(), nullptr);
    EXPECT_EQ(store.ledger()->checkDrift(FileKey::todos, QString::fromUtf8(get("todos.md"))), std::nullopt);
    EXPECT_EQ(store.ledger()->checkDrift(FileKey::done, QString::fromUtf8(get("done.md"))), std::nullopt);
    EXPECT_EQ(store.ledger()->driftCount(), 0);
}

// Every sync of a folder after renames while it lives, with todos.md and done.md as the disk
// held them then.
class RecordedFolderSyncs {
public:
    struct Sync {
        QString folder;
        QByteArray todos, done;
        bool operator==(const Sync&) const = default;
    };
    explicit RecordedFolderSyncs(const QString& vault) : m_vault(QFileInfo(vault).absoluteFilePath())
    {
        VaultWrite::setFolderSyncObserver([this](const QString& folder) { seen.push_back(now(folder)); });
    }
    ~RecordedFolderSyncs() { VaultWrite::setFolderSyncObserver({}); }
    // The one sync the vault folder should have had, the documents as they are now.
    std::vector<Sync> onceNow() const { return {now(m_vault)}; }
    std::vector<Sync> seen;

private:
    Sync now(const QString& folder) const
    {
        return {folder, readFile(m_vault + "/todos.md"), readFile(m_vault + "/done.md")};
    }
    QString m_vault;
};

// A change of both documents under one hold (a completion, a reopening, two writes a caller
// holds together) makes its renames durable with one sync of the vault folder, after the last
// rename and before it returns, and the index records both documents as written.
TEST_F(WritePathTest, BothDocumentsOfAHeldChangeAreSyncedOnceBeforeItReturns)
{
    struct Case {
        const char* name;
        std::function<void(ScheduleStore&)> change;
    };
    const Case cases[] = {
        {"completion", [this](ScheduleStore& s) { EXPECT_TRUE(s.completeTask(task(s, "a"))); }},
        {"reopening",
         [this](ScheduleStore& s) {
             s.uncompleteTask(task(s, "done before"));
             EXPECT_TRUE(get("todos.md").contains("- [ ] done before"));
         }},
        {"reopening from the log",
         [this](ScheduleStore& s) {
             ASSERT_FALSE(s.doneLog().isEmpty());
             ASSERT_FALSE(s.doneLog().front().entries.isEmpty());
             s.uncomplete(s.doneLog().front().entries.front(), "2026-03-10");
             EXPECT_TRUE(get("todos.md").contains("- [ ] done before"));
         }},
        {"two writes held together",
         [this](ScheduleStore& s) {
             const WritePath::Hold held = s.writePath().hold();
             EXPECT_TRUE(s.addTaskLine("c"));
             s.appendDayMarker("noted");
             EXPECT_TRUE(get("done.md").contains("> noted"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put("todos.md", "- [ ] a\n- [ ] b\n- [x] done before | effort: 30m\n");
        put("done.md", "## 2026-03-10\n- [x] done before | effort: 30m | at: 09:00\n");
        ScheduleStore& store = readStore();
        const QByteArray todosBefore = get("todos.md"), doneBefore = get("done.md");
        RecordedFolderSyncs syncs(vaultDir());
        c.change(store);
        EXPECT_NE(get("todos.md"), todosBefore);
        EXPECT_NE(get("done.md"), doneBefore);
        EXPECT_EQ(syncs.seen, syncs.onceNow());
        ASSERT_NE(store.ledger(), nullptr);
        EXPECT_EQ(store.ledger()->checkDrift(FileKey::todos, QString::fromUtf8(get("todos.md"))), std::nullopt);
        EXPECT_EQ(store.ledger()->checkDrift(FileKey::done, QString::fromUtf8(get("done.md"))), std::nullopt);
        EXPECT_EQ(store.ledger()->driftCount(), 0);
    }
}

// The writes under a hold wait for its end to be synced, and a second write that fails does
// not keep the first from being synced then and recorded in the index.
TEST_F(WritePathTest, AHoldSyncsItsWritesWhenItEndsThoughItsSecondWriteFailed)
{
    put("todos.md", "- [ ] a\n");
    ScheduleStore& store = readStore();
    ASSERT_TRUE(QDir(vaultDir()).mkdir("done.md")); // cannot be replaced by a document
    RecordedFolderSyncs syncs(vaultDir());
    {
        const WritePath::Hold held = store.writePath().hold();
        EXPECT_TRUE(store.addTaskLine("b"));
        EXPECT_TRUE(syncs.seen.empty()) << "synced before the hold ended";
        store.appendDayMarker("never logged");
        EXPECT_TRUE(syncs.seen.empty());
    }
    ASSERT_EQ(syncs.seen.size(), 1u);
    EXPECT_EQ(syncs.seen[0].todos, "- [ ] a\n- [ ] b\n");
    ASSERT_NE(store.ledger(), nullptr);
    EXPECT_EQ(store.ledger()->checkDrift(FileKey::todos, QString::fromUtf8(get("todos.md"))), std::nullopt);

    // Without a hold of the caller's, a write is synced before it returns.
    syncs.seen.clear();
    EXPECT_TRUE(store.addTaskLine("c"));
    EXPECT_EQ(syncs.seen.size(), 1u);
}

// A completion's tick waits for its log entry to go into the index in one transaction; done.md
// changed outside meanwhile is folded in after the tick, so the index keeps its operations in
// the order of their clocks.
TEST_F(WritePathTest, ALogEditedOutsideIsFoldedAfterTheTickWaitingForItsEntry)
{
    put("todos.md", "- [ ] a\n");
    put("done.md", "## 2026-03-10\n- [x] earlier | at: 08:00\n");
    ScheduleStore& store = readStore();
    put("done.md", "## 2026-03-10\n- [x] earlier | at: 08:00\n- [x] typed | at: 09:00\n");
    ASSERT_TRUE(store.completeTask(task(store, "a")));
    EXPECT_EQ(get("done.md"),
              "## 2026-03-10\n- [x] earlier | at: 08:00\n- [x] typed | at: 09:00\n- [x] a | at: 09:30\n");
    ASSERT_NE(store.ledger(), nullptr);
    EXPECT_EQ(store.ledger()->checkDrift(FileKey::todos, QString::fromUtf8(get("todos.md"))), std::nullopt);
    EXPECT_EQ(store.ledger()->checkDrift(FileKey::done, QString::fromUtf8(get("done.md"))), std::nullopt);
    QStringList clocks, origins;
    SQLite::Statement ops(*store.ledger()->database(), "SELECT hlc, origin, file_id FROM op ORDER BY seq");
    while (ops.executeStep()) {
        clocks << QString::fromStdString(ops.getColumn(0).getString());
        origins << QString::fromStdString(ops.getColumn(2).getString() + " " + ops.getColumn(1).getString());
    }
    QStringList sorted = clocks;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_TRUE(clocks == sorted) << "operations out of the order of their clocks: " << origins.join(", ").toStdString();
    // The tick, then the outside edit, then the entry.
    EXPECT_LT(origins.lastIndexOf("todos app"), origins.lastIndexOf("done import")) << origins.join(", ").toStdString();
    EXPECT_LT(origins.lastIndexOf("done import"), origins.lastIndexOf("done app")) << origins.join(", ").toStdString();
}

} // namespace

namespace {

TEST_F(WritePathTest, AChangedFileWithoutAReapplyIsImportedAndRefused)
{
    put("todos.md", "- [ ] a\n");
    ScheduleStore& store = readStore();
    put("todos.md", "- [ ] a\n- [ ] from an editor\n");
    EXPECT_FALSE(store.writeBack({}));
    EXPECT_EQ(store.vaultNotice(), "your files changed while that was saving — nothing was written, retry shortly");
    EXPECT_EQ(store.rawTodoLines(), (QStringList{"- [ ] a", "- [ ] from an editor", ""}));
    EXPECT_EQ(get("todos.md"), "- [ ] a\n- [ ] from an editor\n");
    // The outside text is the new base: the next write goes through.
    EXPECT_TRUE(store.addTaskLine("b"));
    EXPECT_EQ(get("todos.md").toStdString(), "- [ ] a\n- [ ] from an editor\n- [ ] b\n");
}

TEST_F(WritePathTest, TheIndexCountersAreOfferedOnlyWithAnIndex)
{
    put("todos.md", "- [ ] a\n");
    ScheduleStore& store = readStore();
    const auto counters = store.tripwires();
    ASSERT_EQ(counters.size(), 6);
    EXPECT_EQ(counters.front().first, "resurrections");
    EXPECT_EQ(counters.back().first, "remote refused");
    for (const auto& [name, count] : counters)
        EXPECT_EQ(count, 0) << name.toStdString();
    ScheduleStoreOptions o = options();
    o.openLedger = false;
    ScheduleStore& bare = makeStore(o);
    bare.recompute();
    EXPECT_TRUE(bare.tripwires().isEmpty());
    EXPECT_TRUE(bare.addTaskLine("still written"));
    EXPECT_TRUE(get("todos.md").endsWith("- [ ] still written\n"));
}

} // namespace

// The store does not cut todos.md again when it is the text its lines came from; any other
// text, even one of the same length written just after the store's own write, is adopted.
TEST_F(WritePathTest, AnOutsideEditAfterAnOwnWriteIsAdoptedByTheNextChange)
{
    struct Case {
        const char* name;
        std::function<QString(QString)> outside; // what another program does to the file
        QString expected;
    };
    const Case cases[] = {
        {"nothing", [](QString t) { return t; }, "- [x] a\n- [x] b\n- [ ] c\n"},
        {"one letter, same length", [](QString t) { return t.replace("- [ ] c", "- [ ] d"); },
         "- [x] a\n- [x] b\n- [ ] d\n"},
        {"a line added", [](QString t) { return t + "- [ ] e\n"; }, "- [x] a\n- [x] b\n- [ ] c\n- [ ] e\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put("todos.md", "- [ ] a\n- [ ] b\n- [ ] c\n");
        ScheduleStore& store = readStore();
        ASSERT_TRUE(store.completeTask(task(store, "a")));
        put("todos.md", c.outside(QString::fromUtf8(get("todos.md"))).toUtf8());
        ASSERT_TRUE(store.completeTask(task(store, "b")));
        EXPECT_EQ(get("todos.md"), c.expected);
        EXPECT_EQ(store.rawTodoLines(), Text::splitLines(c.expected));
    }
}

// The check against the disk compares the file's bytes with the text last known instead of
// decoding a second copy: it must agree with decoding, case by case, or a changed file would
// pass as unchanged (or the reverse).
TEST(VaultFilesKnownText, BytesMatchATextExactlyWhenTheyDecodeToIt)
{
    const QString lone = QString(QChar(0xD800)) + u'a';
    struct Case {
        const char* name;
        QByteArray bytes;
        QString text;
        bool same;
    };
    const Case cases[] = {
        {"empty", "", "", true},
        {"ascii", "- [ ] tea\n", "- [ ] tea\n", true},
        {"two, three and four bytes", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", QStringLiteral("café € 😀"), true},
        {"a byte more", "tea\n", "tea", false},
        {"a byte less", "tea", "tea\n", false},
        {"cut inside a character", "caf\xC3", QStringLiteral("café"), false},
        {"another character", "caf\xC3\xA8", QStringLiteral("café"), false},
        {"overlong slash", "\xC0\xAF", "/", false},
        {"not UTF-8", "\xFF", QString(QChar(0xFFFD)), false},
        {"byte order mark dropped by decoding", "\xEF\xBB\xBFtea", QString(QChar(0xFEFF)) + QStringLiteral("tea"), false},
        {"lone surrogate", "\xED\xA0\x80" "a", lone, false},
        // Long runs of ASCII are compared many units at a time: a difference anywhere in such
        // a run, and a unit above ASCII whose low byte is the byte read, must still tell.
        {"long ascii", QByteArray(40, 'a') + "\n", QString(40, u'a') + u'\n', true},
        {"long ascii, one byte other", QByteArray(37, 'a') + "b" + QByteArray(3, 'a'), QString(41, u'a'), false},
        {"long ascii, the last byte other", QByteArray(47, 'a') + "b", QString(48, u'a'), false},
        {"a Latin-1 byte for a unit above ascii", QByteArray(20, 'a') + "\xE9" + QByteArray(20, 'a'),
         QString(20, u'a') + QChar(0xE9) + QString(20, u'a'), false},
        {"a unit above ascii with the byte's low bits", QByteArray(20, 'a') + "A" + QByteArray(21, 'a'),
         QString(20, u'a') + QChar(0x0141) + QString(20, u'a'), false},
        {"a unit far above ascii with the byte's low bits", QByteArray(20, 'a') + "A" + QByteArray(22, 'a'),
         QString(20, u'a') + QChar(0x8041) + QString(20, u'a'), false},
        {"long text, characters between runs",
         QByteArray(20, 'a') + "\xC3\xA9" + QByteArray(20, 'a') + "\xE2\x82\xAC" + QByteArray(33, 'b'),
         QString(20, u'a') + QChar(0xE9) + QString(20, u'a') + QChar(0x20AC) + QString(33, u'b'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VaultFiles::isUtf8Of(c.bytes, c.text), c.same);
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = decoder.decode(c.bytes);
        EXPECT_EQ(!decoder.hasError() && decoded == c.text, c.same);
    }
}

TEST(VaultFilesKnownText, AnUnchangedFileGivesTheKnownTextItselfAndAChangedOneItsOwn)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/todos.md");
    const auto put = [&](const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    const QString known = QStringLiteral("# Todos\n- [ ] café\n");
    put(known.toUtf8());
    const VaultFiles::Read same = VaultFiles::read(path, known);
    ASSERT_TRUE(same.text);
    EXPECT_EQ(same.text->constData(), known.constData()); // shared, not a copy

    put("# Todos\n- [x] caf\xC3\xA9\n");
    const VaultFiles::Read changed = VaultFiles::read(path, known);
    ASSERT_TRUE(changed.text);
    EXPECT_EQ(*changed.text, QStringLiteral("# Todos\n- [x] café\n"));

    // A long text is compared a stretch at a time: a pair of surrogates across a stretch's end,
    // and a difference in the last byte only, are both seen.
    const QString longKnown = QString(16 * 1024 - 1, u'a') + QStringLiteral("😀") + QString(40000, u'b');
    put(longKnown.toUtf8());
    EXPECT_EQ(VaultFiles::read(path, longKnown).text->constData(), longKnown.constData());
    put(longKnown.toUtf8().chopped(1) + "c");
    EXPECT_EQ(*VaultFiles::read(path, longKnown).text, longKnown.chopped(1) + u'c');
    put(longKnown.toUtf8() + "\n");
    EXPECT_EQ(*VaultFiles::read(path, longKnown).text, longKnown + u'\n');

    // The bytes are read a stretch at a time too: a sequence of two, three or four bytes that
    // a stretch's end cuts short is compared whole with the next one's bytes.
    for (qsizetype before = 64 * 1024 - 4; before <= 64 * 1024 + 1; ++before) {
        SCOPED_TRACE(before);
        const QString text = QString(before, u'a') + QStringLiteral("é€😀é") + QString(100, u'b');
        put(text.toUtf8());
        EXPECT_EQ(VaultFiles::read(path, text).text->constData(), text.constData());
        const QString other = QString(before, u'a') + QStringLiteral("é€😁é") + QString(100, u'b');
        EXPECT_EQ(*VaultFiles::read(path, other).text, text);
    }
    put(longKnown.toUtf8().chopped(1));
    EXPECT_EQ(*VaultFiles::read(path, longKnown).text, longKnown.chopped(1));
    put(longKnown.toUtf8() + "\xF0\x9F");
    EXPECT_FALSE(VaultFiles::read(path, longKnown).text);

    put("\xFF");
    EXPECT_FALSE(VaultFiles::read(path, known).text);
    EXPECT_FALSE(VaultFiles::read(dir.path() + QStringLiteral("/missing.md"), known).text);
}
