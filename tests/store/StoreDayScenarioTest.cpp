#include "OpsFixture.h"

#include "records/TaskSteps.h"

using namespace corvantis;
using namespace corvantis::test;

namespace {

class StoreDayScenarioTest : public OpsFixture {
protected:
    // The date stays 2026-03-10, so the scenario cannot cross midnight. Until the first call the
    // fixture's 09:30 holds.
    void at(int h, int m) { m_clock.set(QDateTime(QDate(2026, 3, 10), QTime(h, m))); }
    QStringList todayTitles()
    {
        QStringList out;
        for (const TodoItem& t : m_store->queue().today)
            out.append(t.title);
        return out;
    }
    // Searches today, then tomorrow, then the backlog, and takes the first match, so titles have
    // to be unique across the plan. A miss records a failure and returns a null id.
    QUuid planned(const QString& title)
    {
        for (const auto* list : {&m_store->queue().today, &m_store->queue().tomorrow, &m_store->queue().backlog})
            for (const TodoItem& t : *list)
                if (t.title == title)
                    return t.id;
        ADD_FAILURE() << "not planned: " << title.toStdString();
        return {};
    }
};

TEST_F(StoreDayScenarioTest, AWholeDay)
{
    put("todos.md", "# Todos");
    put("memory.md", "# Memory\n\n## Settings\ndaily_capacity: 4h\n");
    // Yesterday is closed, so that closing today makes a streak of 2.
    put("done.md", "# Done\n\n## 2026-03-09\n> closed 18:00 | shipped: 2 | diverted: 0 | scrapped: 0\n");
    ScheduleStore& store = readStore();

    // Morning: the day is planned from three new tasks and an agent's proposal.
    ASSERT_TRUE(store.addTask("write report | effort: 1h"));
    ASSERT_TRUE(store.addTask("review PR | effort: 30m", {"* [ ] read diff", "* [ ] comment"}));
    ASSERT_TRUE(store.addTask("plan trip | effort: 1h"));
    ASSERT_TRUE(store.addTask("long read | effort: 1h 30m"));
    // The store's writes end the file with a line break; an agent's line goes after it.
    put("todos.md", get("todos.md") + "- [?] tidy inbox | effort: 15m | by: claude\n");
    // The proposal was written behind the store's back and is seen only after a new read.
    store.recompute();
    EXPECT_EQ(todos(), "# Todos\n- [ ] write report | effort: 1h\n- [ ] review PR | effort: 30m\n  * [ ] read diff\n"
                       "  * [ ] comment\n- [ ] plan trip | effort: 1h\n- [ ] long read | effort: 1h 30m\n"
                       "- [?] tidy inbox | effort: 15m | by: claude\n");
    EXPECT_EQ(todayTitles().size(), 4);
    EXPECT_EQ(store.proposals().size(), 1);
    // 60 + 30 + 60 + 90 = 240 minutes, exactly the capacity of 4h. The proposal's 15 minutes do
    // not count while it is not accepted.
    EXPECT_EQ(store.dayFit(), (ScheduleStore::DayFit{240, 240, true}));
    EXPECT_FALSE(store.cautionActive());
    EXPECT_EQ(store.todayDoneDay(), std::nullopt);
    EXPECT_EQ(store.streakAfterClosing(), 2);

    // The report is timed and finished.
    store.startTimer(task("write report"));
    // 65 characters are the heading with its line break (8) and the task up to the minute (57);
    // what follows is not checked here.
    EXPECT_EQ(todos().substr(0, 65), "# Todos\n- [ ] write report | effort: 1h | timer: 2026-03-10 09:30");
    at(10, 15);
    ASSERT_TRUE(store.completeTask(task("write report")));
    EXPECT_EQ(todos().substr(0, 48), "# Todos\n- [x] write report | effort: 1h | spent:");
    EXPECT_NE(todos().find("- [x] write report | effort: 1h | spent: 45m\n"), std::string::npos);
    EXPECT_EQ(done(), "# Done\n\n## 2026-03-10\n- [x] write report | effort: 1h | spent: 45m | at: 10:15\n\n"
                      "## 2026-03-09\n> closed 18:00 | shipped: 2 | diverted: 0 | scrapped: 0\n");
    EXPECT_EQ(store.completedTodayCount(), 1);
    // Still 240: the finished report counts with its estimate of 60 minutes, not with the 45
    // spent.
    EXPECT_EQ(store.dayFit().plannedMinutes, 240);

    // The review's two steps are ticked, then it is done too.
    const QList<TaskStep> steps = TaskSteps::steps(task("review PR").notes);
    ASSERT_EQ(steps.size(), 2);
    // The steps are read once but the task anew for each call, since the first tick changes its
    // notes. The second step must still be found after that.
    EXPECT_TRUE(store.setStep(task("review PR"), steps[0], true));
    EXPECT_TRUE(store.setStep(task("review PR"), steps[1], true));
    EXPECT_NE(todos().find("- [ ] review PR | effort: 30m\n  * [x] read diff\n  * [x] comment\n"), std::string::npos);
    at(10, 40);
    ASSERT_TRUE(store.completeTask(task("review PR")));
    // No timer ran for the review, so it has no spent field. Its ticked steps are copied to the
    // log with it.
    EXPECT_EQ(done(), "# Done\n\n## 2026-03-10\n- [x] write report | effort: 1h | spent: 45m | at: 10:15\n"
                      "- [x] review PR | effort: 30m | at: 10:40\n  * [x] read diff\n  * [x] comment\n\n"
                      "## 2026-03-09\n> closed 18:00 | shipped: 2 | diverted: 0 | scrapped: 0\n");
    EXPECT_EQ(store.completedTodayCount(), 2);
    EXPECT_EQ(store.queue().completedToday.size(), 2);

    // The agent's proposal is taken; the trip moves to tomorrow.
    store.acceptProposal(task("tidy inbox"));
    EXPECT_NE(todos().find("\n- [ ] tidy inbox | effort: 15m | by: claude"), std::string::npos);
    EXPECT_TRUE(store.proposals().isEmpty());
    // Moving to tomorrow is stored as a defer date on the line; the line keeps its place in the
    // file.
    store.moveTaskToSection(planned("plan trip"), ScheduleStore::Section::tomorrow);
    EXPECT_NE(todos().find("\n- [ ] plan trip | effort: 1h | defer: 2026-03-11\n"), std::string::npos);
    EXPECT_FALSE(todayTitles().contains("plan trip"));
    EXPECT_TRUE(todayTitles().contains("tidy inbox"));

    // Evening: an hour is left, so the long read goes to tomorrow.
    at(21, 0);
    store.goAround();
    // The long read needs 90 minutes and does not fit, while the inbox with 15 does. The trip was
    // already deferred, so it gets no carried count.
    EXPECT_EQ(store.lastGoAround(), (ScheduleStore::GoAroundSummary{1, 1}));
    EXPECT_EQ(todos(), "# Todos\n- [x] write report | effort: 1h | spent: 45m\n- [x] review PR | effort: 30m\n"
                       "  * [x] read diff\n  * [x] comment\n- [ ] plan trip | effort: 1h | defer: 2026-03-11\n"
                       "- [ ] long read | effort: 1h 30m | defer: 2026-03-11 | carried: 1\n"
                       "- [ ] tidy inbox | effort: 15m | by: claude\n");
    EXPECT_EQ(todayTitles(), QStringList{"tidy inbox"});

    // The day is closed with the inbox left for tomorrow.
    at(21, 30);
    // Only the inbox is still planned for today, so it alone is deferred and carried; the long
    // read stays at carried: 1.
    store.closeDay({});
    EXPECT_EQ(todos(), "# Todos\n- [x] write report | effort: 1h | spent: 45m\n- [x] review PR | effort: 30m\n"
                       "  * [x] read diff\n  * [x] comment\n- [ ] plan trip | effort: 1h | defer: 2026-03-11\n"
                       "- [ ] long read | effort: 1h 30m | defer: 2026-03-11 | carried: 1\n"
                       "- [ ] tidy inbox | effort: 15m | by: claude | defer: 2026-03-11 | carried: 1\n");
    // The closing line ends today's section. Three tasks are deferred to tomorrow, but diverted is
    // 1: just the inbox was moved by the closing itself.
    EXPECT_EQ(done(), "# Done\n\n## 2026-03-10\n- [x] write report | effort: 1h | spent: 45m | at: 10:15\n"
                      "- [x] review PR | effort: 30m | at: 10:40\n  * [x] read diff\n  * [x] comment\n"
                      "> closed 21:30 | shipped: 2 | diverted: 1 | scrapped: 0\n\n"
                      "## 2026-03-09\n> closed 18:00 | shipped: 2 | diverted: 0 | scrapped: 0\n");
    EXPECT_TRUE(store.queue().today.isEmpty());
    ASSERT_TRUE(store.todayDoneDay());
    EXPECT_TRUE(store.todayDoneDay()->closed.value_or("").startsWith("21:30"));
    // Still 2, as before the closing: today is now in the log and is not counted twice.
    EXPECT_EQ(store.streakAfterClosing(), 2);
    // One commit takes the day's writes to both documents and names them.
    EXPECT_EQ(pendingCommit(), "app: update todos, update done");
}

} // namespace
