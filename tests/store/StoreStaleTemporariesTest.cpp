#include "StoreFixture.h"

using namespace corvantis;
using namespace corvantis::test;

namespace {

class StoreStaleTemporariesTest : public StoreFixture {};

// A write killed halfway, by the app or an agent, leaves a hidden temporary file in the vault;
// the store clears it when it opens the vault, and leaves files merely named alike.
TEST_F(StoreStaleTemporariesTest, OpeningTheVaultClearsStaleTemporariesOfOurWrites)
{
    put("todos.md", "- [ ] A\n");
    put("memory.md", "# Memory\n");
    put("done.md", "");
    put("ideas.md", "# Ideas\n");
    put(".todos.md.5e1f.tmp", "- [ ] half");
    put(".done.md.c0ffee.tmp", "");
    put(".todos.md.backup", "mine");
    startedStore();
    EXPECT_EQ(get("todos.md"), "- [ ] A\n") << "cleared without any document being written";
    EXPECT_EQ(QDir(vaultDir()).entryList({".*.tmp", ".*.backup"}, QDir::Files | QDir::Hidden).join(' ').toStdString(),
              ".todos.md.backup");
}

} // namespace
