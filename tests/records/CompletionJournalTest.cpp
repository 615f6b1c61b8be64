/*
 * Plays out writers killed part way: a test puts the documents into the state such a writer would
 * leave, writes a note beside them, and lets settle decide from the files on disk whether to
 * finish, drop or keep the work. A note is either one completion, read back with read, or a change
 * planned over several documents, read back with readChange. Within a test the vault folder comes
 * first, then the documents, then the note, then settle, after which the outcome, the documents
 * and pending are compared. The tests share constant texts, while files live in a temporary vault
 * made afresh for each test or table case.
 */
#include "records/CompletionJournal.h"

#include "support/TestEnvironment.h"
#include "util/VaultLock.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace corvantis;

namespace {

const QByteArray ticked = "# Todos\n- [x] ship it | effort: 1h\n- [ ] later\n";
const QByteArray open = "# Todos\n- [ ] ship it | effort: 1h\n- [ ] later\n";
// What "# Done\n" becomes once the entry is logged: a blank line, the heading of the day, then
// both lines of the block. As a starting state it stands for a log that already has the entry.
const QByteArray logged = "# Done\n\n## 2026-03-10\n- [x] ship it | effort: 1h | at: 09:30\n  with the notes\n";

// The vault folder itself is not made here: vault() is just a path, and a test has to call mkpath
// on it before it writes documents or a note.
struct JournalVault {
    QTemporaryDir root;
    // Must stay declared below root: members are initialised in the order of declaration, and this
    // one reads root.path(). Destruction runs the other way round, so the override goes before the
    // directory does.
    test::ScopedEnv state{"XDG_STATE_HOME", QFile::encodeName(root.path() + "/state")};
    QString vault() const { return root.path() + "/scheduler"; }
    QString file(const char* name) const { return vault() + '/' + name; }

