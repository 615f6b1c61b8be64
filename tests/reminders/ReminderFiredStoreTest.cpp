/*
 * Checks the record of fired reminders through its file: a test writes or damages fired.json,
 * opens a store on the folder, and looks at the store's entries and at the file after an insert.
 * The store answers from memory and saves on insert and on takeOver, so a second store on the same
 * folder shows what a restart would know. An entry is a bare time, or an object with a time and a
 * task key. An insert also drops old entries, and must not overwrite a file that couldn't be read.
 */
#include "reminders/ReminderFiredStore.h"

#include "support/TestEnvironment.h"
#include "util/SupportPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace corvantis;
using namespace corvantis::test;

namespace {

// The text must end in Z, because without a zone Qt takes it as local time.
QDateTime utc(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs);
}

class FiredStoreTest : public ::testing::Test {
protected:
    // Two levels that don't exist yet, so the store has to create the whole path.
    QString folder() const { return m_dir.path() + "/deep/reminders"; }
    QString file() const { return folder() + "/fired.json"; }
    QJsonObject onDisk() const { return QJsonDocument::fromJson(readFile(file())).object(); }

    QTemporaryDir m_dir;
};

TEST_F(FiredStoreTest, FirstFiringCreatesTheFolderAndWritesWholeSeconds)
{
    ReminderFiredStore store(folder());
    EXPECT_FALSE(store.hasFired("a1"));
    // The fraction is cut, not rounded: .870 would otherwise give 09:00:01.
    store.insert("a1", utc("2026-03-10T09:00:00.870Z"));
    EXPECT_TRUE(store.hasFired("a1"));
    EXPECT_EQ(onDisk(), (QJsonObject{{"a1", "2026-03-10T09:00:00Z"}}));
    EXPECT_EQ(QFileInfo(file()).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());

    ReminderFiredStore again(folder());
    EXPECT_TRUE(again.hasFired("a1"));
    EXPECT_EQ(again.entries().value("a1").at, utc("2026-03-10T09:00:00Z"));
}

TEST_F(FiredStoreTest, ADamagedEntryIsDroppedAloneAndNeverForgetsTheRest)
{
    // A time needs its zone to count, and a fraction in it is merely cut. A task key of the wrong
    // type spoils the entry even though its time is good, as badKey shows.
    ASSERT_TRUE(writeFile(file(), R"({
        "good": "2026-03-10T09:00:00Z",
        "keyed": {"at": "2026-03-10T09:05:00Z", "task": "k1"},
        "fraction": "2026-03-10T09:10:00.500Z",
        "number": 12,
        "words": "yesterday",
        "local": "2026-03-10T09:00:00",
        "noTime": {"task": "k2"},
        "badKey": {"at": "2026-03-10T09:00:00Z", "task": 4}
    })"));
    ReminderFiredStore store(folder());
    EXPECT_TRUE(store.hasFired("good"));
    EXPECT_TRUE(store.hasFired("keyed"));
    EXPECT_EQ(store.entries().value("keyed").taskKey, "k1");
    EXPECT_EQ(store.entries().value("fraction").at, utc("2026-03-10T09:10:00Z"));
    for (const char* bad : {"number", "words", "local", "noTime", "badKey"})
        EXPECT_FALSE(store.hasFired(bad)) << bad;

    store.insert("new", utc("2026-03-10T10:00:00Z"));
    const QJsonObject disk = onDisk();
    EXPECT_EQ(disk.keys(), (QStringList{"fraction", "good", "keyed", "new"}));
    EXPECT_EQ(disk.value("keyed").toObject(), (QJsonObject{{"at", "2026-03-10T09:05:00Z"}, {"task", "k1"}}));
}

TEST_F(FiredStoreTest, AFileThatIsNoJsonObjectIsSetAsideNotOverwritten)
{
    for (const QByteArray& damaged : {QByteArray("{\"a1\": \"2026-03-1"), QByteArray("[\"a1\"]")}) {
        // Clears the last round's .damaged file, so the one checked below comes from this round.
        QDir(folder()).removeRecursively();
        ASSERT_TRUE(writeFile(file(), damaged));
        ReminderFiredStore store(folder());
        EXPECT_TRUE(store.entries().isEmpty());
        store.insert("b2", utc("2026-03-10T10:00:00Z"));
        EXPECT_EQ(onDisk(), (QJsonObject{{"b2", "2026-03-10T10:00:00Z"}}));
        EXPECT_EQ(readFile(file() + ".damaged"), damaged);
    }
}

