#include "OpsFixture.h"

#include "util/VaultLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <thread>

using namespace corvantis;
using namespace corvantis::test;

namespace {

class StoreOpsRefusalTest : public OpsFixture {};

TEST_F(StoreOpsRefusalTest, ACompletionWaitsForAReadableDoneLog)
{
    put("todos.md", "- [ ] finish | effort: 15m");
    // FF is not valid UTF-8, so the log cannot be read. Ticking the task first would leave a
    // completion that no log records.
    put("done.md", QByteArray("## 2026-03-09\n\xff\n"));
    ScheduleStore& store = readStore();
    EXPECT_FALSE(store.completeTask(task("finish")));
    EXPECT_EQ(notice(), "done.md isn't readable right now — the task stays open, retry shortly");
    EXPECT_EQ(todos(), "- [ ] finish | effort: 15m");
    // A refused change must not schedule a commit either.
    EXPECT_EQ(pendingCommit(), "");
}

// A cloud placeholder stands for a document not settled yet, whatever it is: a link standing
// there, even one that leads nowhere, keeps every write path off the document it stands for.
TEST_F(StoreOpsRefusalTest, AnyPlaceholderBesideADocumentKeepsItsWritesOff)
{
    struct Case {
        const char* document;
        bool documentThere; // or only the placeholder
        std::function<bool(ScheduleStore&)> change;
        std::string notice;
    };
    // In the first three cases only the placeholder is there, and a store that took the document
    // for missing might create a new one. done.md stays in place and readable, so there the
    // placeholder alone has to stop the write.
    const Case cases[] = {
        {"todos.md", false, [](ScheduleStore& s) { return s.addTaskLine("- [ ] new"); },
         "todos.md isn't readable right now — nothing was written, retry shortly"},
        {"memory.md", false, [](ScheduleStore& s) { return s.setCapacity(60); },
         "memory.md isn't readable right now — nothing was saved, retry shortly"},
        {"ideas.md", false, [](ScheduleStore& s) { return s.addIdea("Idea", "body").has_value(); },
         "ideas.md isn't readable right now — nothing was saved, retry shortly"},
        {"done.md", true, [this](ScheduleStore& s) { return s.completeTask(task("finish")); },
         "done.md isn't readable right now — the task stays open, retry shortly"},
    };
    for (const bool dangling : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.document) + (dangling ? ", a link to nowhere as placeholder" : ""));
            // Each round starts from an empty folder; a placeholder left from the round before
            // would refuse the wrong document.
            ASSERT_TRUE(QDir(vaultDir()).removeRecursively());
            put("todos.md", "- [ ] finish | effort: 15m\n");
            put("done.md", "## 2026-03-09\n");
            put("memory.md", "# Memory\n");
            put("ideas.md", "# Ideas\n");
            // Read before the placeholder appears, so the store has good text in memory and must
            // notice the obstacle when it writes.
            ScheduleStore& store = readStore();
            const QString document = vault(c.document);
            const QString placeholder = vault(QStringLiteral(".") + c.document + ".icloud");
            const QByteArray before = c.documentThere ? readFile(document) : QByteArray();
            if (!c.documentThere) {
                ASSERT_TRUE(QFile::remove(document));
            }
            if (dangling) {
                // The link's target does not exist, so a check that follows links reports no file.
                // The placeholder has to be found as a directory entry.
                ASSERT_TRUE(QFile::link(vault("nowhere"), placeholder));
            } else {
                put(QStringLiteral(".") + c.document + ".icloud", "");
            }
            // Clears what the read may have set, so the notice compared below comes from this
            // change.
            store.setVaultNotice(std::nullopt);
            EXPECT_FALSE(c.change(store));
            EXPECT_EQ(notice(), c.notice);
            EXPECT_EQ(QFileInfo::exists(document), c.documentThere);
            if (c.documentThere) {
                EXPECT_EQ(readFile(document), before);
            }
            if (c.document != std::string("todos.md")) {
                EXPECT_EQ(todos(), "- [ ] finish | effort: 15m\n");
            }
            EXPECT_FALSE(QFileInfo::exists(vault("nowhere"))) << "nothing is made through the placeholder";
            // The store goes before the next round deletes the folder it works on.
            m_store.reset();
        }
    }
}

// A change that lands while the batch waits to write refuses the whole batch: the outside text
// is kept, nothing is retried, and the close-out logs nothing.
TEST_F(StoreOpsRefusalTest, ABatchRefusedByAConcurrentWriteLeavesNoMarkers)
{
    put("todos.md", "- [ ] one | effort: 15m\n- [ ] two | effort: 15m");
    put("done.md", "## 2026-03-10\n");
    ScheduleStore& store = readStore();
    std::atomic<bool> holding{false};
    std::thread agent([&] {
        const VaultLock lock(vaultDir());
        holding = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // The agent only adds a line and leaves both tasks as they were; that is still enough to
        // refuse the batch.
        writeFile(vault("todos.md"), "- [ ] one | effort: 15m\n- [ ] two | effort: 15m\n- [ ] agent's | by: claude");
    });
    while (!holding)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Without the refusal both tasks would be deferred to tomorrow and a closing line logged, so
    // the two texts below show that neither half was written.
    store.closeDay({});
    agent.join();
    EXPECT_EQ(todos(), "- [ ] one | effort: 15m\n- [ ] two | effort: 15m\n- [ ] agent's | by: claude");
    EXPECT_EQ(done(), "## 2026-03-10\n");
    EXPECT_EQ(notice(), "your files changed while that was saving — nothing was written, retry shortly");
}

// An attach: token written by someone else can name any path; removing the task must not
// delete what it names outside the attachments folder.
TEST_F(StoreOpsRefusalTest, RemovingATaskNeverDeletesFilesOutsideTheAttachmentsFolder)
{
    QDir().mkpath(vault("attachments"));
    put("notes.txt", "precious");
    ASSERT_TRUE(writeFile(home() + "/outside.txt", "precious too"));
    ASSERT_TRUE(QFile::link(home() + "/outside.txt", vault("attachments/aaaa0001-link.txt")));
    // Three ways out of the folder: a path that climbs with "..", an absolute path, and a link
    // inside the folder whose target is outside.
    put("todos.md", "- [ ] bad | attach: attachments/../notes.txt; " + (home() + "/outside.txt").toUtf8()
                        + "; attachments/aaaa0001-link.txt\n- [ ] keep");
    ScheduleStore& store = readStore();
    store.removeTask(task("bad"));
    // The task itself is removed all the same; only the files it names are spared.
    EXPECT_EQ(todos(), "- [ ] keep");
    EXPECT_EQ(get("notes.txt"), "precious");
    EXPECT_EQ(readFile(home() + "/outside.txt"), "precious too");
    // The link stays as well, not just the file it points to.
    EXPECT_TRUE(QFileInfo(vault("attachments/aaaa0001-link.txt")).isSymLink());
}

} // namespace
