/*
 * Runs the vault migration against throwaway folders and checks files, modification times, logs
 * and notices. The tests reach the code at two levels: some call the copy step directly with a
 * source, a destination and a stash folder, while others go through the settings-guarded entry
 * that also finds the source and records whether the migration is finished. Both levels take the
 * current time as an argument, so results that depend on dates are repeatable. Within a test,
 * later steps build on the files and settings that earlier ones left behind.
 */
#include "StoreFixture.h"

#include "store/VaultMigration.h"

#include <QFile>
#include <QFileInfo>

using namespace corvantis;
using namespace corvantis::test;

namespace {

// GoogleTest builds a new fixture object for each test, so no files carry over from one test to
// the next. The folders are paths under the temporary home and do not exist until a test puts
// something there.
class VaultMigrationTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_home.isValid()); }
    QString home() const { return m_home.path(); }
    QString dest() const { return home() + "/scheduler"; }
    QString cloud() const { return VaultMigration::containerFolder(home()); }
    QString stash() const { return dest() + "/.before-migration"; }
    // Leaving out the time keeps the one the file system gave at writing. A failed assertion in
    // here ends only this helper, and the test itself runs on.
    void put(const QString& path, const QByteArray& bytes, const QDateTime& modified = {})
    {
        ASSERT_TRUE(writeFile(path, bytes));
        if (modified.isValid()) {
            // Setting a file time needs an open file, and ReadWrite opens it without truncating
            // the bytes just written.
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
        }
    }
    // Calls the copy step directly, so no settings are read or marked. Running it twice in one
    // test uses the same clock and stash.
    VaultMigration::Outcome run() { return VaultMigration::migrate(cloud(), dest(), stash(), now); }

    QDateTime now{QDate(2026, 3, 10), QTime(14, 5, 9)};
    QTemporaryDir m_home;
};

TEST_F(VaultMigrationTest, TheNewerCopyWinsAndTheReplacedOneIsPutAside)
{
    const QDateTime ten(QDate(2026, 3, 10), QTime(10, 0));
    const QDateTime nine(QDate(2026, 3, 10), QTime(9, 0));
    put(cloud() + "/todos.md", "cloud\n", ten);
    put(dest() + "/todos.md", "local\n", nine);
    put(cloud() + "/memory.md", "old cloud\n", nine);
    put(dest() + "/memory.md", "newer local\n", ten);
    // Equal bytes with different times: done.md must show up in none of the copied, stashed or
    // kept lists.
    put(cloud() + "/done.md", "same\n", nine);
    put(dest() + "/done.md", "same\n", ten);
    const VaultMigration::Outcome out = run();
    EXPECT_EQ(out.copied, QStringList{"todos.md"});
    EXPECT_EQ(out.stashed, QStringList{"todos.md"});
    EXPECT_EQ(out.kept, QStringList{"memory.md"});
    EXPECT_EQ(readFile(dest() + "/todos.md"), "cloud\n");
    // The copy carries the cloud file's time rather than the time of copying, so a later
    // comparison by age still sees ten o'clock. The stashed file likewise keeps nine.
    EXPECT_EQ(QFileInfo(dest() + "/todos.md").lastModified(), ten);
    EXPECT_EQ(readFile(stash() + "/todos.md"), "local\n");
    EXPECT_EQ(QFileInfo(stash() + "/todos.md").lastModified(), nine);
    EXPECT_EQ(readFile(dest() + "/memory.md"), "newer local\n");
    EXPECT_EQ(out.log, (QStringList{"kept memory.md — the copy already in ~/scheduler is newer",
                                    "replaced todos.md with the newer icloud copy — the old one is in .before-migration"}));
    EXPECT_EQ(out.notice(), "brought 1 file across from the cloud folder — what they replaced is in .before-migration");

    // Set aside a second time, the old copy takes the time of day in its name.
    put(dest() + "/todos.md", "local again\n", nine);
    run();
    EXPECT_EQ(readFile(stash() + "/todos-140509.md"), "local again\n");
}

TEST_F(VaultMigrationTest, FutureDatesPlaceholdersAndFoldersFollowTheRules)
{
    // By date alone the cloud copy would win by four days, but a time two days ahead of the clock
    // must not beat the local file.
    put(cloud() + "/ideas.md", "from the future\n", now.addDays(2));
    put(dest() + "/ideas.md", "here\n", now.addDays(-2));
    // The placeholder is reported under the name of the file it stands for: the leading dot and
    // the .icloud ending are dropped.
    put(cloud() + "/.learned.md.icloud", "");
    put(cloud() + "/attachments/a1b2c3d4-photo.png", "png");
    put(cloud() + "/.git/HEAD", "ref: refs/heads/main\n");
    put(cloud() + "/sub/.DS_Store", "junk");
    put(cloud() + "/.before-migration/old.md", "old");
    const VaultMigration::Outcome out = run();
    EXPECT_EQ(out.kept, QStringList{"ideas.md"});
    EXPECT_EQ(out.skipped, QStringList{"learned.md"});
    EXPECT_EQ(out.copied, QStringList{"attachments/a1b2c3d4-photo.png"});
    // The git history gets a log line of its own and is not in the copied list, which is why the
    // notice below counts one file.
    EXPECT_EQ(out.log.first(), "brought the git history across");
    EXPECT_EQ(readFile(dest() + "/.git/HEAD"), "ref: refs/heads/main\n");
    EXPECT_FALSE(QFileInfo::exists(dest() + "/.git.incoming"));
    EXPECT_FALSE(QFileInfo::exists(dest() + "/sub/.DS_Store"));
    EXPECT_FALSE(QFileInfo::exists(dest() + "/.before-migration/old.md"));
    EXPECT_EQ(out.notice(), "brought 1 file across from the cloud folder. still waiting on 1 file from the cloud folder — they'll come "
                            "across once they finish downloading");
}