TEST_F(FiredStoreTest, AnUnreadableFileIsLeftAloneAndThisRunStillRemembers)
{
    // A folder where the file should be: it exists and can't be read as a file.
    ASSERT_TRUE(QDir().mkpath(file()));
    ASSERT_TRUE(writeFile(file() + "/inside", "kept"));
    ReminderFiredStore store(folder());
    EXPECT_TRUE(store.keepingUnreadableFile());
    store.insert("a1", utc("2026-03-10T09:00:00Z"));
    EXPECT_TRUE(store.hasFired("a1"));
    EXPECT_TRUE(QFileInfo(file()).isDir());
    EXPECT_EQ(readFile(file() + "/inside"), "kept");

    // Once it reads again, what it holds is taken in before the next save.
    ASSERT_TRUE(QDir(file()).removeRecursively());
    ASSERT_TRUE(writeFile(file(), R"({"old": "2026-03-09T09:00:00Z"})"));
    // Three sources meet here: a1 from memory, old from the file and b2 from this call. The old
    // entry is 25 hours before b2, so the weekly cleanup leaves it.
    store.insert("b2", utc("2026-03-10T10:00:00Z"));
    EXPECT_EQ(onDisk().keys(), (QStringList{"a1", "b2", "old"}));
}

TEST_F(FiredStoreTest, AWeekOldEntryGoesAtTheNextFiringNotAtLoad)
{
    ASSERT_TRUE(writeFile(file(), R"({"eightDays": "2026-03-02T10:00:00Z",
                                     "exactlyAWeek": "2026-03-03T10:00:00Z",
                                     "justInside": "2026-03-03T10:00:01Z",
                                     "later": "2026-03-11T10:00:00Z"})"));
    ReminderFiredStore store(folder());
    EXPECT_TRUE(store.hasFired("eightDays"));
    // Age is measured from the time being inserted, not from the system clock. A week before
    // 2026-03-10T10:00:00Z is 2026-03-03T10:00:00Z: an entry at that second goes, one a second
    // later stays, and one in the future stays too.
    store.insert("now", utc("2026-03-10T10:00:00Z"));
    EXPECT_FALSE(store.hasFired("eightDays"));
    EXPECT_FALSE(store.hasFired("exactlyAWeek"));
    EXPECT_TRUE(store.hasFired("justInside"));
    EXPECT_TRUE(store.hasFired("later"));
    EXPECT_EQ(onDisk().keys(), (QStringList{"justInside", "later", "now"}));
}

TEST_F(FiredStoreTest, ATaskKeyIsHandedOnOnceAndOnlyFromAnIdNoTaskCarries)
{
    ReminderFiredStore store(folder());
    const QDateTime fired = utc("2026-03-10T09:00:05Z");
    const QDateTime now = utc("2026-03-10T09:03:00Z");
    store.insert("old", fired, "k");
    EXPECT_FALSE(store.takeOver("renamed", "k", {"old", "renamed"}, now)) << "the old task still carries it";
    EXPECT_FALSE(store.takeOver("renamed", "other", {"renamed"}, now));
    EXPECT_FALSE(store.takeOver("renamed", QString(), {"renamed"}, now));
    // Succeeds because the id old is no longer among the listed tasks. The new entry takes the
    // original firing time, not now, and the key leaves the old entry, so it can't be handed on
    // from there a second time.
    EXPECT_TRUE(store.takeOver("renamed", "k", {"renamed"}, now));
    EXPECT_EQ(store.entries().value("renamed"), (ReminderFiredStore::Entry{fired, "k"}));
    EXPECT_EQ(store.entries().value("old").taskKey, QString());
    EXPECT_FALSE(store.takeOver("another", "k", {"another", "renamed"}, now)) << "one rename, one heir";

    ReminderFiredStore reread(folder());
    EXPECT_TRUE(reread.hasFired("renamed"));
    EXPECT_EQ(reread.entries().value("renamed").taskKey, "k");
    // Renamed once more, it is handed on again, from its latest name.
    EXPECT_TRUE(reread.takeOver("again", "k", {"again"}, now));
    EXPECT_EQ(reread.entries().value("again").at, fired);
}

TEST_F(FiredStoreTest, AnotherVaultKeepsItsFiringsInThePrivateRuntimeFolder)
{
    // Both base folders point into the temporary directory, so the expected paths don't depend on
    // the machine.
    ScopedEnv data("XDG_DATA_HOME", (m_dir.path() + "/data").toUtf8());
    ScopedEnv runtime("XDG_RUNTIME_DIR", (m_dir.path() + "/run").toUtf8());
    {
        ScopedEnv vault("CORVANTIS_VAULT", "/somewhere/else");
        EXPECT_EQ(ReminderFiredStore::defaultDirectory(), m_dir.path() + "/run/corvantis-reminders");
    }
    {
        ScopedEnv vault("CORVANTIS_VAULT", "");
        EXPECT_EQ(ReminderFiredStore::defaultDirectory(), m_dir.path() + "/data/Corvantis/reminders");
    }
}

} // namespace
