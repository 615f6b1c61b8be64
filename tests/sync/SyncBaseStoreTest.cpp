/*
 * Checks how the store keeps one merge base per scope on disk. A write turns the scope into a file
 * name, stores content and optional ids as JSON, and returns the content's hash. A read needs a
 * state carrying that hash and answers with the base, with nothing, or with a lost marker when the
 * file no longer fits. The tests share a temporary folder that starts without the store's
 * directory, so writes have to create it.
 */
#include "SyncFixtures.h"

#include "support/TestEnvironment.h"
#include "sync/SyncBaseStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace corvantis;

namespace {

// Keeps only the permission bits, so the file type does not disturb a comparison with 0600 or
// 0700. The struct starts zeroed, so a path that can't be read does not yield stack garbage.
mode_t modeOf(const QString& path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
}

class SyncBaseStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Declared after dir because its initializer uses dir.path(). Members are destroyed in
    // reverse, so the folder outlives the store.
    SyncBaseStore store{dir.path() + QStringLiteral("/support")};
    const QString scope = QStringLiteral("user-1|/home/a/scheduler|todos.md");

    // The base hash is the one part that varies. The revision 3 and the text "x" are fixed
    // fillers, and these tests expect the same answers whatever they are.
    std::optional<DocSync::DocState> stateFor(const std::optional<QString>& baseHash)
    {
        return DocSync::DocState{3, QStringLiteral("x"), baseHash};
    }
};

TEST_F(SyncBaseStoreTest, WritesAPrivateFileAndReadsItBackWhileItMatches)
{
    const QString text = QStringLiteral("- [ ] a\n- [ ] b\n");
    const auto hash = store.write(scope, text, QStringList{"i1", "i2"});
    ASSERT_EQ(hash, DocSync::hash(text));
    const QString file = store.fileFor(scope);
    EXPECT_EQ(QFileInfo(file).fileName(), DocSync::hash(scope) + ".json");
    EXPECT_EQ(modeOf(file), 0600u) << "a base holds a whole document";
    EXPECT_EQ(modeOf(QFileInfo(file).path()), 0700u);
    EXPECT_EQ(modeOf(store.directory), 0700u);
    // In the raw string \n is a backslash and an n, the JSON escape, not a line break. The bytes
    // are compared whole, so key order and spacing count too.
    EXPECT_EQ(test::readFile(file), QByteArray(R"({"content":"- [ ] a\n- [ ] b\n","ids":["i1","i2"]})"));

    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(store.read(scope, stateFor(hash)), (SyncBaseStore::Read{text, QStringList{"i1", "i2"}, false}));
    EXPECT_EQ(store.read(scope, std::nullopt), SyncBaseStore::Read{}) << "no state names no base";
    EXPECT_EQ(store.read(scope, stateFor(std::nullopt)), SyncBaseStore::Read{});
    EXPECT_EQ(store.write(scope, text, std::nullopt), hash) << "the same content, the same hash";
    EXPECT_EQ(test::readFile(file), QByteArray(R"({"content":"- [ ] a\n- [ ] b\n"})")) << "no ids, no key";
    EXPECT_EQ(store.read(scope, stateFor(hash)), (SyncBaseStore::Read{text, std::nullopt, false}));
}

TEST_F(SyncBaseStoreTest, RemovingABaseAndTheSupportFolder)
{
    ASSERT_TRUE(store.write(scope, "x", std::nullopt));
    EXPECT_TRUE(store.remove(scope));
    EXPECT_FALSE(QFile::exists(store.fileFor(scope)));
    EXPECT_TRUE(store.remove(scope)) << "nothing left to remove";
    const test::ScopedEnv data("XDG_DATA_HOME", QFile::encodeName(dir.path() + "/data"));
    EXPECT_EQ(SyncBaseStore::inSupportFolder().directory, dir.path() + "/data/Corvantis");
}

TEST_F(SyncBaseStoreTest, AFolderLeftOpenIsNarrowedBeforeABaseGoesIn)
{
    ASSERT_TRUE(QDir().mkpath(store.directory + "/sync-bases"));
    ::chmod(QFile::encodeName(store.directory + "/sync-bases").constData(), 0755);
    ASSERT_TRUE(store.write(scope, "x", std::nullopt));
    EXPECT_EQ(modeOf(store.directory + "/sync-bases"), 0700u);
}

TEST_F(SyncBaseStoreTest, ABaseThatNoLongerMatchesIsLost)
{
    const auto hash = store.write(scope, "agreed", QStringList{"i"});
    ASSERT_TRUE(hash);
    const SyncBaseStore::Read lost{QString(), std::nullopt, true};
    const QString file = store.fileFor(scope);
    struct Row {
        const char* what;
        QByteArray bytes; // empty: the file is deleted
    };
    // Each row breaks a different condition. The hand-edited row is valid JSON whose content
    // hashes differently; the row with ids [1] still has the agreed content and a matching hash,
    // so it is lost because of the ids alone.
    const std::vector<Row> rows = {
        {"deleted", {}},
        {"edited by hand", R"({"content":"agreed, then edited"})"},
        {"no content", R"({"ids":["i"]})"},
        {"content not a string", R"({"content":1})"},
        {"ids not strings", R"({"content":"agreed","ids":[1]})"},
        {"not JSON", "{"},
    };
    for (const Row& row : rows) {
        QFile::remove(file);
        if (!row.bytes.isEmpty()) {
            ASSERT_TRUE(test::writeFile(file, row.bytes));
        }
        EXPECT_EQ(store.read(scope, stateFor(hash)), lost) << row.what;
    }
}

TEST_F(SyncBaseStoreTest, AnyScopeIsOneFlatFileAndFailuresAreAnswered)
{
    const QString odd = QStringLiteral("u|/x/../y|../../etc/passwd");
    ASSERT_TRUE(store.write(odd, "x", std::nullopt));
    // Slashes and dots in the scope must not turn into folders: the parent has to be sync-bases
    // itself.
    EXPECT_EQ(QFileInfo(store.fileFor(odd)).path(), store.directory + "/sync-bases");
    EXPECT_EQ(QDir(store.directory + "/sync-bases").entryList(QDir::Files).size(), 1);

    // A plain file where the folder should be: nothing stored, nothing thrown.
    QTemporaryDir other;
    ASSERT_TRUE(test::writeFile(other.path() + "/sync-bases", "not a folder"));
    const SyncBaseStore blocked{other.path()};
    EXPECT_FALSE(blocked.write(scope, "x", std::nullopt));
}

} // namespace
