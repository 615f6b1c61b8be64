#include "OpsFixture.h"

#include "vault/BlockClass.h"

using namespace corvantis;
using namespace corvantis::test;

namespace {

class BatchOperationsTest : public OpsFixture {};

// What the store tells of refused board moves, for the place they were aimed at.
struct DropRefusals : QObject {
    QStringList said;
    explicit DropRefusals(ScheduleStore& store)
    {
        connect(&store, &ScheduleStore::dropRefused, this, [this](const QString& why) { said << why; });
    }
};

TEST_F(BatchOperationsTest, GoAroundDefersWhatNoLongerFitsInOneWrite)
{
    put("todos.md", "- [ ] small | effort: 30m\n- [ ] mid | effort: 1h");
    ScheduleStore& store = readStore();
    store.goAround();
    EXPECT_EQ(store.lastGoAround(), (ScheduleStore::GoAroundSummary{2, 0}));
    EXPECT_EQ(todos(), "- [ ] small | effort: 30m\n- [ ] mid | effort: 1h");
    EXPECT_EQ(pendingCommit(), "");

    // Over the day's capacity: the repeating task goes to tomorrow and keeps its carry count.
    put("todos.md", "- [ ] small | effort: 30m\n- [ ] big | effort: 3h | carried: 2\n- [ ] daily | effort: 2h | repeat: daily | carried: 1");
    store.recompute(); // as the watcher's report of the change would
    store.goAround();
    EXPECT_EQ(store.lastGoAround(), (ScheduleStore::GoAroundSummary{2, 1}));
    EXPECT_EQ(todos(), "- [ ] small | effort: 30m\n- [ ] big | effort: 3h | carried: 2\n"
                       "- [ ] daily | effort: 2h | repeat: daily | carried: 1 | defer: 2026-03-11");
    EXPECT_EQ(pendingCommit(), "app: update todos");

    // Late in the evening only the small one still fits.
    m_clock.set(QDateTime(QDate(2026, 3, 10), QTime(21, 0)));
    store.goAround();
    EXPECT_EQ(store.lastGoAround()->kept, 1);
    EXPECT_EQ(todos(), "- [ ] small | effort: 30m\n- [ ] big | effort: 3h | defer: 2026-03-11 | carried: 3\n"
                       "- [ ] daily | effort: 2h | repeat: daily | carried: 1 | defer: 2026-03-11");
    store.setLastGoAround(std::nullopt);
    EXPECT_EQ(store.lastGoAround(), std::nullopt);
}

TEST_F(BatchOperationsTest, ClosingTheDayAppliesEveryDecisionAndLogsTheClose)
{
    put("todos.md", "- [ ] scrap me | effort: 15m\n  * [ ] a step\n- [ ] to backlog | effort: 15m | timer: 2026-03-10 17:00\n"
                    "  backlog note\n- [ ] undecided | effort: 15m | carried: 2\n- [x] shipped | effort: 15m\n- [ ] last | effort: 15m");
    put("done.md", "## 2026-03-10\n- [x] shipped | effort: 15m | at: 09:00\n");
    m_clock.set(QDateTime(QDate(2026, 3, 10), QTime(17, 30)));
    ScheduleStore& store = readStore();
    ASSERT_EQ(store.queue().today.size(), 4);
    QHash<QUuid, ScheduleStore::EndOfDayChoice> decisions;
    decisions.insert(todayId("scrap me"), ScheduleStore::EndOfDayChoice::scrap);
    decisions.insert(todayId("to backlog"), ScheduleStore::EndOfDayChoice::backlog);
    decisions.insert(todayId("last"), ScheduleStore::EndOfDayChoice::scrap);
    store.closeDay(decisions);
    EXPECT_EQ(todos(), "- [ ] undecided | effort: 15m | defer: 2026-03-11 | carried: 3\n- [x] shipped | effort: 15m\n"
                       "- [ ] to backlog | effort: 15m | spent: 30m | defer: 2026-03-12\n  backlog note\n");
    EXPECT_EQ(done(), "## 2026-03-10\n- [x] shipped | effort: 15m | at: 09:00\n> scrapped: last\n> scrapped: scrap me\n"
                      "> closed 17:30 | shipped: 1 | diverted: 1 | scrapped: 2\n");
    EXPECT_TRUE(store.todayDoneDay()->closed.value_or("").startsWith("17:30"));
}

// Closed in the morning with room left: the day takes nothing more. The leftover sent to the
// backlog stays there, the rest waits for tomorrow, and neither a task due today, a task reopened
// nor a task dragged onto Today brings today's plan back. The next day plans afresh.
TEST_F(BatchOperationsTest, AClosedDayTakesNoMoreTasksUntilTheDateChanges)
{
    put("memory.md", "# Memory\n\n## Settings\ndaily_capacity: 4h\n");
    put("todos.md", "- [ ] report | effort: 1h\n- [ ] park it | effort: 30m\n- [ ] call | effort: 15m\n"
                    "- [x] shipped | effort: 15m\n- [ ] later | effort: 30m | defer: 2026-03-11\n");
    put("done.md", "## 2026-03-10\n- [x] shipped | effort: 15m | at: 09:00\n");
    m_clock.set(QDateTime(QDate(2026, 3, 10), QTime(9, 56)));
    ScheduleStore& store = readStore();
    const auto titles = [](const QList<TodoItem>& list) {
        QStringList out;
        for (const TodoItem& t : list)
            out.append(t.title);
        return out;
    };
    ASSERT_EQ(titles(store.queue().today), (QStringList{"report", "park it", "call"}));
    ASSERT_TRUE(store.closeDay({{todayId("park it"), ScheduleStore::EndOfDayChoice::backlog}}));
    ASSERT_TRUE(store.todayDoneDay() && store.todayDoneDay()->closed);
    EXPECT_EQ(titles(store.queue().today), QStringList{});
    EXPECT_EQ(titles(store.queue().tomorrow), (QStringList{"report", "call", "later"}));
    EXPECT_EQ(titles(store.queue().backlog), QStringList{"park it"});
    EXPECT_EQ(titles(store.queue().completedToday), QStringList{"shipped"});

    // A task due today, added after the close, waits for tomorrow; so does one reopened.
    ASSERT_TRUE(store.addTask("urgent | effort: 15m | deadline: 2026-03-10"));
    store.uncompleteTask(task("shipped"));
    EXPECT_EQ(titles(store.queue().today), QStringList{});
    EXPECT_TRUE(titles(store.queue().tomorrow).contains("urgent"));
    EXPECT_TRUE(titles(store.queue().tomorrow).contains("shipped"));

    // Dragged onto Today, a task stays where it was, and the person is told why, where they
    // dropped it (not as a notice about the files).
    const std::string before = todos();
    const DropRefusals refused(store);
    store.moveTaskToSection(idOf(store.queue().tomorrow, "call"), ScheduleStore::Section::today);
    EXPECT_EQ(todos(), before);
    EXPECT_EQ(refused.said.join('|').toStdString(), BoardMoves::closedDayNotice().toStdString());
    EXPECT_NE(store.vaultNotice(), BoardMoves::closedDayNotice());

    // Within tomorrow the order the plan keeps still moves: the plan asked is the closed day's.
    const QList<TodoItem> tomorrow = store.queue().tomorrow;
    const QUuid call = idOf(tomorrow, "call");
    const int reportAt = int(titles(tomorrow).indexOf("report"));
    ASSERT_TRUE(store.canReorder(call, reportAt, ScheduleStore::Section::tomorrow));
    store.moveTask(call, reportAt, ScheduleStore::Section::tomorrow);
    EXPECT_EQ(store.vaultNotice(), std::nullopt);
    EXPECT_LT(todos().find("- [ ] call"), todos().find("- [ ] report"));

    // After midnight the clock's tick plans the new day without any change to the files.
    m_clock.set(QDateTime(QDate(2026, 3, 11), QTime(0, 5)));
    store.tick();
    EXPECT_TRUE(titles(store.queue().today).contains("report"));
    EXPECT_TRUE(titles(store.queue().today).contains("later"));
    EXPECT_FALSE(titles(store.queue().today).contains("park it"));
}

// Once the day is closed there is nothing to re-pack: a re-plan asked for anyway (from the tray,
// the key, the command line) writes nothing and leaves no summary, not even one counting the
// tasks the close left undeferred for tomorrow's plan as "kept". The next day takes it again.
TEST_F(BatchOperationsTest, AClosedDayIsNotReplanned)
{
    put("memory.md", "# Memory\n\n## Settings\ndaily_capacity: 1h\n");
    put("todos.md", "- [ ] report | effort: 1h\n- [ ] overflow | effort: 30m\n");
    m_clock.set(QDateTime(QDate(2026, 3, 10), QTime(16, 0)));
    ScheduleStore& store = readStore();
    ASSERT_EQ(store.goAroundRefusal(), std::nullopt);
    ASSERT_EQ(store.queue().today.size(), 1) << "the overflow waits on tomorrow's list, undeferred";
    ASSERT_TRUE(store.closeDay({}));
    EXPECT_EQ(store.goAroundRefusal(), BatchOperations::closedDayRefusal());

    const std::string before = todos();
    store.setVaultNotice(std::nullopt);
    EXPECT_FALSE(store.goAround());
    EXPECT_EQ(todos(), before);
    EXPECT_EQ(store.lastGoAround(), std::nullopt);
    EXPECT_EQ(store.vaultNotice(), std::nullopt) << "the asker tells the person, not the day's notice line";

    // After midnight the new day is open to a re-plan again.
    m_clock.set(QDateTime(QDate(2026, 3, 11), QTime(8, 0)));
    store.tick();
    EXPECT_EQ(store.goAroundRefusal(), std::nullopt);
    EXPECT_TRUE(store.goAround());
    EXPECT_TRUE(store.lastGoAround());

    // Files that can't be read give nothing to re-plan from.
    QFile::remove(vault("todos.md"));
    store.setLastGoAround(std::nullopt);
    store.recompute();
    ASSERT_TRUE(store.errorMessage());
    EXPECT_EQ(store.goAroundRefusal(), BatchOperations::unreadableRefusal());
    EXPECT_FALSE(store.goAround());
    EXPECT_EQ(store.lastGoAround(), std::nullopt);
}

TEST_F(BatchOperationsTest, AClosedDayWithNothingOpenStillLogsTheClose)
{
    put("todos.md", "- [x] shipped | effort: 15m");
    put("done.md", "## 2026-03-10\n- [x] shipped | effort: 15m | at: 09:00\n");
    ScheduleStore& store = readStore();
    store.closeDay({});
    EXPECT_EQ(todos(), "- [x] shipped | effort: 15m");
    EXPECT_EQ(done(), "## 2026-03-10\n- [x] shipped | effort: 15m | at: 09:00\n> closed 09:30 | shipped: 1 | diverted: 0 | scrapped: 0\n");
}

} // namespace

