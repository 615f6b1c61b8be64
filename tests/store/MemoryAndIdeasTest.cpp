#include "OpsFixture.h"

#include "vault/IdeasParser.h"
#include "util/VaultLock.h"

#include <atomic>
#include <thread>

using namespace corvantis;
using namespace corvantis::test;

namespace {

class MemoryAndIdeasTest : public OpsFixture {};

TEST_F(MemoryAndIdeasTest, SettingsAndProjectsAreWrittenLineByLine)
{
    put("todos.md", "");
    ScheduleStore& store = readStore();
    // With no memory.md seeded, the first setting creates the document with its heading and
    // section. The 90 minutes are written as 1h 30m and must read back as 90.
    EXPECT_TRUE(store.setCapacity(90));
    EXPECT_EQ(get("memory.md").toStdString(), "# Memory\n\n## Settings\ndaily_capacity: 1h 30m\n");
    EXPECT_EQ(store.context().dailyCapacityMinutes, 90);
    EXPECT_EQ(pendingCommit(), "app: update memory"); // settings are the app's own writes, named so

    // Replaced without a recompute, so the calls below have to start from the text on disk; Home
    // and light would be lost if they wrote from what was read earlier.
    put("memory.md", "# Memory\n\n## Projects\n- Work | priority: 1\n- Home | priority: 2\n\n## Settings\nlight: 12-17\n");
    // "work" finds "Work" whatever the case, and the line is rewritten where it stands with the
    // caller's spelling. Garden is new and goes after the last project; without a deadline the
    // field is left out.
    EXPECT_TRUE(store.setProject("work", 3, QDate(2026, 4, 1)));
    EXPECT_TRUE(store.setProject("Garden", 4, std::nullopt));
    EXPECT_TRUE(store.setReminderDigest(false));
    EXPECT_EQ(get("memory.md"), "# Memory\n\n## Projects\n- work | priority: 3 | deadline: 2026-04-01\n- Home | priority: 2\n"
                                "- Garden | priority: 4\n\n## Settings\nlight: 12-17\nreminder_digest: off\n");
    const QByteArray before = get("memory.md");
    // An unknown project and a blank name both return true and change no byte: true means nothing
    // failed, not that something was written.
    EXPECT_TRUE(store.removeProject("nobody"));
    EXPECT_TRUE(store.setProject("  ", 1, std::nullopt));
    EXPECT_EQ(get("memory.md"), before);

    // The name is trimmed and compared without case, so this finds Home and leaves its priority 2
    // alone. Side is new and gets priority 4.
    store.saveProjectIfNew("  HOME\t");
    EXPECT_EQ(get("memory.md"), before);
    store.saveProjectIfNew("Side");
    EXPECT_TRUE(get("memory.md").contains("- Side | priority: 4\n"));

    // The four hours bound three blocks: deep_work 6-11, light 11-16, admin 16-20. The light line
    // already there is rewritten in place and the two missing keys are appended, so the file's
    // order is not the order of the day.
    EXPECT_TRUE(store.setEnergy(EnergyBlocks{6, 11, 16, 20}));
    EXPECT_TRUE(get("memory.md").endsWith("light: 11-16\nreminder_digest: off\ndeep_work: 6-11\nadmin: 16-20\n"));
    EXPECT_EQ(store.context().energy, (EnergyBlocks{6, 11, 16, 20}));
}

// An agent's capacity change holds the vault lock while it rewrites memory.md; the app's
// change waits for it and is made on the agent's text, so neither is lost.
TEST_F(MemoryAndIdeasTest, AnAgentsChangeLandingMeanwhileIsKept)
{
    put("todos.md", "");
    put("memory.md", "# Memory\n\n## Settings\ndaily_capacity: 4h\n");
    ScheduleStore& store = readStore();
    std::atomic<bool> holding{false};
    // The flag is raised under the lock and the test waits for it, so setProject surely meets a
    // held lock. The write comes after the pause: a store that read before it had the lock would
    // still see 4h and write that back.
    std::thread agent([&] {
        const VaultLock lock(vaultDir());
        holding = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        writeFile(vault("memory.md"), "# Memory\n\n## Settings\ndaily_capacity: 6h\n");
    });
    while (!holding)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(store.setProject("Launch", 1, std::nullopt));
    agent.join();
    EXPECT_EQ(get("memory.md").toStdString(), "# Memory\n\n## Settings\ndaily_capacity: 6h\n\n## Projects\n- Launch | priority: 1\n");
    // The store changed only a project, yet its context takes up the agent's 6h as 360 minutes.
    EXPECT_EQ(store.context().dailyCapacityMinutes, 360);
}

TEST_F(MemoryAndIdeasTest, AnUnreadableMemoryIsRefused)
{
    put("todos.md", "");
    // The bytes FF and FE never occur in UTF-8. Decoding the file and saving it again would
    // replace them, so the refusal has to leave it byte for byte.
    put("memory.md", QByteArray("# Memory\n\xff\xfe\n"));
    ScheduleStore& store = readStore();
    EXPECT_FALSE(store.setCapacity(60));
    EXPECT_EQ(notice(), "memory.md isn't readable right now — nothing was saved, retry shortly");
    EXPECT_EQ(get("memory.md"), QByteArray("# Memory\n\xff\xfe\n"));
}

TEST_F(MemoryAndIdeasTest, IdeasFromElsewhereSurviveAndDeletedOnesGo)
{
    put("todos.md", "");
    put("ideas.md", "# Ideas\n\n<!-- id: aaaa0001 created: 2026-03-01T09:00 -->\n## First\nbody one\n\n"
                    "<!-- id: aaaa0002 created: 2026-03-02T09:00 -->\n## Second\n");
    ScheduleStore& store = readStore();
    ASSERT_EQ(store.ideas().size(), 2);
    // An agent appends an idea after the store read the file.
    put("ideas.md", get("ideas.md") + "\n<!-- id: bbbb0001 created: 2026-03-03T09:00 -->\n## From agent\n");

    // The store's list does not hold bbbb0001 yet; writing the file from that list would drop the
    // agent's idea.
    EXPECT_TRUE(store.toggleIdeaPin("aaaa0001"));
    EXPECT_EQ(pendingCommit(), "app: update ideas");
    EXPECT_TRUE(store.deleteIdea("aaaa0002"));
    // Deleting an idea that is not there succeeds, since the wanted state already holds. Pinning
    // one fails without a notice; an edit, which carries typed text, fails with one.
    EXPECT_TRUE(store.deleteIdea("nope"));
    EXPECT_FALSE(store.toggleIdeaPin("nope"));
    EXPECT_EQ(store.vaultNotice(), std::nullopt);
    EXPECT_FALSE(store.updateIdea("nope", "x", "y"));
    EXPECT_EQ(notice(), "couldn't find that idea in ideas.md — it may have been deleted, nothing was saved");

    // Parsed from the file and not taken from the store, so this shows what was saved, in file
    // order.
    const IdeasFile file = IdeasParser::document(QString::fromUtf8(get("ideas.md")));
    QStringList ids;
    for (const Idea& idea : file.entries())
        ids.append(idea.id);
    EXPECT_EQ(ids, (QStringList{"aaaa0001", "bbbb0001"}));
    EXPECT_TRUE(file.entries().first().pinned);
    EXPECT_EQ(store.ideas().size(), 2);
}

TEST_F(MemoryAndIdeasTest, IdeasAreAddedPromotedAndDemoted)
{
    // The last line has no line break, so the first promotion must add one before its own line.
    put("todos.md", "- [ ] old thing | project: Home | carried: 3\n- [ ] keep");
    ScheduleStore& store = readStore();
    EXPECT_EQ(store.addIdea("  ", "\n "), std::nullopt);
    EXPECT_FALSE(QFile::exists(vault("ideas.md")));

    // Without a title the first line of the body serves as one, and the body still keeps that
    // line.
    const auto idea = store.addIdea("", "first | line\nsecond line");
    ASSERT_TRUE(idea);
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{8}$").match(idea->id).hasMatch());
    EXPECT_EQ(idea->title, "first | line");
    EXPECT_EQ(store.ideas().first().body, "first | line\nsecond line");
    // With the title cleared, the promotion has to take it from the body. The bar becomes a slash
    // because a bar separates the fields of a task line; the second line becomes an indented note.
    Idea untitled = *idea;
    untitled.title.clear();
    EXPECT_TRUE(store.promoteIdeaToTask(untitled, std::nullopt, false));
    // Lines that only repeat the title are dropped from the notes and the rest are trimmed, so of
    // three lines just "pack bags" is left.
    const auto titled = store.addIdea("Trip", "Trip\n   pack bags  \nTrip");
    ASSERT_TRUE(titled);
    EXPECT_TRUE(store.promoteIdeaToTask(*titled, QStringLiteral("Home"), true));
    EXPECT_EQ(todos(), "- [ ] old thing | project: Home | carried: 3\n- [ ] keep\n- [ ] first / line\n  second line\n"
                       "- [ ] Trip | project: Home\n  pack bags\n");
    EXPECT_EQ(store.ideas().size(), 1);

    // The new idea's body is put together from the task's fields: carried: 3 gives the rollovers,
    // project: Home the brackets, and the clock the date.
    ASSERT_TRUE(store.demoteToIdea(task("old thing")));
    QString body;
    for (const Idea& i : store.ideas())
        if (i.title == "old thing")
            body = i.body;
    EXPECT_EQ(body.toStdString(), "Moved out of todos.md on 2026-03-10 after 3 rollovers (Home).");
    EXPECT_FALSE(QString::fromStdString(todos()).contains("old thing"));
}

} // namespace

