/*
 * Checks that a document write replaces a file whole or leaves the old one as it was, and that a
 * failure comes back in the returned Result. Each test works in a QTemporaryDir of its own. Writes
 * go through hidden temporary files beside the document, so the later tests kill a writer, hold a
 * lock and run threads to see which leftovers are swept and which stay. The last test follows the
 * folder sync, done at once for a lone write and put off for a batch. The file-size limit and the
 * sync observer are process-wide, so the tests that set them put them back.
 */
#include "util/VaultWrite.h"

#include "util/DocSyncHash.h"

#include "support/TestEnvironment.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace corvantis;

TEST(VaultWrite, WritesLinesJoinedByLineFeeds)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("todos.md");
    // Lines are joined, not terminated: a final empty string is what gives the file its last line
    // feed. {"a", "b", ""} becomes "a\nb\n", while {"a", "b"} becomes "a\nb".
    EXPECT_EQ(VaultWrite::lines({"a", "b", ""}, path), VaultWrite::Result::wrote());
    EXPECT_EQ(test::readFile(path), QByteArray("a\nb\n"));
    EXPECT_EQ(VaultWrite::lines({"a", "b"}, path), VaultWrite::Result::wrote());
    EXPECT_EQ(test::readFile(path), QByteArray("a\nb"));
    // An empty list is a valid document: the file is still created and the write counts as done.
    EXPECT_EQ(VaultWrite::lines({}, dir.filePath("new.md")), VaultWrite::Result::wrote());
    EXPECT_TRUE(QFileInfo(dir.filePath("new.md")).isFile());
    EXPECT_EQ(VaultWrite::lines({QString::fromUtf8("caf\u00e9 \u2014")}, path), VaultWrite::Result::wrote());
    EXPECT_EQ(test::readFile(path), QByteArray("caf\xc3\xa9 \xe2\x80\x94"));
    EXPECT_FALSE(VaultWrite::Result::wrote().message().has_value());
}

// Texts are encoded a stretch of 16,384 characters at a time, both when written and when
// digested; whatever falls on a stretch's edge, the bytes are those of the whole text at once.
TEST(VaultWrite, TextsEncodedAStretchAtATimeAreTheWholeTextsBytes)
{
    // One character for the reader, but two UTF-16 units and four UTF-8 bytes. Encoding the halves
    // separately would not give those four bytes.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // a surrogate pair
    // Each x is one unit, so filler(n) puts whatever follows it at index n.
    const auto filler = [](qsizetype n) { return QString(n, u'x'); };
    struct Case {
        const char* what;
        QString text;
    };
    // The lengths place a character against the edges at multiples of 16,384. After 16,383 fillers
    // the pair takes indexes 16383 and 16384 and is cut by the first edge; after 16,382 it ends
    // just before it. With 49,150 fillers and a line feed, the first emoji takes 49151 and 49152,
    // across the third edge.
    const Case cases[] = {
        {"empty", QString()},
        {"CR LF without a final break", QStringLiteral("- [ ] a\r\n- [ ] b")},
        {"a byte order mark", QString::fromUtf8("\xEF\xBB\xBF# Todos\n- [ ] a\n")},
        {"a pair across the first edge", filler(16383) + emoji + QStringLiteral("\n")},
        {"a pair just before the edge", filler(16382) + emoji + QStringLiteral("tail")},
        {"a pair across a later edge", filler(3 * 16384 - 2) + QStringLiteral("\n") + emoji + emoji},
        {"a lone high half on the edge", filler(16383) + QChar(0xD83D) + QStringLiteral("x")},
        {"a lone half at the end", filler(10) + QChar(0xD83D)},
        {"a long line of pairs", QString(emoji).repeated(20000)},
        {"exactly two stretches", filler(2 * 16384)},
        {"a stretch and one more", filler(16384) + QStringLiteral("y")},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("todos.md");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Encoding the whole string in one call is the reference, also for a lone half, where the
        // stretches must give the same substitute bytes.
        const QByteArray whole = c.text.toUtf8();
        ASSERT_TRUE(VaultWrite::text(c.text, path).ok());
        EXPECT_EQ(test::readFile(path), whole);
        // Only the line feed is split off, so the CR LF case keeps its carriage return in the
        // first line and is written with "\r\r\n". The longer separator also moves later
        // characters against the edges.
        const QStringList lines = c.text.split(u'\n');
        ASSERT_TRUE(VaultWrite::lines(lines, path, u"\r\n").ok());
        EXPECT_EQ(test::readFile(path), lines.join(u"\r\n").toUtf8());
        // The digest is taken over the UTF-8 bytes and given as lowercase hex, so it can be
        // compared with a hash of the file's contents.
        EXPECT_EQ(DocSync::hash(c.text),
                  QString::fromLatin1(QCryptographicHash::hash(whole, QCryptographicHash::Sha256).toHex()));
    }
}

