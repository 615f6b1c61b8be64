/*
 * Checks where the folder that belongs to a vault lies, how its name is derived, what is put in it
 * and when it may be deleted. The tests run StoreLocation against real files in temporary
 * directories and steer the root either with ScopedEnv variables or with an explicit override. The
 * root is chosen first, the digest of the vault's canonical path names the folder below it, and a
 * marker file in that folder records which vault it serves. The clean-up test relies on that
 * marker and on backdated files, so nothing has to wait for days to pass.
 */
#include "Printers.h"

#include "ledger/StoreLocation.h"
#include "support/TestEnvironment.h"
#include "util/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

using namespace corvantis;
using namespace corvantis::test;

namespace {

// Uses lstat, so a symbolic link reports its own mode and not that of its target. The struct
// starts zeroed, and the mask keeps just the nine permission bits.
mode_t modeOf(const QString& path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
}

// Moves both the access and the modification time back by whole days of 86400 seconds. The file
// must exist already, since utime creates nothing.
void age(const QString& path, qint64 days)
{
    const time_t t = time(nullptr) - time_t(days * 86400);
    struct utimbuf u {t, t};
    ::utime(QFile::encodeName(path).constData(), &u);
}

} // namespace

TEST(StoreLocation, RootFollowsOverrideAndMode)
{
    // An override is returned as it stands: the tilde is not expanded, and the mode makes no
    // difference once a root is given.
    EXPECT_EQ(StoreLocation::rootDirectory(StoreMode::local, QStringLiteral("~/x")),
              QStringLiteral("~/x"));
    EXPECT_EQ(StoreLocation::rootDirectory(StoreMode::scratch, QStringLiteral("/r")),
              StoreLocation::rootDirectory(StoreMode::local, QStringLiteral("/r")));
    {
        // An empty variable counts as no override, so the default root is used.
        ScopedEnv empty("CORVANTIS_LEDGER", "");
        EXPECT_TRUE(StoreLocation::rootDirectory(StoreMode::local).endsWith("/Corvantis/vaults"));
    }
    QTemporaryDir runtime;
    ::chmod(QFile::encodeName(runtime.path()).constData(), 0700);
    {
        // A private runtime directory belongs to one user, so the scratch folder in it needs no
        // user id in its name.
        ScopedEnv xdg("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        EXPECT_EQ(StoreLocation::rootDirectory(StoreMode::scratch, std::nullopt),
                  runtime.path() + "/corvantis-index");
    }
    {
        ScopedEnv xdg("XDG_RUNTIME_DIR", "");
        const QString root = StoreLocation::rootDirectory(StoreMode::scratch, std::nullopt);
        EXPECT_NE(root, QDir::tempPath() + "/corvantis-index");
        // Without a runtime directory the name ends in the user's id, which keeps two users on one
        // computer from claiming the same folder.
        EXPECT_TRUE(root.endsWith(QStringLiteral("-") + QString::number(::getuid())));
    }
}

TEST(StoreLocation, OneFolderPerVaultWhateverTheSpelling)
{
    QTemporaryDir tmp;
    const QString vault = tmp.path() + "/vault";
    QDir().mkpath(vault);
    // The alias must lead to the same digest as the real path; otherwise one vault would get two
    // folders, depending on how it was opened.
    ASSERT_TRUE(QFile::link(vault, tmp.path() + "/alias"));
    EXPECT_EQ(StoreLocation::digest(vault), StoreLocation::digest(vault + "/"));
    EXPECT_EQ(StoreLocation::digest(vault), StoreLocation::digest(tmp.path() + "/alias"));
    EXPECT_EQ(StoreLocation::digest(vault).size(), 16);
    EXPECT_EQ(StoreLocation::canonicalRoot(tmp.path() + "/alias/"), QFileInfo(vault).canonicalFilePath());
    // A path that doesn't exist can't be resolved through the file system, so it is kept and just
    // loses its trailing slash.
    EXPECT_EQ(StoreLocation::canonicalRoot(tmp.path() + "/missing/"), tmp.path() + "/missing");
}

TEST(StoreLocation, PreparesAPrivateFolderWithItsMarker)
{
    QTemporaryDir tmp;
    const QString vault = tmp.path() + "/vault";
    QDir().mkpath(vault);
    // The variable sets the root in scratch mode too, so the whole path below can be predicted.
    ScopedEnv env("CORVANTIS_LEDGER", (tmp.path() + "/root").toUtf8());
    const QString dir = StoreLocation::directory(vault, StoreMode::scratch);
    EXPECT_EQ(dir, tmp.path() + "/root/" + StoreLocation::digest(vault));
    EXPECT_EQ(modeOf(dir), mode_t(0700));
    EXPECT_TRUE(readFile(dir + "/CACHEDIR.TAG").startsWith("Signature: 8a477f597d28d172789f06886806bc55"));
    const QString marker = dir + "/vault-path.txt";
    EXPECT_EQ(readFile(marker), StoreLocation::canonicalRoot(vault).toUtf8());
    // Backdating by three days makes a rewrite visible: it would move the modification time to
    // now. A marker with the right content must be left untouched.
    age(marker, 3);
    const auto before = QFileInfo(marker).lastModified();
    StoreLocation::directory(vault, StoreMode::scratch);
    EXPECT_EQ(QFileInfo(marker).lastModified(), before);
    // Wrong content is the case where the marker has to be written again.
    writeFile(marker, "stale");
    StoreLocation::directory(vault, StoreMode::scratch);
    EXPECT_EQ(readFile(marker), StoreLocation::canonicalRoot(vault).toUtf8());
}

