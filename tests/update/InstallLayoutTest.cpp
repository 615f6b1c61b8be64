/*
 * Checks how an executable's path is classified, and how releases are switched, rolled back,
 * pruned and addressed by a stable path. The trees are real folders and links inside temporary
 * directories, built with test::makeInstall, whose result is the executable path that
 * InstallLayout::detect starts from. The tests then compare what the layout object reports with
 * what lies on disk under versions and at the current link.
 */
#include "update/InstallLayout.h"

#include "UpdateTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace corvantis;

namespace {

// Makes `path` a folder this user can't write: taken away from root (who could write anything),
// read-only for anyone else.
void makeForeign(const QString& path)
{
    // Permission bits don't hold root back, so the owner is changed in that case. The other branch
    // drops the write bit but keeps the execute bit, without which the folder couldn't be entered.
    // A failed ASSERT returns from this helper only, not from the calling test.
    if (::geteuid() == 0)
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    else
        ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
}

TEST(InstallLayout, TellsHowTheRunningCopyWasInstalled)
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("app"));
    const QString exe = test::makeInstall(root, "1.48.0");

    const InstallLayout ours = InstallLayout::detect(exe);
    EXPECT_EQ(ours.kind(), InstallKind::selfUpdating);
    EXPECT_EQ(ours.root(), root);
    EXPECT_EQ(ours.currentVersion()->text(), u"1.48.0");
    // The path runs through the current link and names no version, so it stays valid when another
    // release becomes current.
    EXPECT_EQ(ours.stableExecutable(), root + QStringLiteral("/current/bin/corvantis"));

    // A build folder or a copied binary: writable, but no release folders to go beside.
    QDir().mkpath(dir.filePath(QStringLiteral("build/bin")));
    // Only the folder build/bin exists, not the executable, so the answer comes from the path and
    // the folders around it.
    EXPECT_EQ(InstallLayout::detect(dir.filePath(QStringLiteral("build/bin/corvantis"))).kind(), InstallKind::unmanaged);
    // The system's copies.
    EXPECT_EQ(InstallLayout::detect(QStringLiteral("/usr/bin/corvantis")).kind(), InstallKind::packaged);
    EXPECT_EQ(InstallLayout::detect(QStringLiteral("/opt/corvantis/bin/corvantis")).kind(), InstallKind::packaged);

    // The same layout, but a tree this user can't write (installed for everyone): hands off.
    const QString shared = dir.filePath(QStringLiteral("shared"));
    const QString sharedExe = test::makeInstall(shared, "1.48.0");
    // Has to follow makeInstall, which still needs to write into the tree.
    makeForeign(shared);
    EXPECT_EQ(InstallLayout::detect(sharedExe).kind(), InstallKind::packaged);
}

TEST(InstallLayout, SwapsCurrentKeepsThePreviousAndGoesBack)
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("app"));
    const InstallLayout layout = InstallLayout::detect(test::makeInstall(root, "1.48.0"));
    test::makeInstall(dir.filePath(QStringLiteral("other")), "1.49.0");
    // 1.49.0 is built as an install of its own and only its version folder is moved over, so the
    // links of app still belong to 1.48.0 before the switch.
    ASSERT_TRUE(QDir().rename(dir.filePath(QStringLiteral("other/versions/1.49.0")), root + QStringLiteral("/versions/1.49.0")));

    const SemVer v149 = *SemVer::parse(u"1.49.0");
    ASSERT_EQ(layout.makeCurrent(v149), QString());
    EXPECT_EQ(layout.currentVersion()->text(), u"1.49.0");
    EXPECT_EQ(layout.previousVersion()->text(), u"1.48.0");
    // symLinkTarget gives an absolute path even for a relative link, so this holds for either
    // form.
    EXPECT_EQ(QFileInfo(root + QStringLiteral("/current")).symLinkTarget(), root + QStringLiteral("/versions/1.49.0"));
    EXPECT_EQ(QDir(root).entryList(QStringList{QStringLiteral(".current-*"), QStringLiteral(".previous-*")}, QDir::System | QDir::Hidden),
              QStringList())
        << "no temporary link stays behind";

    // Going back trades the two places: current 1.49.0 with previous 1.48.0 becomes current 1.48.0
    // with previous 1.49.0. The release that was left stays available.
    ASSERT_EQ(layout.rollBack(), QString());
    EXPECT_EQ(layout.currentVersion()->text(), u"1.48.0");
    EXPECT_EQ(layout.previousVersion()->text(), u"1.49.0");
}

TEST(InstallLayout, PruneKeepsCurrentPreviousAndRunning)
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("app"));
    // Detecting from the 1.46.0 executable is what makes 1.46.0 the running version for this
    // layout object, whatever current points to later.
    const InstallLayout layout = InstallLayout::detect(test::makeInstall(root, "1.46.0"));
    for (const char* v : {"1.47.0", "1.48.0", "1.49.0", "1.49.0.partial", "not-a-version"})
        QDir().mkpath(root + QStringLiteral("/versions/") + QLatin1String(v));
    ASSERT_EQ(layout.makeCurrent(*SemVer::parse(u"1.48.0")), QString());
    // After the first switch previous is 1.46.0, after this one it is 1.48.0. From here 1.46.0 is
    // neither current nor previous, so it survives pruning only because it runs.
    ASSERT_EQ(layout.makeCurrent(*SemVer::parse(u"1.49.0")), QString());
    layout.prune();
    EXPECT_EQ(QDir(root + QStringLiteral("/versions")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{QStringLiteral("1.46.0"), QStringLiteral("1.48.0"), QStringLiteral("1.49.0"), QStringLiteral("not-a-version")}))
        << "1.46.0 runs, 1.48.0 is previous, 1.49.0 current; a stale partial and 1.47.0 go; foreign names stay";
}

TEST(InstallLayout, StablePathsGoThroughCurrent)
{
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("app"));
    test::makeInstall(root, "1.48.0");
    // The versions/1.48.0 part gives way to current, while the rest of the path, bin/CorvantisMCP,
    // is kept.
    EXPECT_EQ(InstallLayout::stablePath(root + QStringLiteral("/versions/1.48.0/bin/CorvantisMCP")),
              root + QStringLiteral("/current/bin/CorvantisMCP"));
    EXPECT_EQ(InstallLayout::stablePath(QStringLiteral("/usr/bin/CorvantisMCP")), QStringLiteral("/usr/bin/CorvantisMCP"));
    // The path has the right shape, but nothing was created under x, so it comes back unchanged.
    EXPECT_EQ(InstallLayout::stablePath(dir.filePath(QStringLiteral("x/versions/1.48.0/bin/CorvantisMCP"))),
              dir.filePath(QStringLiteral("x/versions/1.48.0/bin/CorvantisMCP")))
        << "without a current link it is not one of our installs";
}

} // namespace
