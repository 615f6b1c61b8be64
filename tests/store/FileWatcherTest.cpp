/*
 * Exercises FileWatcher on real files in a temporary folder, with waits long enough for its
 * delayed reports. Each test passes a callback from Reports, changes files and then counts the
 * collected flags, where true marks the program's own write. Positive checks poll with waitFor,
 * while checks that nothing comes have to spin for a fixed time.
 */
#include "StoreFixture.h"

#include "store/FileWatcher.h"

#include <QFile>

using namespace corvantis;
using namespace corvantis::test;

namespace {

struct Reports {
    QList<bool> flags;
    FileWatcher::Callback callback()
    {
        // The callback keeps a pointer to this object, so Reports is declared before the watcher
        // and outlives it.
        return [this](bool self) { flags.append(self); };
    }
};

class FileWatcherTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_dir.path() + "/" + name; }
    QTemporaryDir m_dir;
};

// Writes a new file beside the target and renames it over, as editors and the MCP server do.
void atomicSave(const QString& target, const QByteArray& bytes)
{
    // The plain rename call replaces an existing target in one step, whereas QFile::rename refuses
    // when the name is taken. The target name then belongs to a new file, so a watch tied to the
    // old one would go quiet.
    writeFile(target + ".tmp", bytes);
    ::rename(QFile::encodeName(target + ".tmp").constData(), QFile::encodeName(target).constData());
}

TEST_F(FileWatcherTest, ABurstIsOneReportAndTheWatchSurvivesAtomicReplaces)
{
    writeFile(path("todos.md"), "a\n");
    Reports reports;
    FileWatcher watcher({path("todos.md")}, reports.callback());
    atomicSave(path("todos.md"), "b\n");
    atomicSave(path("todos.md"), "c\n");
    ASSERT_TRUE(waitFor([&] { return !reports.flags.isEmpty(); }));
    // Leaves time for a second report to turn up, which would show the two saves were not joined.
    spin(400);
    EXPECT_EQ(reports.flags, QList<bool>{false});
    // The new file is watched too.
    atomicSave(path("todos.md"), "d\n");
    ASSERT_TRUE(waitFor([&] { return reports.flags.size() == 2; }));
}

TEST_F(FileWatcherTest, OtherNamesInTheFolderAreIgnored)
{
    writeFile(path("todos.md"), "a\n");
    Reports reports;
    FileWatcher watcher({path("todos.md")}, reports.callback());
    writeFile(path("notes.txt"), "x");
    atomicSave(path("other.md"), "y");
    spin(700);
    EXPECT_TRUE(reports.flags.isEmpty());
}

TEST_F(FileWatcherTest, TheOwnWriteFlagIsTakenAtTheLastEventOfTheBurst)
{
    writeFile(path("todos.md"), "a\n");
    Reports reports;
    FileWatcher watcher({path("todos.md")}, reports.callback());
    // Marked before the save, so the flag is already set when the event arrives.
    watcher.markSelfWrite();
    atomicSave(path("todos.md"), "own\n");
    ASSERT_TRUE(waitFor([&] { return reports.flags.size() == 1; }));
    EXPECT_TRUE(reports.flags.last());
    // A second later the same kind of event is somebody else's.
    spin(1050);
    atomicSave(path("todos.md"), "theirs\n");
    ASSERT_TRUE(waitFor([&] { return reports.flags.size() == 2; }));
    EXPECT_FALSE(reports.flags.last());
}

TEST_F(FileWatcherTest, MissingFilesAndMissingFoldersAreReportedOnceCreated)
{
    Reports reports;
    const QString later = m_dir.path() + "/later/done.md";
    FileWatcher watcher({path("todos.md"), later}, reports.callback(), nullptr, 250, 200);
    // Paths that are missing from the start are no change and must not be reported.
    spin(400);
    EXPECT_TRUE(reports.flags.isEmpty());
    writeFile(path("todos.md"), "x\n");
    ASSERT_TRUE(waitFor([&] { return reports.flags.size() == 1; }));
    // A folder that did not exist is caught by the stat check, then watched.
    writeFile(later, "y\n");
    ASSERT_TRUE(waitFor([&] { return reports.flags.size() == 2; }));
    // Gives the watcher time to start watching the new folder before the next save.
    spin(500);
    atomicSave(later, "z\n");
    ASSERT_TRUE(waitFor([&] { return reports.flags.size() == 3; }));
    // A removal counts as a change too.
    QFile::remove(later);
    ASSERT_TRUE(waitFor([&] { return reports.flags.size() == 4; }));
}

TEST_F(FileWatcherTest, AWatchedFolderReportsEntriesComingAndGoing)
{
    Reports reports;
    // The path is the folder itself, so any name inside it matters, unlike a watched file, whose
    // neighbours are ignored.
    FileWatcher watcher({m_dir.path()}, reports.callback());
    writeFile(path("call-1.json"), "{}");
    ASSERT_TRUE(waitFor([&] { return reports.flags.size() == 1; }));
    QFile::rename(path("call-1.json"), path("call-2.json"));
    ASSERT_TRUE(waitFor([&] { return reports.flags.size() == 2; }));
    QFile::remove(path("call-2.json"));
    ASSERT_TRUE(waitFor([&] { return reports.flags.size() == 3; }));
}

TEST_F(FileWatcherTest, ADroppedWatcherReportsNothingMore)
{
    writeFile(path("todos.md"), "a\n");
    Reports reports;
    auto watcher = std::make_unique<FileWatcher>(QStringList{path("todos.md")}, reports.callback());
    atomicSave(path("todos.md"), "b\n");
    // Long enough for the event to arrive but too short for its report, so the watcher is dropped
    // with one still due.
    spin(50);
    watcher.reset();
    spin(500);
    EXPECT_TRUE(reports.flags.isEmpty());
}

} // namespace