namespace {

// Serves both as seed and as the expected bytes after a refusal. The tests cut aaaa0003 with a sed
// range that runs to the end of the file, so it has to stay last.
const QByteArray threeIdeas = "# Ideas\n\n<!-- id: aaaa0001 created: 2026-03-01T09:00 -->\n## First\nbody one\n\n"
                              "<!-- id: aaaa0002 created: 2026-03-02T09:00 -->\n## Second\nbody two\n\n"
                              "<!-- id: aaaa0003 created: 2026-03-03T09:00 -->\n## Third\nbody three\n";

// Another program edits one idea and deletes another after the store read them; pinning a
// third keeps both of those changes.
TEST_F(MemoryAndIdeasTest, IdeasChangedOrDeletedElsewhereStaySo)
{
    put("todos.md", "");
    put("ideas.md", threeIdeas);
    ScheduleStore& store = readStore();
    ASSERT_EQ(store.ideas().size(), 3);
    sed("ideas.md", "s/body two/body two, sharpened elsewhere/");
    sed("ideas.md", "/id: aaaa0003/,$d");

    EXPECT_TRUE(store.toggleIdeaPin("aaaa0001"));
    // Only the first marker gains a field. The blank line left at the end by the sed cut stays
    // too, as the rest of the file is not reformatted.
    EXPECT_EQ(get("ideas.md").toStdString(), "# Ideas\n\n<!-- id: aaaa0001 created: 2026-03-01T09:00 pinned: true -->\n## First\nbody one\n\n"
                               "<!-- id: aaaa0002 created: 2026-03-02T09:00 -->\n## Second\nbody two, sharpened elsewhere\n\n");
    EXPECT_EQ(store.ideas().size(), 2);
}

// The person edits an idea that an agent changed meanwhile: the agent's text stays, the editor
// keeps its draft with the notice, and the store now shows the agent's text; saving again is a
// choice made knowingly. An idea deleted elsewhere is not written back by an edit either.
TEST_F(MemoryAndIdeasTest, AnEditOfAnIdeaChangedElsewhereIsRefused)
{
    put("todos.md", "");
    put("ideas.md", threeIdeas);
    ScheduleStore& store = readStore();
    sed("ideas.md", "s/body two/body two, by the agent/");
    const QByteArray outside = get("ideas.md");

    EXPECT_FALSE(store.updateIdea("aaaa0002", "Second", "my draft"));
    EXPECT_EQ(notice(), "that idea changed in ideas.md while you were editing it — nothing was saved, your draft is still open");
    EXPECT_EQ(get("ideas.md"), outside);
    QString shown;
    for (const Idea& i : store.ideas())
        if (i.id == "aaaa0002")
            shown = i.body;
    EXPECT_EQ(shown, "body two, by the agent");
    // The same call now succeeds because the refusal made the store take up the agent's text,
    // which is what the file still holds.
    EXPECT_TRUE(store.updateIdea("aaaa0002", "Second", "my draft"));
    EXPECT_TRUE(get("ideas.md").contains("## Second\nmy draft\n"));

    sed("ideas.md", "/id: aaaa0003/,$d");
    const QByteArray withoutThird = get("ideas.md");
    EXPECT_FALSE(store.updateIdea("aaaa0003", "Third", "rewritten"));
    EXPECT_EQ(notice(), "couldn't find that idea in ideas.md — it may have been deleted, nothing was saved");
    EXPECT_EQ(get("ideas.md"), withoutThird);
}

// The stale-task sweep shows a task; an agent completes it before the person moves it to
// ideas. Nothing moves: no idea is written for a task that stays.
TEST_F(MemoryAndIdeasTest, MovingATaskThatChangedMeanwhileWritesNoIdea)
{
    put("todos.md", "- [ ] old thing | project: Home | carried: 3\n- [ ] keep\n");
    put("ideas.md", threeIdeas);
    ScheduleStore& store = readStore();
    // Taken before the agent's call, so it describes the line as it was while open.
    const TodoItem shown = openOne("old thing");
    const QString reply = agent("complete_task", QJsonObject{{"title", "old thing"}});
    // Secures the premise: if the agent had not ticked the task, a refusal below would prove
    // nothing.
    ASSERT_TRUE(get("todos.md").startsWith("- [x] old thing")) << reply.toStdString();
    const std::string byAgent = todos();

    EXPECT_FALSE(store.demoteToIdea(shown));
    EXPECT_EQ(notice(), notFound);
    EXPECT_EQ(store.errorMessage(), std::nullopt);
    EXPECT_EQ(get("ideas.md"), threeIdeas);
    EXPECT_EQ(todos(), byAgent);
}

// The task goes while the store waits for the vault lock, after it found the task and before
// it wrote the idea: the idea it wrote is taken out again.
TEST_F(MemoryAndIdeasTest, AnIdeaIsTakenBackWhenItsTaskCannotBeRemoved)
{
    put("todos.md", "- [ ] old thing | carried: 3\n- [ ] keep\n");
    put("ideas.md", threeIdeas);
    ScheduleStore& store = readStore();
    const TodoItem shown = openOne("old thing");
    {
        SlowLockedWriter agent(vaultDir(), [](QString) { return QStringLiteral("- [ ] keep\n"); });
        EXPECT_FALSE(store.demoteToIdea(shown));
    }
    EXPECT_EQ(notice(), notFound);
    EXPECT_EQ(get("ideas.md"), threeIdeas);
    EXPECT_EQ(todos(), "- [ ] keep\n");
    EXPECT_EQ(store.ideas().size(), 3);
}

TEST_F(MemoryAndIdeasTest, AnIdeasFileThatCannotBeWrittenMovesNothing)
{
    put("todos.md", "- [ ] old thing\n");
    // The invalid byte makes ideas.md unwritable for the store. The idea is written before the
    // task is removed, so a failure here leaves the task in place.
    put("ideas.md", "# Ideas\n\xff\n");
    ScheduleStore& store = readStore();
    EXPECT_FALSE(store.demoteToIdea(openOne("old thing")));
    EXPECT_EQ(notice(), "couldn't write to ideas.md — nothing was moved");
    EXPECT_EQ(store.errorMessage(), std::nullopt);
    EXPECT_EQ(todos(), "- [ ] old thing\n");
}

} // namespace