TEST(VaultWrite, MissingFolderFailsWithoutCreatingAnything)
{
    QTemporaryDir dir;
    // The parent folder is a precondition: a write doesn't create it, which the check on "nope"
    // below confirms.
    const auto result = VaultWrite::lines({"x"}, dir.filePath("nope/todos.md"));
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.message()->startsWith(QString::fromUtf8("Couldn't write to the vault \u2014 nothing was saved. ")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("nope")));
    // Failures compare by their message, so two of them are equal only if they say the same.
    EXPECT_EQ(VaultWrite::Result::failed("a"), VaultWrite::Result::failed("a"));
    EXPECT_FALSE(VaultWrite::Result::failed("a") == VaultWrite::Result::failed("b"));
}

TEST(VaultWrite, ReplacesTheTargetOfALinkAndKeepsPermissions)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("synced");
    const QString target = dir.filePath("synced/todos.md");
    ASSERT_TRUE(test::writeFile(target, "old"));
    ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner));
    const QString link = dir.filePath("todos.md");
    // The link holds a relative path, which is resolved against the link's own folder and not the
    // process's working directory.
    ASSERT_TRUE(QFile::link("synced/todos.md", link));

    ASSERT_TRUE(VaultWrite::lines({"new"}, link).ok());
    // Replacing a file by renaming over the given path would turn the link into a plain file. The
    // write has to resolve the link first and replace what it leads to.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(test::readFile(target), QByteArray("new"));
    // Qt reports the rights of the current user beside those of the owner. The test process owns
    // the file, so mode 0600 reads back as four flags.
    EXPECT_EQ(QFile::permissions(target), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
}

TEST(VaultWrite, FailedWriteLeavesOldFileWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("done.md");
    ASSERT_TRUE(test::writeFile(path, "keep me\n"));
    // A file-size limit makes the write fail halfway through, as a full disk would.
    rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process. While it is ignored, a write past the limit returns an
    // error that the code under test can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = old;
    // Only the soft limit is lowered; the hard one stays, so the old value can be set again
    // afterwards.
    tiny.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
    const auto result = VaultWrite::lines({QString(4096, QChar('x'))}, path);
    ::setrlimit(RLIMIT_FSIZE, &old);
    // Limit and handler are restored before the first ASSERT, which returns from the test on
    // failure and would leave both in force for the tests that follow.
    std::signal(SIGXFSZ, oldHandler);

    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.message()->contains("nothing was saved"));
    EXPECT_EQ(test::readFile(path), QByteArray("keep me\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList {"done.md"});
}

TEST(VaultWrite, RefusesSomethingThatIsNotARegularFile)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("todos.md");
    // Opening a FIFO for writing normally blocks until a reader comes. The write must see what
    // kind of file it has and fail, or this test would hang.
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    EXPECT_FALSE(VaultWrite::lines({"x"}, fifo).ok());
    EXPECT_FALSE(VaultWrite::lines({"x"}, dir.path()).ok());
}

