/*
 * Packs archives, unpacks them with UpdateArchive::extract and checks both the result kind and
 * what is left on disk. The Unpacking fixture provides a fresh temporary tree with a versions
 * folder and a destination name inside it. One test follows a good release through both archive
 * formats; the other runs a table of bad archives, each with the kind it must be refused with, and
 * expects versions to stay empty.
 */
#include "update/UpdateArchive.h"

#include "support/TestEnvironment.h"
#include "UpdateTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace corvantis;
using test::ArchiveBuilder;
using Kind = UpdateArchive::Result::Kind;

namespace {

struct Unpacking {
    QTemporaryDir dir;
    // Only a name at this point: extract refuses a destination that already exists, so the
    // constructor creates just the parent folder.
    QString destination = dir.filePath(QStringLiteral("versions/1.49.0.partial"));

    Unpacking() { QDir().mkpath(dir.filePath(QStringLiteral("versions"))); }

    UpdateArchive::Result run(const ArchiveBuilder& archive)
    {
        // The name is the same for tar.gz and zip, so extract has to tell the format from the
        // content. The file lies beside versions, not in it, and so doesn't show up when that
        // folder is listed.
        const QString path = dir.filePath(QStringLiteral("a.archive"));
        test::writeFile(path, archive.bytes());
        return UpdateArchive::extract(path, destination);
    }
};

TEST(UpdateArchive, UnpacksTheReleaseFolderWithSafePermissions)
{
    for (ArchiveBuilder::Format format : {ArchiveBuilder::Format::tarGz, ArchiveBuilder::Format::zip}) {
        // Each format needs its own fixture, since the first pass leaves the destination in place.
        Unpacking u;
        ArchiveBuilder b = test::releaseArchive("1.49.0", QStringLiteral("/dev/null"), format);
        // Mode 04777 has the set-user-ID bit and write access for everyone, so both mask checks
        // below would fail if it were kept: 04000 and 022 would remain. The link target lib/../bin
        // contains .. but stays inside the release, so it is allowed.
        b.file("Corvantis/bin/setuid-tool", "x", 04777)
            .symlink("Corvantis/share", "lib/../bin")
            .file("README-outside.txt", "skipped: not under the release folder");
        const UpdateArchive::Result r = u.run(b);
        ASSERT_TRUE(r.ok()) << static_cast<int>(r.kind) << r.detail.toStdString();
        // The leading Corvantis folder is dropped on unpacking: its content lands directly in the
        // destination.
        EXPECT_EQ(test::readFile(u.destination + QStringLiteral("/VERSION")), QByteArray("1.49.0\n"));
        EXPECT_TRUE(QFileInfo(u.destination + QStringLiteral("/bin/corvantis")).isExecutable());
        EXPECT_EQ(QFileInfo(u.destination + QStringLiteral("/lib/libcorvantis.so")).symLinkTarget(),
                  u.destination + QStringLiteral("/lib/libcorvantis.so.1"));
        EXPECT_FALSE(QFileInfo::exists(u.destination + QStringLiteral("/README-outside.txt")));
        // The entry is a sibling of the release folder, so it must not turn up beside the
        // destination either.
        EXPECT_FALSE(QFileInfo::exists(u.dir.filePath(QStringLiteral("versions/README-outside.txt"))));
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(u.destination + QStringLiteral("/bin/setuid-tool")).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07000, 0u) << "no set-id or sticky bit survives";
        EXPECT_EQ(st.st_mode & 022, 0u) << "nobody else may write a file of the app";
    }
}

TEST(UpdateArchive, RefusesWhatLeadsOutOrIsNoFile)
{
    struct Case {
        const char* what;
        ArchiveBuilder archive;
        Kind kind;
    };
    // Each call starts from a complete release like the one unpacked in the test above, so a
    // refusal comes from the entries a case adds.
    const auto release = [] { return test::releaseArchive("1.49.0", QStringLiteral("/dev/null")); };
    // Links must be resolved, not just shortened as text. In self/../1.48.0 the text shrinks to
    // 1.48.0, inside the release, but self is the release itself, so .. leads above it. Likewise
    // a/s/../../x: a/s is lib, the first .. gives the release and the second leaves it.
    const Case cases[] = {
        {"a ../ path", release().file("Corvantis/../../escaped", "x"), Kind::unsafePath},
        {"a ../ path outside the release folder", release().file("../escaped", "x"), Kind::unsafePath},
        {"an absolute path", release().file("/tmp/corvantis-escaped", "x"), Kind::unsafePath},
        {"a link to an absolute path", release().symlink("Corvantis/etc", "/etc"), Kind::linkOut},
        {"a link climbing out", release().symlink("Corvantis/up", "../../.."), Kind::linkOut},
        {"a link out through a link to the release itself",
         release().symlink("Corvantis/self", ".").symlink("Corvantis/out", "self/../1.48.0"), Kind::linkOut},
        {"a link out through a link deeper down",
         release().folder("Corvantis/a/").symlink("Corvantis/a/s", "../lib").symlink("Corvantis/out", "a/s/../../x"),
         Kind::linkOut},
        {"a file written through a link", release().symlink("Corvantis/tmp", "lib").file("Corvantis/tmp/x", "x"),
         Kind::writeFailed},
        {"a hard link", release().hardlink("Corvantis/passwd", "/etc/passwd"), Kind::specialFile},
        {"a device", release().charDevice("Corvantis/null"), Kind::specialFile},
        {"a FIFO", release().fifo("Corvantis/pipe"), Kind::specialFile},
        {"the same name twice", release().file("Corvantis/VERSION", "9.9.9\n"), Kind::unreadable},
        {"a file where a link was", release().file("Corvantis/lib/libcorvantis.so", "x"), Kind::unreadable},
        {"no release folder", ArchiveBuilder().file("Other/bin/corvantis", "x"), Kind::missingApp},
    };
    for (const Case& c : cases) {
        Unpacking u;
        const UpdateArchive::Result r = u.run(c.archive);
        EXPECT_EQ(r.kind, c.kind) << c.what << ": " << r.detail.toStdString();
        EXPECT_FALSE(QFileInfo::exists(u.destination)) << c.what << ": nothing half-unpacked stays";
        // Listing the whole folder also catches leftovers under another name, hidden ones
        // included.
        EXPECT_EQ(QDir(u.dir.filePath(QStringLiteral("versions"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList())
            << c.what;
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/corvantis-escaped"))) << c.what;
        // Where both ../ entries would land if followed: from versions/1.49.0.partial,
        // ../../escaped is escaped in the temporary folder.
        EXPECT_FALSE(QFileInfo::exists(u.dir.filePath(QStringLiteral("escaped")))) << c.what;
    }

    Unpacking garbage;
    // Written by hand because run() takes only an ArchiveBuilder.
    test::writeFile(garbage.dir.filePath(QStringLiteral("a.archive")), "this is not an archive");
    EXPECT_EQ(UpdateArchive::extract(garbage.dir.filePath(QStringLiteral("a.archive")), garbage.destination).kind, Kind::unreadable);

    Unpacking existing;
    // The folder is empty and the archive is good, so its mere existence causes the refusal.
    QDir().mkpath(existing.destination);
    EXPECT_EQ(existing.run(test::releaseArchive("1.49.0", QStringLiteral("/dev/null"))).kind, Kind::writeFailed)
        << "never unpacks into a folder that is already there";
}

} // namespace
