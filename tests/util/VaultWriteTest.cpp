#include "util/VaultWrite.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace corvantis;

TEST(VaultWrite, WritesLinesJoinedByLineFeeds)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("todos.md");
    EXPECT_EQ(VaultWrite::lines({"a", "b", ""}, path), VaultWrite::Result::wrote());
    EXPECT_EQ(test::readFile(path), QByteArray("a\nb\n"));
    EXPECT_EQ(VaultWrite::lines({"a", "b"}, path), VaultWrite::Result::wrote());
    EXPECT_EQ(test::readFile(path), QByteArray("a\nb"));
    EXPECT_EQ(VaultWrite::lines({}, dir.filePath("new.md")), VaultWrite::Result::wrote());
    EXPECT_TRUE(QFileInfo(dir.filePath("new.md")).isFile());
    EXPECT_EQ(VaultWrite::lines({QString::fromUtf8("caf\u00e9 \u2014")}, path), VaultWrite::Result::wrote());
    EXPECT_EQ(test::readFile(path), QByteArray("caf\xc3\xa9 \xe2\x80\x94"));
    EXPECT_FALSE(VaultWrite::Result::wrote().message().has_value());
}

TEST(VaultWrite, MissingFolderFailsWithoutCreatingAnything)
{
    QTemporaryDir dir;
    const auto result = VaultWrite::lines({"x"}, dir.filePath("nope/todos.md"));
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.message()->startsWith(QString::fromUtf8("Couldn't write to the vault \u2014 nothing was saved. ")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("nope")));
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
    ASSERT_TRUE(QFile::link("synced/todos.md", link));

    ASSERT_TRUE(VaultWrite::lines({"new"}, link).ok());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(test::readFile(target), QByteArray("new"));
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
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = old;
    tiny.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
    const auto result = VaultWrite::lines({QString(4096, QChar('x'))}, path);
    ::setrlimit(RLIMIT_FSIZE, &old);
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
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    EXPECT_FALSE(VaultWrite::lines({"x"}, fifo).ok());
    EXPECT_FALSE(VaultWrite::lines({"x"}, dir.path()).ok());
}