namespace {

// Lists visible names as well as hidden ones, folders and dangling links included, in sorted order
// so that the result can be compared with a sorted list of expected names.
QStringList hiddenEntries(const QString& dir)
{
    QStringList out = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
    out.sort();
    return out;
}

// Writes a document in a child process that the file-size limit kills in the middle of its
// write, as a crash or a kill would; answers whether it died that way.
bool killedMidWrite(const QString& path)
{
    // The limits are set in the child alone, so the test process keeps its own and survives the
    // signal.
    const pid_t child = ::fork();
    if (child == 0) {
        // SIGXFSZ would normally dump core; a limit of zero keeps a core file from appearing.
        rlimit none {0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
        rlimit tiny {16, 16};
        ::setrlimit(RLIMIT_FSIZE, &tiny);
        // The default action must be in force, since an ignored signal is inherited over fork and
        // the write would then fail instead of killing the child. A child that outlives the write
        // leaves by _exit(0), which makes the answer false.
        std::signal(SIGXFSZ, SIG_DFL);
        VaultWrite::lines({QString(4096, QChar('x'))}, path);
        ::_exit(0);
    }
    int status = 0;
    // The test for child > 0 has to come first: after a failed fork the value is -1, and
    // waitpid(-1) would wait for just any child.
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ;
}

} // namespace

// Our own hidden temporary files, left by a writer that died, go with the next write; a file
// a live writer still holds, and anything merely named alike, stays.
TEST(VaultWrite, StaleTemporariesOfOurWritesGoWithTheNextWrite)
{
    QTemporaryDir dir;
    ASSERT_TRUE(test::writeFile(dir.filePath("done.md"), "kept\n"));
    ASSERT_TRUE(killedMidWrite(dir.filePath("done.md")));
    // Two entries: done.md and the temporary file that the killed child had no chance to remove.
    ASSERT_EQ(hiddenEntries(dir.path()).size(), 2) << hiddenEntries(dir.path()).join(' ').toStdString();
    EXPECT_EQ(test::readFile(dir.filePath("done.md")), "kept\n");

    // A temporary's name is a dot, a document's name, a dot, one to eight hex digits and ".tmp".
    // Each name in the second list breaks one part: no digits, XYZ, nine digits, no leading dot,
    // an unknown document, or something after ".tmp".
    const QStringList stale{".todos.md.1a2b3c4d.tmp", ".memory.md.0.tmp", ".ideas.md.ffffffff.tmp"};
    const QStringList alike{".todos.md.tmp",     ".todos.md.XYZ.tmp", ".todos.md.123456789.tmp", "todos.md.1a.tmp",
                            ".notes.md.1a.tmp",  ".todos.md.1a.tmp~", ".todos.md.1a.tmp.md"};
    for (const QString& name : stale + alike)
        ASSERT_TRUE(test::writeFile(dir.filePath(name), "x"));
    // The name fits here and for the link below, but neither is a regular file, so both have to
    // stay.
    ASSERT_TRUE(QDir(dir.path()).mkdir(".learned.md.2b.tmp"));
    ASSERT_TRUE(QFile::link(dir.filePath("done.md"), dir.filePath(".briefing.md.3c.tmp")));
    ASSERT_TRUE(test::writeFile(dir.filePath(".todos.md.abc.tmp"), "being written"));
    // The lock is what marks a writer as live. flock works on a read-only descriptor and conflicts
    // between separate opens even within one process, so the test can play the other writer
    // itself.
    const int live = ::open(QFile::encodeName(dir.filePath(".todos.md.abc.tmp")).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(live, 0);
    ASSERT_EQ(::flock(live, LOCK_EX), 0);

    ASSERT_TRUE(VaultWrite::lines({"new"}, dir.filePath("todos.md")).ok());
    QStringList expected = alike + QStringList{".learned.md.2b.tmp", ".briefing.md.3c.tmp", ".todos.md.abc.tmp",
                                               "done.md", "todos.md"};
    expected.sort();
    EXPECT_EQ(hiddenEntries(dir.path()), expected);

    ::close(live);
    // Closing the only descriptor releases the lock, so the same file that was spared above is now
    // removed and counted.
    EXPECT_EQ(VaultWrite::removeStaleTemporaries(dir.path()), 1) << "a writer gone, its file is stale";
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(".todos.md.abc.tmp")));
    EXPECT_EQ(test::readFile(dir.filePath("done.md")), "kept\n");
}