namespace {

// "Keep the first, scrap the second" of two "Call mum" rows, with an agent's line landing above
// them before the person closes: the batch finds neither where the sheet read it and refuses
// whole, whichever way the sheet hands its choices over.
TEST_F(BatchOperationsTest, TwinsThatMovedUnderTheSheetRefuseTheClose)
{
    put("todos.md", "- [ ] Call mum | effort: 15m\n  about Sunday\n- [ ] Call mum | effort: 15m\n  about the car\n");
    put("done.md", "## 2026-03-10\n");
    ScheduleStore& store = readStore();
    const QList<TodoItem> rows = store.queue().today;
    ASSERT_EQ(rows.size(), 2);
    sed("todos.md", "1i - [ ] agent's | by: claude");
    const std::string after = todos();

    QHash<QUuid, ScheduleStore::EndOfDayChoice> byId;
    byId.insert(rows[1].id, ScheduleStore::EndOfDayChoice::scrap);
    EXPECT_FALSE(store.closeDay(byId));
    EXPECT_EQ(notice(), batchChanged);
    store.setVaultNotice(std::nullopt);
    EXPECT_FALSE(store.closeDayAsShown({{rows[0], ScheduleStore::EndOfDayChoice::tomorrow},
                                        {rows[1], ScheduleStore::EndOfDayChoice::scrap}}));
    EXPECT_EQ(notice(), batchChanged);
    EXPECT_EQ(todos(), after);
    EXPECT_EQ(done(), "## 2026-03-10\n");

    // The sheet, read again, closes the day as chosen.
    const QList<TodoItem> fresh = store.queue().today;
    ASSERT_EQ(fresh.size(), 3);
    EXPECT_TRUE(store.closeDayAsShown({{fresh[0], ScheduleStore::EndOfDayChoice::backlog},
                                       {fresh[1], ScheduleStore::EndOfDayChoice::tomorrow},
                                       {fresh[2], ScheduleStore::EndOfDayChoice::scrap}}));
    EXPECT_EQ(todos(), "- [ ] Call mum | effort: 15m | defer: 2026-03-11 | carried: 1\n  about Sunday\n"
                       "- [ ] agent's | by: claude | defer: 2026-03-12\n");
    EXPECT_EQ(done(), "## 2026-03-10\n> scrapped: Call mum\n> closed 09:30 | shipped: 0 | diverted: 1 | scrapped: 1\n");
}

// An agent starts the task marked Scrap while the sheet is open: its line (and its id) change,
// so the choice no longer names a task on today's list, and the close is refused rather than
// sending the task to tomorrow unasked.
TEST_F(BatchOperationsTest, AChoiceForATaskThatChangedIsRefused)
{
    put("todos.md", "- [ ] prune roses | effort: 30m\n- [ ] water lawn | effort: 15m\n");
    put("done.md", "## 2026-03-10\n");
    ScheduleStore& store = readStore();
    QHash<QUuid, ScheduleStore::EndOfDayChoice> choices;
    choices.insert(todayId("prune roses"), ScheduleStore::EndOfDayChoice::scrap);
    const QList<TodoItem> rows = store.queue().today;

    const QString reply = agent("start_task", QJsonObject{{"title", "prune roses"}});
    ASSERT_TRUE(get("todos.md").contains("started:")) << reply.toStdString();
    store.recompute(); // as the watcher's report of the agent's write would
    const std::string byAgent = todos();

    EXPECT_FALSE(store.closeDay(choices));
    EXPECT_EQ(notice(), batchChanged);
    EXPECT_FALSE(store.closeDayAsShown({{rows[0], ScheduleStore::EndOfDayChoice::scrap},
                                        {rows[1], ScheduleStore::EndOfDayChoice::tomorrow}}));
    EXPECT_EQ(todos(), byAgent);
    EXPECT_EQ(done(), "## 2026-03-10\n");
}

// done.md turns unwritable while the sheet is open: nothing of the close happens, the sheet
// stays with the notice, and the tasks are as they were.
TEST_F(BatchOperationsTest, ACloseThatCannotBeLoggedChangesNothing)
{
    put("todos.md", "- [ ] scrap me | effort: 15m\n- [ ] defer me | effort: 15m\n");
    put("done.md", "## 2026-03-10\n- [x] shipped | at: 09:00\n");
    ScheduleStore& store = readStore();
    QHash<QUuid, ScheduleStore::EndOfDayChoice> choices;
    choices.insert(todayId("scrap me"), ScheduleStore::EndOfDayChoice::scrap);
    sed("done.md", "1i \\xff\\xfe");
    const QByteArray log = get("done.md");

    EXPECT_FALSE(store.closeDay(choices));
    EXPECT_EQ(notice(), "done.md can't take today's close right now — nothing was changed, retry shortly");
    EXPECT_EQ(todos(), "- [ ] scrap me | effort: 15m\n- [ ] defer me | effort: 15m\n");
    EXPECT_EQ(get("done.md"), log);
}

} // namespace
