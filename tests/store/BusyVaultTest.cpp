#include "OpsFixture.h"

#include "records/CompletionJournal.h"
#include "util/VaultLock.h"

using namespace corvantis;
using namespace corvantis::test;

namespace {

const std::string busyVault = "your files are busy — nothing was written, retry shortly";

class BusyVaultTest : public OpsFixture {
protected:
    void SetUp() override
    {
        OpsFixture::SetUp();
        put("todos.md", "# Todos\n- [ ] alpha | effort: 15m\n- [ ] beta | effort: 30m\n");
        put("done.md", "# Done\n");
        put("memory.md", "# Memory\n\n## Settings\ndaily_capacity: 4h\n");
        put("ideas.md", "# Ideas\n");
    }
    // A store that waits only briefly for another writer's hold on the vault.
    ScheduleStore& impatientStore()
    {
        ScheduleStoreOptions o = options();
        o.lockWaitMs = 100;
        ScheduleStore& s = makeStore(o);
        s.recompute();
        return s;
    }
    QMap<QString, QByteArray> documents() const
    {
        QMap<QString, QByteArray> all;
        for (const char* name : {"todos.md", "done.md", "memory.md", "ideas.md"})
            all.insert(name, get(name));
        return all;
    }
};

// Another writer (an agent's server in the middle of its own read-compare-replace) keeps the
// vault locked for longer than the store waits: every kind of store write refuses with the
// notice and leaves every document as it was; once the lock is let go, each goes through.
TEST_F(BusyVaultTest, EveryWriteRefusesWhileAnotherWriterHoldsTheVaultAndGoesThroughAfter)
{
    ScheduleStore& store = impatientStore();
    struct Case {
        const char* name;
        std::function<bool()> write;
    };
    const Case cases[] = {
        {"adding a task", [&] { return store.addTaskLine("- [ ] gamma"); }},
        {"ticking a task off", [&] { return store.completeTask(openOne("alpha")); }},
        {"a line in today's log", [&] { return store.appendToToday("> a note", false); }},
        {"a project in memory.md", [&] { return store.setProject("Launch", 1, std::nullopt); }},
        {"an idea", [&] { return store.addIdea("an idea", "its body").has_value(); }},
        {"closing the day", [&] { return store.closeDay({}); }},
    };
    const QMap<QString, QByteArray> before = documents();
    {
        // flock belongs to an open file description: this second one, in the same process,
        // excludes the store's as another program's would.
        const VaultLock holder(vaultDir());
        ASSERT_TRUE(holder.held());
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            store.setVaultNotice(std::nullopt);
            EXPECT_FALSE(c.write());
            EXPECT_EQ(notice(), busyVault);
            EXPECT_EQ(documents(), before);
            EXPECT_FALSE(CompletionJournal::pending(vaultDir()));
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QMap<QString, QByteArray> was = documents();
        store.setVaultNotice(std::nullopt);
        EXPECT_TRUE(c.write()) << notice();
        EXPECT_NE(documents(), was);
    }
    EXPECT_NE(get("todos.md").indexOf("- [x] alpha"), -1);
    EXPECT_NE(get("done.md").indexOf("- [x] alpha"), -1);
    EXPECT_FALSE(CompletionJournal::pending(vaultDir())) << "a completion that went through leaves no note";
}

// A completion whose process was killed after the tick and before the log entry left its note;
// the app opening the vault next logs the entry.
TEST_F(BusyVaultTest, ACompletionCutBeforeItsLogEntryIsFinishedWhenTheAppOpensTheVault)
{
    put("todos.md", "# Todos\n- [x] alpha | effort: 15m\n- [ ] beta | effort: 30m\n");
    CompletionJournal::Entry cut;
    cut.document = vault("todos.md");
    cut.line = "- [x] alpha | effort: 15m";
    cut.donePath = vault("done.md");
    cut.day = "2026-03-10";
    cut.title = "alpha";
    cut.block = {"- [x] alpha | effort: 15m | at: 09:30"};
    ASSERT_TRUE(CompletionJournal::write(vaultDir(), cut));

    ScheduleStore& store = startedStore();
    EXPECT_EQ(get("done.md"), "# Done\n\n## 2026-03-10\n- [x] alpha | effort: 15m | at: 09:30\n");
    EXPECT_FALSE(CompletionJournal::pending(vaultDir()));
    ASSERT_FALSE(store.doneLog().isEmpty());
    EXPECT_EQ(store.doneLog().first().entries.size(), 1) << "the store shows the log as finished";
}

} // namespace
