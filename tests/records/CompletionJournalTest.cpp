#include "records/CompletionJournal.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace corvantis;

namespace {

const QByteArray ticked = "# Todos\n- [x] ship it | effort: 1h\n- [ ] later\n";
const QByteArray open = "# Todos\n- [ ] ship it | effort: 1h\n- [ ] later\n";
const QByteArray logged = "# Done\n\n## 2026-03-10\n- [x] ship it | effort: 1h | at: 09:30\n  with the notes\n";

struct JournalVault {
    QTemporaryDir root;
    test::ScopedEnv state{"XDG_STATE_HOME", QFile::encodeName(root.path() + "/state")};
    QString vault() const { return root.path() + "/scheduler"; }
    QString file(const char* name) const { return vault() + '/' + name; }

    CompletionJournal::Entry entry() const
    {
        CompletionJournal::Entry e;
        e.document = file("todos.md");
        e.line = "- [x] ship it | effort: 1h";
        e.linesBefore = 0;
        e.donePath = file("done.md");
        e.day = "2026-03-10";
        e.title = "ship it";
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
    const QByteArray undecodable("# Done\n\xff\xfe\n", 10);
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
        EXPECT_EQ(CompletionJournal::read(v.vault()), v.entry());

        EXPECT_EQ(CompletionJournal::settle(v.vault()), c.outcome);
        EXPECT_EQ(test::readFile(v.file("todos.md")), c.todos);
        EXPECT_EQ(test::readFile(v.file("done.md")), c.doneAfter);
        EXPECT_EQ(CompletionJournal::pending(v.vault()), c.noteLeft);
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
    ASSERT_TRUE(test::writeFile(v.file("todos.md"), "- [x] ship it | effort: 1h\n- [ ] ship it | effort: 1h\n"));
    ASSERT_TRUE(test::writeFile(v.file("done.md"), "# Done\n"));
    CompletionJournal::Entry e = v.entry();
    e.linesBefore = 1;
    ASSERT_TRUE(CompletionJournal::write(v.vault(), e));
    EXPECT_EQ(CompletionJournal::settle(v.vault()), CompletionJournal::Outcome::dropped);
    EXPECT_EQ(test::readFile(v.file("done.md")), "# Done\n");
}

// The note names the person's tasks: it is kept private, outside the vault, and one vault's note
// is found whichever way its path is spelled.
TEST(CompletionJournal, TheNoteIsPrivateOutsideTheVaultAndOnePerVault)
{
    JournalVault v;
    ASSERT_TRUE(QDir().mkpath(v.vault()));
    EXPECT_TRUE(CompletionJournal::path(v.root.path() + "/missing").isEmpty());
    ASSERT_TRUE(CompletionJournal::write(v.vault(), v.entry()));
    const QString note = CompletionJournal::path(v.vault());
    EXPECT_TRUE(note.startsWith(v.root.path() + "/state/")) << note.toStdString();
    EXPECT_EQ(CompletionJournal::path(v.root.path() + "/./scheduler/"), note);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(note).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(note).absolutePath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(QDir(v.vault()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    CompletionJournal::clear(v.vault());
    EXPECT_FALSE(CompletionJournal::pending(v.vault()));
}

} // namespace