// Writers of several documents in one folder, each clearing stale files as it goes, never
// take one another's file in the middle of a write.
TEST(VaultWrite, ConcurrentWritersNeverLoseTheirTemporaryFile)
{
    QTemporaryDir dir;
    const QStringList documents{"todos.md", "done.md", "memory.md", "ideas.md"};
    std::atomic<int> failures {0};
    std::vector<std::thread> writers;
    // The name is captured by value because the loop variable changes with each turn. The rest is
    // captured by reference and outlives the threads, which are joined below.
    for (const QString& name : documents)
        writers.emplace_back([&, name] {
            for (int i = 0; i < 150; ++i)
                if (!VaultWrite::lines({name, QString::number(i)}, dir.filePath(name)).ok())
                    ++failures;
        });
    // A fifth thread does nothing but sweep, which raises the odds of meeting a temporary between
    // its creation and its rename.
    writers.emplace_back([&] {
        for (int i = 0; i < 600; ++i)
            VaultWrite::removeStaleTemporaries(dir.path());
    });
    for (std::thread& t : writers)
        t.join();
    EXPECT_EQ(failures, 0);
    // The last round has i = 149, so a whole final write reads as the name, a line feed and "149".
    for (const QString& name : documents)
        EXPECT_EQ(test::readFile(dir.filePath(name)), (name + "\n149").toUtf8());
    EXPECT_EQ(hiddenEntries(dir.path()).size(), documents.size());
}

// A write syncs its folder before it returns; writes handed one batch leave their folder to
// the batch's sync, once for all of them, and the stale temporaries go with that sync.
TEST(VaultWrite, AWriteSyncsItsFolderAtOnceAndABatchOnceForAllItsWrites)
{
    QTemporaryDir dir;
    QList<QPair<QString, QByteArray>> synced; // the folder and todos.md as it stood at the sync
    VaultWrite::setFolderSyncObserver([&](const QString& folder) {
        synced.append({folder, test::readFile(dir.filePath("todos.md"))});
    });
    const QString folder = QFileInfo(dir.path()).absoluteFilePath();

    ASSERT_TRUE(VaultWrite::text(u"alone\n", dir.filePath("todos.md")).ok());
    ASSERT_EQ(synced.size(), 1);
    EXPECT_EQ(synced[0], qMakePair(folder, QByteArray("alone\n")));

    synced.clear();
    ASSERT_TRUE(test::writeFile(dir.filePath(".ideas.md.0.tmp"), "left by a killed writer"));
    {
        // The inner block sets the batch's lifetime, so that its destructor runs before the checks
        // on the third sync.
        VaultWrite::FolderSyncs batch;
        ASSERT_TRUE(VaultWrite::text(u"first\n", dir.filePath("todos.md"), &batch).ok());
        ASSERT_TRUE(VaultWrite::lines({"entry"}, dir.filePath("done.md"), u"\n", &batch).ok());
        EXPECT_TRUE(synced.isEmpty());
        EXPECT_TRUE(batch.pending());
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(".ideas.md.0.tmp"))) << "swept with the batch's sync";
        batch.sync();
        // Two writes into the same folder, one sync.
        ASSERT_EQ(synced.size(), 1);
        EXPECT_EQ(synced[0], qMakePair(folder, QByteArray("first\n")));
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(".ideas.md.0.tmp")));
        EXPECT_FALSE(batch.pending());

        // A sync started ahead is waited for by the next.
        ASSERT_TRUE(VaultWrite::text(u"ahead\n", dir.filePath("todos.md"), &batch).ok());
        batch.syncAhead();
        // Starting a sync ahead doesn't settle the batch; it stays pending until sync() has
        // returned. Both calls together add one sync, from 1 to 2.
        EXPECT_TRUE(batch.pending());
        batch.sync();
        ASSERT_EQ(synced.size(), 2);
        EXPECT_EQ(synced[1], qMakePair(folder, QByteArray("ahead\n")));
        EXPECT_FALSE(batch.pending());

        // A batch that ends with writes still unsynced syncs them then.
        ASSERT_TRUE(VaultWrite::text(u"second\n", dir.filePath("todos.md"), &batch).ok());
        EXPECT_EQ(synced.size(), 2);
    }
    ASSERT_EQ(synced.size(), 3);
    EXPECT_EQ(synced[2], qMakePair(folder, QByteArray("second\n")));
    EXPECT_EQ(test::readFile(dir.filePath("done.md")), "entry");
    // The observer refers to locals of this test, so it must be taken away before they go out of
    // scope.
    VaultWrite::setFolderSyncObserver({});
}