TEST(StoreLocation, ScratchRootPlantedByAnotherIsPassedOver)
{
    QTemporaryDir tmp;
    ScopedEnv xdg("XDG_RUNTIME_DIR", "");
    // HOME and the cache directory point into the test's own folder, so a fallback built from them
    // doesn't touch the user's real one.
    ScopedEnv home("HOME", tmp.path().toUtf8());
    ScopedEnv cache("XDG_CACHE_HOME", (tmp.path() + "/cache").toUtf8());
    const QString root = StoreLocation::rootDirectory(StoreMode::scratch, std::nullopt);
    QDir().mkpath(root);
    ::chmod(QFile::encodeName(root).constData(), 0777); // loosened: anyone could swap files in it
    const QString dir = StoreLocation::directory(tmp.path() + "/vault", StoreMode::scratch);
    EXPECT_FALSE(dir.startsWith(root)) << dir.toStdString();
    EXPECT_EQ(modeOf(dir), mode_t(0700));
    // The loosened folder is passed over and not repaired: its mode stays as it was.
    EXPECT_EQ(modeOf(root), mode_t(0777));
    // The path has to be free again, because QFile::link doesn't replace an existing entry.
    QDir(root).removeRecursively();

    // A link planted in its place is passed over too.
    QDir().mkpath(tmp.path() + "/elsewhere");
    ASSERT_TRUE(QFile::link(tmp.path() + "/elsewhere", root));
    EXPECT_FALSE(StoreLocation::directory(tmp.path() + "/vault", StoreMode::scratch).startsWith(root));
    // An empty target shows that nothing was written through the link.
    EXPECT_TRUE(QDir(tmp.path() + "/elsewhere").isEmpty());
    // Removes the link itself; the folder it points to stays.
    QFile::remove(root);
}

TEST(StoreLocation, ReapsOnlyOldFoldersOfVaultsThatAreGone)
{
    QTemporaryDir tmp;
    const QString root = tmp.path() + "/root";
    const QString live = tmp.path() + "/live";
    QDir().mkpath(live);
    // Builds one folder under the root with a marker naming its vault. If db is set it also gets a
    // ledger file that is the given number of days old; without it the days are ignored.
    auto make = [&](const QString& name, const QString& vault, bool db, qint64 days) {
        const QString dir = root + u'/' + name;
        QDir().mkpath(dir);
        writeFile(dir + "/vault-path.txt", vault.toUtf8());
        if (db) {
            writeFile(dir + "/ledger.sqlite", "x");
            age(dir + "/ledger.sqlite", days);
        }
        return dir;
    };
    // 31 and 29 days lie on either side of the age limit. Both vaults are gone, so age alone
    // decides between these two folders.
    const QString goneOld = make("a", tmp.path() + "/gone1", true, 31);
    const QString goneNew = make("b", tmp.path() + "/gone2", true, 29);
    // With no ledger file there is no age to judge by, and the folder stays.
    const QString goneNoDb = make("c", tmp.path() + "/gone3", false, 0);
    const QString stillThere = make("d", live, true, 400);
    // This vault doesn't exist and its ledger is 400 days old, yet the folder stays because its
    // name is the digest of the vault that asks for the clean-up.
    const QString keeper = make(StoreLocation::digest(tmp.path() + "/me"), tmp.path() + "/me", true, 400);
    // A folder without a marker and a loose file name no vault, so neither may be touched.
    QDir().mkpath(root + "/plain");
    writeFile(root + "/stray.txt", "x");
    // A link inside a reaped folder is removed, never what it points at.
    QDir().mkpath(tmp.path() + "/precious");
    writeFile(tmp.path() + "/precious/keep", "k");
    QFile::link(tmp.path() + "/precious", goneOld + "/link");

    StoreLocation::reapOrphans(tmp.path() + "/me", StoreMode::local, root);
    EXPECT_FALSE(QFileInfo::exists(goneOld));
    for (const QString& kept : {goneNew, goneNoDb, stillThere, keeper, root + "/plain", root + "/stray.txt"})
        EXPECT_TRUE(QFileInfo::exists(kept)) << kept.toStdString();
    EXPECT_EQ(readFile(tmp.path() + "/precious/keep"), QByteArray("k"));
}

TEST(StoreLocation, RemovingALinkedFolderRemovesOnlyTheLink)
{
    QTemporaryDir tmp;
    QDir().mkpath(tmp.path() + "/target");
    writeFile(tmp.path() + "/target/f", "f");
    QFile::link(tmp.path() + "/target", tmp.path() + "/index");
    // The link has to be unlinked and not walked into, or the files of its target would be
    // deleted.
    StoreLocation::removeTree(tmp.path() + "/index");
    EXPECT_FALSE(QFileInfo(tmp.path() + "/index").isSymLink());
    EXPECT_EQ(readFile(tmp.path() + "/target/f"), QByteArray("f"));
}