TEST_F(VaultMigrationTest, NothingToDo)
{
    EXPECT_EQ(run().log, QStringList{"nothing to migrate — no folder at " + cloud()});
    put(cloud() + "/todos.md", "same\n");
    put(dest() + "/todos.md", "same\n");
    const VaultMigration::Outcome same = run();
    EXPECT_EQ(same.log, QStringList{"nothing to migrate — ~/scheduler is already current"});
    EXPECT_EQ(same.notice(), std::nullopt);
    // The two paths differ as strings but lead to the same folder, so comparing the text alone
    // would not catch this.
    EXPECT_EQ(VaultMigration::migrate(dest(), dest() + "/../scheduler", stash(), now).log,
              QStringList{"nothing to migrate — the two folders are the same place"});
}

TEST_F(VaultMigrationTest, RunningOnceMarksTheDefaults)
{
    // An INI file inside the temporary home keeps the test away from the user's real settings.
    QSettings settings(home() + "/s.ini", QSettings::IniFormat);
    // A vault from the environment is never migrated, and the defaults stay as they were.
    put(cloud() + "/todos.md", "cloud\n");
    EXPECT_EQ(VaultMigration::runIfNeeded(dest(), true, settings, home(), now), std::nullopt);
    EXPECT_FALSE(settings.contains(VaultMigration::migratedKey));

    // A placeholder keeps the migration coming back.
    put(cloud() + "/.ideas.md.icloud", "");
    auto out = VaultMigration::runIfNeeded(dest(), false, settings, home(), now);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->copied, QStringList{"todos.md"});
    // A missing key also reads as false here, so this holds whether the key was left out or stored
    // as false.
    EXPECT_FALSE(settings.value(VaultMigration::migratedKey).toBool());
    QFile::remove(cloud() + "/.ideas.md.icloud");
    // With the placeholder gone, this run has nothing left to copy but still returns an outcome
    // and sets the mark. The mark is what makes the next call return nothing.
    out = VaultMigration::runIfNeeded(dest(), false, settings, home(), now);
    ASSERT_TRUE(out);
    EXPECT_TRUE(settings.value(VaultMigration::migratedKey).toBool());
    EXPECT_EQ(VaultMigration::runIfNeeded(dest(), false, settings, home(), now), std::nullopt);
}

TEST_F(VaultMigrationTest, ALinkIntoTheCloudDriveBecomesARealFolder)
{
    const QString target = home() + "/Library/Mobile Documents/com~apple~CloudDocs/scheduler";
    put(target + "/todos.md", "linked\n");
    put(target + "/notes/a.md", "a\n");
    ASSERT_TRUE(QFile::link(target, dest()));
    QSettings settings(home() + "/s.ini", QSettings::IniFormat);
    // The source has to be looked up before the migration runs, because the run replaces the link
    // it is recognised by.
    const auto source = VaultMigration::cloudSource(dest(), home());
    ASSERT_TRUE(source);
    EXPECT_EQ(source->kind, VaultMigration::Source::Kind::symlinkedContainer);
    const auto out = VaultMigration::runIfNeeded(dest(), false, settings, home(), now);
    ASSERT_TRUE(out);
    // Reading the files through dest() would succeed with the link still in place, so only this
    // check shows that it became a real folder.
    EXPECT_FALSE(QFileInfo(dest()).isSymLink());
    EXPECT_EQ(readFile(dest() + "/todos.md"), "linked\n");
    EXPECT_EQ(readFile(dest() + "/notes/a.md"), "a\n");
    EXPECT_EQ(readFile(target + "/todos.md"), "linked\n"); // the source is never touched
    EXPECT_TRUE(settings.value(VaultMigration::migratedKey).toBool());
}

TEST_F(VaultMigrationTest, APlainSystemHasNoSourceAndADanglingLinkWaits)
{
    QSettings settings(home() + "/s.ini", QSettings::IniFormat);
    // The link's target is never created. Leaving the key unset lets a later start try again once
    // the target is there.
    ASSERT_TRUE(QFile::link(home() + "/not-mounted", dest()));
    EXPECT_EQ(VaultMigration::cloudSource(dest(), home()), std::nullopt);
    EXPECT_EQ(VaultMigration::runIfNeeded(dest(), false, settings, home(), now), std::nullopt);
    EXPECT_FALSE(settings.contains(VaultMigration::migratedKey));
    // Removes the link itself, which makes room for a real folder at the same path. With no cloud
    // folder either, there is nothing to wait for, and the migration is marked as done without an
    // outcome.
    QFile::remove(dest());
    QDir().mkpath(dest());
    EXPECT_EQ(VaultMigration::runIfNeeded(dest(), false, settings, home(), now), std::nullopt);
    EXPECT_TRUE(settings.value(VaultMigration::migratedKey).toBool());
}

} // namespace
