#include "util/SharedFile.h"
#include "util/SupportPaths.h"

#include "support/AgentsPrinters.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <latch>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace corvantis;

namespace {

int mode(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

} // namespace

TEST(SharedFile, ReplaceIsPrivateAndFailsCleanly)
{
    QTemporaryDir tmp;
    const QString file = tmp.path() + "/new/deeper/data.json";
    EXPECT_TRUE(SharedFile::read(file).missing());
    ASSERT_TRUE(SharedFile::replace(file, "one"));
    ASSERT_TRUE(SharedFile::replace(file, "two"));
    const auto r = SharedFile::read(file);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.bytes, "two");
    EXPECT_EQ(mode(file), 0600);
    EXPECT_EQ(mode(tmp.path() + "/new"), 0700);
    EXPECT_EQ(QDir(tmp.path() + "/new/deeper").entryList(QDir::Files | QDir::Hidden), QStringList{"data.json"});

    // A folder where the file should be: the write fails, says why, and leaves no debris.
    ASSERT_TRUE(QDir().mkpath(tmp.path() + "/taken/data.json"));
    QString error;
    EXPECT_FALSE(SharedFile::replace(tmp.path() + "/taken/data.json", "x", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(QDir(tmp.path() + "/taken").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"data.json"});
    EXPECT_EQ(SharedFile::read(tmp.path() + "/taken/data.json").status, SharedFile::ReadResult::Status::unreadable);

    ASSERT_TRUE(test::writeFile(tmp.path() + "/plain", "file"));
    EXPECT_FALSE(SharedFile::ensureFolder(tmp.path() + "/plain/sub", &error));
    EXPECT_FALSE(SharedFile::replace(tmp.path() + "/plain/sub/x", "x"));
}

TEST(SharedFile, FoldersMadeAtOnceByManyAreMadeForAll)
{
    // The first answers of a call, and the first clock marks of a session, come from many
    // processes at once: whoever loses the race to make the folder must still see success.
    QTemporaryDir tmp;
    constexpr int racers = 12;
    constexpr int rounds = 40;
    std::atomic<int> failures = 0;
    for (int round = 0; round < rounds; ++round) {
        const QString folder = tmp.path() + QStringLiteral("/r%1/a/b").arg(round);
        std::latch ready(racers);
        std::vector<std::thread> threads;
        for (int i = 0; i < racers; ++i) {
            threads.emplace_back([&] {
                ready.arrive_and_wait();
                if (!SharedFile::ensureFolder(folder))
                    ++failures;
            });
        }
        for (auto& t : threads)
            t.join();
        ASSERT_TRUE(QFileInfo(folder).isDir());
    }
    EXPECT_EQ(failures.load(), 0);

    // A file standing where a folder was just asked for is still refused.
    ASSERT_TRUE(test::writeFile(tmp.path() + "/r0/a/b/file", "x"));
    QString error;
    EXPECT_FALSE(SharedFile::ensureFolder(tmp.path() + "/r0/a/b/file", &error));
    EXPECT_FALSE(error.isEmpty());
}

// Another holder keeps the lock through the whole wait, from another descriptor of this
// process or from another process: the lock is refused, says the file is busy, and the caller
// is never let through unlocked. Once the holder lets go, it is taken.
TEST(SharedFile, LockRefusesWhenItsWaitRunsOut)
{
    struct Holder {
        const char* name;
        std::function<std::function<void()>(const QString& lockPath)> hold; // gives the release
    };
    const Holder holders[] = {
        {"another descriptor",
         [](const QString& lockPath) -> std::function<void()> {
             auto first = std::make_shared<std::optional<SharedFile::Lock>>(std::in_place, lockPath);
             EXPECT_TRUE((*first)->held());
             return [first] { first->reset(); };
         }},
        {"another process",
         [](const QString& lockPath) -> std::function<void()> {
             { const SharedFile::Lock make(lockPath, 0); } // the file as this program makes it
             // The shell becomes the sleep, so killing it lets the lock go.
             auto holder = std::make_shared<QProcess>();
             holder->start("sh", {"-c", "exec 9>>\"$1\" && flock 9 && echo held && exec sleep 60", "holder", lockPath});
             EXPECT_TRUE(holder->waitForReadyRead(10000)) << "the other process did not take the lock";
             return [holder] {
                 holder->kill();
                 holder->waitForFinished();
             };
         }},
    };
    for (const Holder& h : holders) {
        SCOPED_TRACE(h.name);
        QTemporaryDir tmp;
        const QString data = tmp.path() + "/data.json";
        const QString lockPath = SharedFile::Lock::sidecar(data);
        std::function<void()> release = h.hold(lockPath);
        QElapsedTimer timer;
        timer.start();
        {
            const SharedFile::Lock second(lockPath, 60);
            EXPECT_FALSE(second.held());
            EXPECT_TRUE(second.busy());
            EXPECT_EQ(second.error(), "another program is writing " + data);
            EXPECT_GE(timer.elapsed(), 50);
        }
        EXPECT_EQ(mode(lockPath), 0600);
        release();
        const SharedFile::Lock after(lockPath, 5000);
        EXPECT_TRUE(after.held());
        EXPECT_FALSE(after.busy());
        EXPECT_TRUE(after.error().isEmpty());
    }
}

// A lock file is kept beside its data: a missing folder is made for it (0700), a folder's
// ".lock" names the folder when busy, and where no folder can be made the lock is refused as
// unavailable, never as busy and never let through.
TEST(SharedFile, LockFolderAndNames)
{
    QTemporaryDir tmp;
    {
        const QString lockPath = tmp.path() + "/new/deeper/.lock";
        const SharedFile::Lock made(lockPath, 0);
        EXPECT_TRUE(made.held());
        EXPECT_EQ(mode(tmp.path() + "/new/deeper"), 0700);
        const SharedFile::Lock again(lockPath, 0);
        EXPECT_TRUE(again.busy());
        EXPECT_EQ(again.error(), "another program is writing " + tmp.path() + "/new/deeper");
    }
    ASSERT_TRUE(test::writeFile(tmp.path() + "/plain", "x"));
    const SharedFile::Lock blocked(tmp.path() + "/plain/.lock", 0);
    EXPECT_FALSE(blocked.held());
    EXPECT_FALSE(blocked.busy());
    EXPECT_FALSE(blocked.error().isEmpty());
}

TEST(SharedFile, LockIsReleasedWithItsOwner)
{
    QTemporaryDir tmp;
    const QString lockPath = tmp.path() + "/.lock";
    {
        SharedFile::Lock first(lockPath);
        ASSERT_TRUE(first.held());
    }
    SharedFile::Lock again(lockPath, 0);
    EXPECT_TRUE(again.held());
}

TEST(SupportPaths, RuntimeFolderIsPrivateToTheUser)
{
    QTemporaryDir tmp;
    test::ScopedEnv data("XDG_DATA_HOME", (tmp.path() + "/data").toLocal8Bit());
    test::ScopedEnv tmpdir("TMPDIR", tmp.path().toLocal8Bit());
    EXPECT_EQ(SupportPaths::supportFolder(), tmp.path() + "/data/Corvantis");
    {
        test::ScopedEnv runtime("XDG_RUNTIME_DIR", "/run/user/77");
        EXPECT_EQ(SupportPaths::runtimeFolder(), "/run/user/77");
    }
    test::ScopedEnv runtime("XDG_RUNTIME_DIR", "");
    const QString mine = tmp.path() + "/corvantis-" + QString::number(::getuid());

    ASSERT_TRUE(QDir().mkpath(mine));
    ASSERT_EQ(::chmod(QFile::encodeName(mine).constData(), 0777), 0);
    EXPECT_EQ(SupportPaths::runtimeFolder(), mine);
    EXPECT_EQ(mode(mine), 0700);

    // Planted by someone else: a link, or a folder of another owner, is never used.
    ASSERT_TRUE(QDir(mine).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(tmp.path() + "/elsewhere"));
    ASSERT_TRUE(QFile::link(tmp.path() + "/elsewhere", mine));
    EXPECT_EQ(SupportPaths::runtimeFolder(), tmp.path() + "/data/Corvantis/run");
    if (::getuid() == 0) {
        ASSERT_TRUE(QFile::remove(mine));
        ASSERT_TRUE(QDir().mkpath(mine));
        ASSERT_EQ(::chown(QFile::encodeName(mine).constData(), 12345, 12345), 0);
        EXPECT_EQ(SupportPaths::runtimeFolder(), tmp.path() + "/data/Corvantis/run");
    }
}

TEST(SharedFile, ReadsWholeFilesWhateverSizeTheyReport)
{
    QTemporaryDir tmp;
    // Larger than one read, not a multiple of a page; and empty.
    QByteArray big;
    for (int i = 0; big.size() < 300 * 1024 + 17; ++i)
        big += QByteArray::number(i) + ',';
    ASSERT_TRUE(test::writeFile(tmp.path() + "/big", big));
    EXPECT_EQ(SharedFile::read(tmp.path() + "/big").bytes, big);
    ASSERT_TRUE(test::writeFile(tmp.path() + "/empty", QByteArray()));
    const auto empty = SharedFile::read(tmp.path() + "/empty");
    EXPECT_TRUE(empty.ok());
    EXPECT_TRUE(empty.bytes.isEmpty());
    // A file that reports no size and still has content is read to its end.
    const auto status = SharedFile::read(QStringLiteral("/proc/self/status"));
    ASSERT_TRUE(status.ok());
    EXPECT_TRUE(status.bytes.contains("Pid:")) << status.bytes.constData();
}
