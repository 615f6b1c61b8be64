/*
 * Checks that a vault reached through its folder or through a symlink gets one lock path under the
 * home state folder, and that only one holder at a time has it. Nothing may be written into the
 * vault itself.
 */
#include "McpFixture.h"

#include "util/VaultLock.h"

#include <QDir>
#include <QFile>

using namespace corvantis;

namespace {

class VaultLockTest : public mcp::test::McpFixture {};

TEST_F(VaultLockTest, OneLockPerVaultOutsideIt)
{
    const QString vault = home() + "/scheduler";
    ASSERT_TRUE(QDir().mkpath(vault));
    ASSERT_TRUE(QFile::link(vault, home() + "/alias"));
    EXPECT_EQ(VaultLock::lockPath(home() + "/alias/"), VaultLock::lockPath(vault));
    EXPECT_NE(VaultLock::lockPath(home() + "/other"), VaultLock::lockPath(vault));
    EXPECT_TRUE(VaultLock::lockPath(vault).startsWith(home() + "/.state/corvantis/locks/"));

    {
        const VaultLock first(vault);
        ASSERT_TRUE(first.held());
        const VaultLock second(home() + "/alias", 50);
        EXPECT_FALSE(second.held()) << "a second holder waits, then goes ahead unlocked";
    }
    // The inner scope has let go of the lock, so this one gets it within its wait.
    const VaultLock again(vault, 50);
    EXPECT_TRUE(again.held());
    EXPECT_TRUE(QDir(vault).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "nothing is left in the vault";
}

} // namespace