    // The completion that fits the constants above. Tests that need another case change a copy, so
    // the paths, the line and the block stay consistent with each other.
    CompletionJournal::Entry entry() const
    {
        CompletionJournal::Entry e;
        e.document = file("todos.md");
        e.line = "- [x] ship it | effort: 1h";
        // How many lines equal to e.line the document held before the completion. With 0, a single
        // equal line is enough to show that the tick landed.
        e.linesBefore = 0;
        e.donePath = file("done.md");
        e.day = "2026-03-10";
        e.title = "ship it";
        // The first line of the block is not equal to e.line, since the log adds the time. The
        // document is therefore searched for one text and the log receives another.
        e.block = {"- [x] ship it | effort: 1h | at: 09:30", "  with the notes"};
        return e;
    }
};

// What the next holder of the lock makes of a completion its writer was killed in the middle of:
// the entry is logged only when the tick is in the document and the log lacks it, never twice,
// and the note waits while either document cannot be read.
TEST(CompletionJournal, ANoteLeftBehindIsFinishedOrDroppedByWhatTheDocumentsHold)
{
    struct Case {
        const char* name;
        QByteArray todos;
        std::optional<QByteArray> done; // nothing: no done.md yet
        CompletionJournal::Outcome outcome;
        QByteArray doneAfter;
        bool noteLeft;
    };
    // The length is 7 bytes for "# Done\n", 2 for the bad bytes and 1 for the last break. Bytes ff
    // and fe cannot occur in UTF-8, so the text cannot be decoded.
    const QByteArray undecodable("# Done\n\xff\xfe\n", 10);
    // Tick present and entry absent gives finished; no tick, or an entry already logged, gives
    // dropped. In the fourth case the new entry goes after "other", at the end of its day and
    // above the blank line, so the older day below keeps its place. Where done.md is missing and
    // the completion is dropped, the expected text is empty.
    const Case cases[] = {
        {"killed between the tick and the log", ticked, QByteArray("# Done\n"), CompletionJournal::Outcome::finished,
         "# Done\n\n## 2026-03-10\n- [x] ship it | effort: 1h | at: 09:30\n  with the notes\n", false},
        {"killed before the tick, no log yet", open, std::nullopt, CompletionJournal::Outcome::dropped, {}, false},
        {"killed after both writes", ticked, logged, CompletionJournal::Outcome::dropped, logged, false},
        {"the day's section already holds other entries", ticked,
         QByteArray("# Done\n\n## 2026-03-10\n- [x] other | at: 08:00\n\n## 2026-03-09\n- [x] older | at: 17:00\n"),
         CompletionJournal::Outcome::finished,
         "# Done\n\n## 2026-03-10\n- [x] other | at: 08:00\n- [x] ship it | effort: 1h | at: 09:30\n  with the "
         "notes\n\n## 2026-03-09\n- [x] older | at: 17:00\n",
         false},
        {"a log that cannot be read now", ticked, undecodable, CompletionJournal::Outcome::kept, undecodable, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JournalVault v;
        ASSERT_TRUE(QDir().mkpath(v.vault()));
        ASSERT_TRUE(test::writeFile(v.file("todos.md"), c.todos));
        if (c.done) {
            ASSERT_TRUE(test::writeFile(v.file("done.md"), *c.done));
        }
        ASSERT_TRUE(CompletionJournal::write(v.vault(), v.entry()));
        // Reading must leave the note where it is, since settle needs it next. The equality also
        // covers both paths and the two lines of the block.
        EXPECT_EQ(CompletionJournal::read(v.vault()), v.entry());

        EXPECT_EQ(CompletionJournal::settle(v.vault()), c.outcome);
        EXPECT_EQ(test::readFile(v.file("todos.md")), c.todos);
        EXPECT_EQ(test::readFile(v.file("done.md")), c.doneAfter);
        // A kept note is what allows a later try once the log can be read; finished and dropped
        // both remove it.
        EXPECT_EQ(CompletionJournal::pending(v.vault()), c.noteLeft);
        // With the note gone, the second call has nothing to work on and answers none. The
        // undecodable log gives kept again, and its bytes stay as they were.
        EXPECT_EQ(CompletionJournal::settle(v.vault()), c.noteLeft ? c.outcome : CompletionJournal::Outcome::none)
            << "settling again changes nothing";
        EXPECT_EQ(test::readFile(v.file("done.md")), c.doneAfter);
    }
}

// A line of the same text already ticked before the completion is not taken for its tick.
TEST(CompletionJournal, AnEqualLineThatWasAlreadyThereIsNotTheTick)
{
    JournalVault v;
    ASSERT_TRUE(QDir().mkpath(v.vault()));
    // The first line was ticked earlier and the second is the one being completed, still open.
    // Looking for the text alone would find the first line and log an entry for a tick that never
    // landed.
    ASSERT_TRUE(test::writeFile(v.file("todos.md"), "- [x] ship it | effort: 1h\n- [ ] ship it | effort: 1h\n"));
    ASSERT_TRUE(test::writeFile(v.file("done.md"), "# Done\n"));
    CompletionJournal::Entry e = v.entry();
    // One equal line was there before, so the tick would have to bring the count to 2. The
    // document holds 1, hence dropped.
    e.linesBefore = 1;
    ASSERT_TRUE(CompletionJournal::write(v.vault(), e));
    EXPECT_EQ(CompletionJournal::settle(v.vault()), CompletionJournal::Outcome::dropped);
    EXPECT_EQ(test::readFile(v.file("done.md")), "# Done\n");
}

// The note names the person's tasks: it is kept private, in a hidden folder of the vault that
// no document reader looks at, one per vault whichever way its path is spelled, and found by a
// program started with another state folder.
TEST(CompletionJournal, TheNoteIsPrivateInsideTheVaultAndFoundInAnyEnvironment)
{
    JournalVault v;
    ASSERT_TRUE(QDir().mkpath(v.vault()));
    // A vault folder that does not exist has no note path, which is why the folder is made before
    // anything is written.
    EXPECT_TRUE(CompletionJournal::path(v.root.path() + "/missing").isEmpty());
    ASSERT_TRUE(CompletionJournal::write(v.vault(), v.entry()));
    const QString note = CompletionJournal::path(v.vault());
    EXPECT_EQ(note, v.vault() + "/.corvantis/journal.json");
    EXPECT_EQ(CompletionJournal::path(v.root.path() + "/./scheduler/"), note);
    // The struct keyword is needed, because stat is also the name of the function called below and
    // would hide the type.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(note).constData(), &st), 0);
    // The mask strips the file type bits from st_mode and leaves the permissions: read and write
    // for the owner, nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(note).absolutePath()).constData(), &st), 0);
    // A folder needs the execute bit to be entered, so the private mode is 0700 here and not 0600.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // QDir::AllEntries does not include hidden names unless QDir::Hidden is added, so the dot
    // folder is absent from this list although it exists.
    EXPECT_TRUE(QDir(v.vault()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty())
        << "nothing the person or a document reader sees";
    EXPECT_FALSE(QDir(v.root.path() + "/state").exists()) << "nothing in the state folder";
    {
        // The braces bound the lifetime of this override. Inside them the note must be found
        // although the state folder has another name, which shows that the lookup does not depend
        // on that variable.
        const test::ScopedEnv other("XDG_STATE_HOME", QFile::encodeName(v.root.path() + "/other-state"));
        EXPECT_TRUE(CompletionJournal::pending(v.vault()));
        EXPECT_EQ(CompletionJournal::read(v.vault()), v.entry());
    }
    // The documents are named from the vault, so the vault reached by another path still
    // finds them.
    ASSERT_TRUE(QFile::link(v.vault(), v.root.path() + "/linked"));
    // The expected entry differs from the written one in its two paths. The note was written
    // through "scheduler" and is read through "linked", so the paths that come back must start
    // with "linked".
    CompletionJournal::Entry moved = v.entry();
    moved.document = v.root.path() + "/linked/todos.md";
    moved.donePath = v.root.path() + "/linked/done.md";
    EXPECT_EQ(CompletionJournal::read(v.root.path() + "/linked"), moved);
    CompletionJournal::clear(v.vault());
    EXPECT_FALSE(CompletionJournal::pending(v.vault()));
    // Clearing takes the folder away along with the note, not just the file in it.
    EXPECT_FALSE(QFileInfo::exists(v.vault() + "/.corvantis")) << "a vault at rest holds nothing of the writers'";
}

// A note a former version left in the per-user state folder is still settled, once.
TEST(CompletionJournal, ANoteAtTheFormerPlaceIsSettledOnce)
{
    JournalVault v;
    ASSERT_TRUE(QDir().mkpath(v.vault()));
    ASSERT_TRUE(test::writeFile(v.file("todos.md"), ticked));
    ASSERT_TRUE(test::writeFile(v.file("done.md"), "# Done\n"));
    const QString former = VaultLock::keyedStatePath(v.vault(), u"completions", u".json");
    // The test writes this file directly and not through CompletionJournal::write, so it has to
    // make the parent folder itself.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(former).absolutePath()));
    // The JSON is spelled out because write puts notes in the vault, not here. Its document paths
    // are absolute, and its block has one line, so the expected log below has no note line. The
    // text is cut into raw strings around the two paths, which lets the quotes stand without
    // escapes.
    ASSERT_TRUE(test::writeFile(former,
                                R"({"document":")" + v.file("todos.md").toUtf8() + R"(","line":"- [x] ship it | effort: 1h",)"
                                R"("linesBefore":0,"done":")" + v.file("done.md").toUtf8()
                                + R"(","day":"2026-03-10","title":"ship it","block":["- [x] ship it | effort: 1h | at: 09:30"]})"));
    // Nothing was written inside the vault, so this answer can come only from the file at the
    // former place.
    EXPECT_TRUE(CompletionJournal::pending(v.vault()));
    EXPECT_EQ(CompletionJournal::settle(v.vault()), CompletionJournal::Outcome::finished);
    EXPECT_EQ(test::readFile(v.file("done.md")), "# Done\n\n## 2026-03-10\n- [x] ship it | effort: 1h | at: 09:30\n");
    // Settling has to delete the old file as well; while it stayed, pending would go on reporting
    // work.
    EXPECT_FALSE(QFileInfo::exists(former));
    EXPECT_FALSE(CompletionJournal::pending(v.vault()));
}

// A change of several documents left half made: the rest is written when every document stands
// where the change put it or where it found it; nothing is touched when nothing landed, or when
// a document has been changed by another hand since.
TEST(CompletionJournal, AChangeLeftHalfMadeIsFinishedOnlyWhenThatIsUnambiguous)
{
    const QByteArray todosBefore = "# Todos\n- [x] ship it\n";
    const QByteArray todosAfter = "# Todos\n- [ ] ship it\n";
    const QByteArray doneBefore = "# Done\n\n## 2026-03-10\n- [x] ship it | at: 09:30\n";
    // The log after the first of its two edits. Settle must recognise this state too, or a stop
    // between two writes of one document would look like a change by another hand.
    const QByteArray doneBetween = "# Done\n\n## 2026-03-10\n> one\n";
    const QByteArray doneAfter = "# Done\n\n## 2026-03-10\n> one\n> two\n";
    struct Case {
        const char* name;
        std::optional<QByteArray> todos; // nothing: missing
        QByteArray done;
        CompletionJournal::Outcome outcome;
        std::optional<QByteArray> todosLeft;
        QByteArray doneLeft;
    };
    // Matches neither the text before the change nor the text after it, because of the added line.
    const QByteArray edited = "# Todos\n- [x] ship it\n- [ ] typed since\n";
    // A finish needs some of the change on disk, some of it missing, and both documents in a state
    // the plan knows. The first and fourth cases fail on one of the first two conditions, and the
    // last three hold a document the plan does not know. In those three the half-made change stays
    // as it is, so that nobody's edit is overwritten.
    const Case cases[] = {
        {"killed before the first write", todosBefore, doneBefore, CompletionJournal::Outcome::dropped, todosBefore,
         doneBefore},
        {"killed between the documents", todosAfter, doneBefore, CompletionJournal::Outcome::finished, todosAfter,
         doneAfter},
        {"killed between two writes of one document", todosAfter, doneBetween, CompletionJournal::Outcome::finished,
         todosAfter, doneAfter},
        {"killed after the last write", todosAfter, doneAfter, CompletionJournal::Outcome::dropped, todosAfter,
         doneAfter},
        {"a document changed by hand since", edited, doneBefore, CompletionJournal::Outcome::dropped, edited,
         doneBefore},
        {"the log changed by hand since", todosAfter, "# Done\n", CompletionJournal::Outcome::dropped, todosAfter,
         "# Done\n"},
        {"a document removed since", std::nullopt, doneBetween, CompletionJournal::Outcome::dropped, std::nullopt,
         doneBetween},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JournalVault v;
        ASSERT_TRUE(QDir().mkpath(v.vault()));
        // The documents must hold their old text while the change is planned, since planned takes
        // its starting text from the file. The state of the case is written over them later.
        ASSERT_TRUE(test::writeFile(v.file("todos.md"), todosBefore));
        ASSERT_TRUE(test::writeFile(v.file("done.md"), doneBefore));
        const auto todos = CompletionJournal::planned(v.file("todos.md"), {[&](QStringList& lines) { lines[1] = "- [ ] ship it"; }});
        // Edits run in order on the result of the one before. Index 3 is the entry line, so the
        // first edit gives doneBetween; the second inserts at 4, ahead of the empty last element
        // that stands for the final line break, and gives doneAfter.
        const auto done = CompletionJournal::planned(
            v.file("done.md"), {[](QStringList& lines) { lines[3] = "> one"; },
                                [](QStringList& lines) { lines.insert(4, "> two"); }});
        ASSERT_TRUE(todos && done);
        // Checks the plan against the constants first, since the table below is meaningful only if
        // the planned texts are the ones it uses.
        EXPECT_EQ(todos->after, QString::fromUtf8(todosAfter));
        EXPECT_EQ(done->after, QString::fromUtf8(doneAfter));
        ASSERT_TRUE(CompletionJournal::write(v.vault(), {*todos, *done}));
        // A change note and a completion note are kept apart: readChange returns both documents in
        // order, and read finds no completion in the same note.
        EXPECT_EQ(CompletionJournal::readChange(v.vault()), (QList<CompletionJournal::Document>{*todos, *done}));
        EXPECT_EQ(CompletionJournal::read(v.vault()), std::nullopt) << "not a completion";

        if (c.todos) {
            ASSERT_TRUE(test::writeFile(v.file("todos.md"), *c.todos));
        } else {
            ASSERT_TRUE(QFile::remove(v.file("todos.md")));
        }
        ASSERT_TRUE(test::writeFile(v.file("done.md"), c.done));
        EXPECT_EQ(CompletionJournal::settle(v.vault()), c.outcome);
        EXPECT_EQ(QFileInfo::exists(v.file("todos.md")), c.todosLeft.has_value());
        if (c.todosLeft) {
            EXPECT_EQ(test::readFile(v.file("todos.md")), *c.todosLeft);
        }
        EXPECT_EQ(test::readFile(v.file("done.md")), c.doneLeft);
        // Holds for the whole table: a change judged ambiguous is given up and not kept for
        // another try.
        EXPECT_FALSE(CompletionJournal::pending(v.vault()));
    }
}

// A document the change makes (absent before) is made by the roll forward too.
TEST(CompletionJournal, AChangeMakesADocumentThatWasMissing)
{
    JournalVault v;
    ASSERT_TRUE(QDir().mkpath(v.vault()));
    ASSERT_TRUE(test::writeFile(v.file("todos.md"), "# Todos\n- [ ] a\n"));
    const auto todos = CompletionJournal::planned(v.file("todos.md"), {[](QStringList& lines) { lines.removeAt(1); }});
    // For a missing file the edits start from an empty list, so the result is "> closed" with no
    // line break before or after it.
    const auto done = CompletionJournal::planned(v.file("done.md"), {[](QStringList& lines) { lines << "> closed"; }});
    ASSERT_TRUE(todos && done);
    // An absent starting text records that there was no file, which lets settle accept a missing
    // done.md as not yet written.
    EXPECT_EQ(done->before, std::nullopt);
    ASSERT_TRUE(CompletionJournal::write(v.vault(), {*todos, *done}));
    ASSERT_TRUE(test::writeFile(v.file("todos.md"), "# Todos\n"));
    EXPECT_EQ(CompletionJournal::settle(v.vault()), CompletionJournal::Outcome::finished);
    EXPECT_EQ(test::readFile(v.file("done.md")), "> closed");
}

} // namespace
