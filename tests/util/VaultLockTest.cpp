/*
 * Checks that a vault's lock shuts out a second writer however either one reaches the folder, and
 * that it is free again once its holder is gone. A table of path spellings drives the first test:
 * one lock is held while another is tried on the same vault. The other tests cover paths that
 * cannot become a vault and a waiting writer competing with a thread that keeps retaking the lock.
 * Every path lies in a temporary folder, and locks are released by leaving their scope, so the
 * blocks decide who holds what.
 */
#include "util/VaultLock.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using namespace corvantis;

namespace {

// Two writers that reach one vault in different ways must still exclude each other: the
// first holds the lock, the second is refused after a short wait.
TEST(VaultLock, OneLockPerVaultWhateverItsSpellingOrEnvironment)
{
    struct Case {
        const char* name;
        // Prepares the home folder and answers the two spellings of its vault.
        std::function<std::pair<QString, QString>(const QString& root)> spellings;
        QByteArray secondStateHome; // empty: the same as the first writer's
    };
    const Case cases[] = {
        {"a link to the vault",
         [](const QString& root) {
             QDir().mkpath(root + "/home/scheduler");
             QFile::link(root + "/home/scheduler", root + "/alias");
             return std::pair{root + "/home/scheduler", root + "/alias/"};
         },
         {}},
        {"a vault not created yet, one writer through a linked home",
         [](const QString& root) {
             // Only the parent exists here, so the two spellings must be matched through the
             // linked parent while the vault itself is still absent.
             QDir().mkpath(root + "/home");
             QFile::link(root + "/home", root + "/linked-home");
             return std::pair{root + "/linked-home/scheduler", root + "/home/scheduler"};
         },
         {}},
        {"dot segments and a trailing slash",
         [](const QString& root) {
             QDir().mkpath(root + "/home/scheduler");
             return std::pair{root + "/home/scheduler", root + "/home/./scheduler/../scheduler/"};
         },
         {}},
        {"writers with different state folders",
         [](const QString& root) {
             QDir().mkpath(root + "/home");
             // The spellings are equal on purpose: only the state folder differs, so a lock kept
             // there alone would let both writers in.
             return std::pair{root + "/home/scheduler", root + "/home/scheduler"};
         },
         "other-state"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        const test::ScopedEnv state("XDG_STATE_HOME", QFile::encodeName(root.path() + "/state"));
        const auto [first, second] = c.spellings(root.path());
        {
            const VaultLock holder(first);
            ASSERT_TRUE(holder.held());
            EXPECT_TRUE(QFileInfo(first).isDir()) << "the vault folder is made to carry the lock";
            // Set after the holder has its lock, so only the contender sees the other state
            // folder.
            const test::ScopedEnv otherState(
                "XDG_STATE_HOME",
                c.secondStateHome.isEmpty() ? QFile::encodeName(root.path() + "/state")
                                            : QFile::encodeName(root.path()) + '/' + c.secondStateHome);
            const VaultLock contender(second, 50);
            EXPECT_FALSE(contender.held());
            EXPECT_TRUE(contender.busy()) << "a second holder waits, then is told the vault is busy";
            if (c.secondStateHome.isEmpty()) {
                EXPECT_FALSE(VaultLock::standInPath(first).isEmpty());
                EXPECT_EQ(VaultLock::standInPath(second), VaultLock::standInPath(first))
                    << "where folders cannot be locked, the stand-in is one file per vault too";
            }
        }
        // Taken through the second spelling, although the first one held it: the release has to
        // show under every name.
        const VaultLock again(second, 50);
        EXPECT_TRUE(again.held()) << "released with its holder";
        EXPECT_FALSE(again.busy());
        // Hidden entries are listed too, so a dot-named lock file left in the vault would fail
        // this.
        EXPECT_TRUE(QDir(first).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
            << "nothing is left in the vault";
    }
}

TEST(VaultLock, SomethingElseWhereTheVaultShouldBeIsNotLockedNorReplaced)
{
    QTemporaryDir root;
    ASSERT_TRUE(test::writeFile(root.path() + "/file", "x"));
    // The link is made although its target does not exist, which gives a path that is present but
    // leads nowhere.
    ASSERT_TRUE(QFile::link(root.path() + "/nowhere", root.path() + "/dangling"));
    for (const char* name : {"/file", "/dangling"}) {
        const VaultLock lock(root.path() + name, 0);
        EXPECT_FALSE(lock.held()) << name;
        // Not held and not busy together tell a path that cannot be locked from one that another
        // writer holds.
        EXPECT_FALSE(lock.busy()) << name << ": nobody holds it";
    }
    EXPECT_EQ(test::readFile(root.path() + "/file"), "x");
    EXPECT_FALSE(QFileInfo::exists(root.path() + "/nowhere")) << "nothing is made through a dangling link";
    EXPECT_TRUE(VaultLock::standInPath(root.path() + "/nowhere").isEmpty());
}

// A writer working through queued calls lets the lock go and takes it back at once, again and
// again; a writer already waiting still gets its turn well within its wait.
TEST(VaultLock, AWaitingWriterGetsItsTurnFromOneThatTakesItBackAtOnce)
{
    QTemporaryDir root;
    const test::ScopedEnv state("XDG_STATE_HOME", QFile::encodeName(root.path() + "/state"));
    const QString vault = root.path() + "/scheduler";
    std::atomic<bool> stop{false};
    std::atomic<int> rounds{0};
    std::thread greedy([&] {
        while (!stop) {
            const VaultLock lock(vault, 5000);
            if (lock.held())
                ++rounds;
            // The lock lives until the end of the loop body, so it is held through this sleep and
            // retaken straight after its release. That leaves a waiting writer only a tiny gap.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    // Waits until the thread has held the lock once, so the attempt below meets real competition.
    while (rounds == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    bool got = false;
    {
        const VaultLock waiting(vault, 2000);
        got = waiting.held();
        // Set while this lock is still held. The block then ends and frees it before the join, so
        // a thread still waiting for the lock can take it, finish its round and see the flag.
        stop = true;
    }
    greedy.join();
    EXPECT_TRUE(got) << "the writer that took the lock back " << rounds << " times kept it from a waiting one";
}

} // namespace
