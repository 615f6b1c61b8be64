/*
 * Checks what one read pass makes of the vault's documents: tasks, plan, log, ideas, context,
 * messages and hand-offs. Most tests write files, let a store read them with recompute(), change
 * something and compare the readings after the next pass. The store is not started here, so an
 * outside edit is seen only when a test calls recompute(), while the store's own writes update its
 * readings themselves. The later tests guard what is carried from pass to pass by comparing the
 * store with a second one that reads the same files from nothing. Unless a test moves the clock,
 * it stands at 09:30 on 2026-03-10.
 */
#include "StoreFixture.h"

#include "vault/Repeat.h"

#include <fcntl.h>
#include <sys/stat.h>


using namespace corvantis;
using namespace corvantis::test;

namespace {

class StoreReadPassTest : public StoreFixture {
protected:
    // The files must be written before this call, since it runs the first pass at once. What that
    // pass finds is the starting point for change signals and for hand-offs that count as new.
    ScheduleStore& readStore()
    {
        ScheduleStore& s = makeStore();
        s.recompute();
        return s;
    }
};

// The usual vault is shown with a tilde, while a folder given as override is written out in full,
// even though it lies in the same home folder.
TEST_F(StoreReadPassTest, AVaultWithoutTodosSaysWhereToCreateIt)
{
    QDir().mkpath(vaultDir());
    EXPECT_EQ(readStore().errorMessage(), "no todos.md in ~/scheduler — create it, then retry");
    ScheduleStoreOptions scratch = options();
    scratch.vaultOverride = home() + "/scratch";
    ScheduleStore& s = makeStore(scratch);
    s.recompute();
    EXPECT_EQ(s.errorMessage(), "no todos.md in " + home() + "/scratch — create it, then retry");
    EXPECT_EQ(s.mode(), StoreMode::scratch);
}

// A document that can't be decoded must not empty the readings: the pass stops with a message and
// the lines of the last good pass stay.
TEST_F(StoreReadPassTest, UnreadableDocumentsStopThePass)
{
    put("todos.md", "- [ ] a\n");
    ScheduleStore& store = readStore();
    // The bytes ff and fe can't occur in UTF-8, so the text can't be decoded.
    put("todos.md", "- [ ] \xff\xfe broken\n");
    store.recompute();
    EXPECT_EQ(store.errorMessage(), "couldn't read your files — check ~/scheduler, then retry");
    // The last, empty entry is what follows the final line break. It is kept in the raw lines, so
    // a file ending in a line break has one entry more than it has visible lines.
    EXPECT_EQ(store.rawTodoLines(), (QStringList{"- [ ] a", ""}));
    // A retry that reads clears the message.
    put("todos.md", "- [ ] b\n");
    store.recompute();
    EXPECT_EQ(store.errorMessage(), std::nullopt);
}

// If the two characters were taken as two breaks, an empty line would part each task from its
// note. If only the line feed were taken, a carriage return would stay at the end of each field.
TEST_F(StoreReadPassTest, CarriageReturnLineFeedIsOneLineBreak)
{
    put("todos.md", "- [ ] a | effort: 30m\r\n  a note\r\n- [ ] b\r\n");
    ScheduleStore& store = readStore();
    EXPECT_EQ(store.rawTodoLines(), (QStringList{"- [ ] a | effort: 30m", "  a note", "- [ ] b", ""}));
    ASSERT_EQ(store.admittedTodos().size(), 2);
    // The note loses its indentation here, though the raw line above keeps it.
    EXPECT_EQ(store.admittedTodos()[0].notes, QStringList{"a note"});
    // Without memory.md the defaults plan the day.
    EXPECT_EQ(store.context().dailyCapacityMinutes, 240);
    EXPECT_EQ(store.context().energy, EnergyBlocks{});
}

// Most readings combine several files or depend on the date, so the vault is filled with entries
// that differ in just one respect, such as logged today against logged yesterday.
TEST_F(StoreReadPassTest, DerivedReadingsFollowTheDocuments)
{
    put("todos.md", "- [ ] open one | effort: 30m\n- [x] done today\n- [x] done earlier\n- [?] a proposal | by: claude\n"
                    "- [x] gone soon | remove: claude\n- [ ] leave me | remove: codex\n");
    put("done.md", "## 2026-03-10\n- [x] done today | at: 09:00\n- [x] gone from todos | at: 09:10\n\n"
                   "## 2026-03-09\n- [x] done earlier | at: 10:00\n");
    put("briefing.md", "# Briefing 2026-03-10\n\n  Ship it.  \n");
    put("ideas.md", "# Ideas\n\n<!-- id: same created: 2026-03-01T10:00 -->\n## Old\n\n"
                    "<!-- id: same created: 2026-03-05T10:00 -->\n## New\n\n"
                    "<!-- id: pin created: 2026-01-01T10:00 pinned: true -->\n## Pinned\n");
    ScheduleStore& store = readStore();
    EXPECT_EQ(store.completedTodayCount(), 2);
    EXPECT_EQ(store.totalTodayCount(), 2 + store.queue().today.size());
    ASSERT_EQ(store.queue().completedToday.size(), 1);
    EXPECT_EQ(store.queue().completedToday[0].title, "done today");
    // The heading's date must be today's, and the spaces and blank line around the body are
    // trimmed away.
    EXPECT_EQ(store.briefing(), "Ship it.");
    ASSERT_EQ(store.proposals().size(), 1);
    // Requests on open and done tasks alike, in file order.
    ASSERT_EQ(store.removalRequests().size(), 2);
    EXPECT_EQ(store.removalRequests()[0].title, "gone soon");
    EXPECT_EQ(store.removalRequests()[1].title, "leave me");
    EXPECT_EQ(store.doneLog().first().date, "2026-03-10");
    ASSERT_EQ(store.ideas().size(), 3);
    // A pinned idea comes first although it is the oldest here. The others follow with the newest
    // first, so 5 March stands before 1 March.
    EXPECT_EQ(store.ideas()[0].title, "Pinned");
    EXPECT_EQ(store.ideas()[1].title, "New");
    // Ids are settled in file order, before sorting. "Old" stands first in the file and keeps the
    // id, although it ends up last in the list, and "New" gets another.
    EXPECT_EQ(store.ideas()[2].id, "same"); // the first keeps its id
    EXPECT_NE(store.ideas()[1].id, "same");

    put("briefing.md", "# Briefing 2026-03-09\nYesterday's.\n");
    store.recompute();
    // The heading now names the day before, so there is no briefing at all rather than an old one.
    EXPECT_EQ(store.briefing(), std::nullopt);
}

// Listeners redo work on each signal, so a pass over unchanged text must stay quiet about
// everything but the plan.
TEST_F(StoreReadPassTest, AnUnchangedPassNotifiesOnlyThePlan)
{
    put("todos.md", "- [ ] a\n- [?] b | by: claude\n");
    put("memory.md", "# Memory\n");
    put("done.md", "## 2026-03-09\n- [x] old | at: 10:00\n");
    put("ideas.md", "# Ideas\n\n<!-- id: one created: 2026-03-01T10:00 -->\n## An idea\n");
    ScheduleStore& store = readStore();
    // The counters are connected after the first pass, whose signals would otherwise be counted
    // too.
    int lines = 0, context = 0, ideas = 0, plan = 0, tasks = 0, proposals = 0, log = 0;
    QObject::connect(&store, &ScheduleStore::rawTodoLinesChanged, [&] { ++lines; });
    QObject::connect(&store, &ScheduleStore::contextChanged, [&] { ++context; });
    QObject::connect(&store, &ScheduleStore::ideasChanged, [&] { ++ideas; });
    QObject::connect(&store, &ScheduleStore::queueChanged, [&] { ++plan; });
    QObject::connect(&store, &ScheduleStore::admittedTodosChanged, [&] { ++tasks; });
    QObject::connect(&store, &ScheduleStore::proposalsChanged, [&] { ++proposals; });
    QObject::connect(&store, &ScheduleStore::doneLogChanged, [&] { ++log; });
    store.recompute();
    EXPECT_EQ(lines, 0);
    EXPECT_EQ(context, 0);
    EXPECT_EQ(ideas, 0);
    EXPECT_EQ(tasks, 0);
    EXPECT_EQ(proposals, 0);
    // The log read from the same text keeps its entries, ids included.
    EXPECT_EQ(log, 0);
    EXPECT_EQ(plan, 1);
}

// At 09:30 a reminder for 09:20 is ten minutes late, which is within the quarter hour. The other
// lies two days ahead, and just one of the two is handed over.
TEST_F(StoreReadPassTest, RemindersAreHandedToTheDeskFromAQuarterHourBack)
{
    put("todos.md", "- [ ] call back | remind: 2026-03-10 09:20\n- [ ] far off | remind: 2026-03-12 10:30\n");
    put("memory.md", "## Settings\nreminder_digest: off\n");
    ScheduleStore& store = readStore();
    EXPECT_FALSE(store.reminderDigest());
    ASSERT_EQ(neighbours.plannedReminders().size(), 1);
}

// A hand-off is reported when it goes from open to done between two passes, not for merely being
// done. Without that rule each start of the app would report old hand-offs again.
TEST_F(StoreReadPassTest, HandOffsThatBecameDoneAreReportedOnce)
{
    const QString id = "7D444840-9DC0-11D1-B245-5FFDCE74FAD2";
    put("todos.md", ("- [x] earlier hand-off | collab: " + id + "\n").toUtf8());
    ScheduleStore& store = readStore();
    QList<QUuid> reported;
    store.onCollabTaskDone = [&](const QUuid& u) { reported.append(u); };
    store.recompute();
    EXPECT_TRUE(reported.isEmpty()); // done before the first pass: nothing new
    // The same id now stands on an open task. The store has to see it open once before the next
    // tick can count as news.
    put("todos.md", ("- [ ] hand-off | collab: " + id + "\n").toUtf8());
    store.recompute();
    put("todos.md", ("- [x] hand-off | collab: " + id + "\n").toUtf8());
    store.recompute();
    // A further pass over the same ticked line must add nothing to the list.
    store.recompute();
    EXPECT_EQ(reported, QList<QUuid>{QUuid(id)});
}

} // namespace

namespace {

TEST_F(StoreReadPassTest, ARepeatWhoseDayHasComeIsReopenedAndPlannedInTheSamePass)
{
    put("todos.md", "- [x] water plants | repeat: daily | defer: 2026-03-10\n- [ ] other\n");
    ScheduleStore& store = readStore();
    // The defer day is today, so the pass unticks the task, takes the defer field away and writes
    // the file back. The count of two admitted tasks shows that the same pass already reads the
    // reopened line.
    EXPECT_EQ(get("todos.md"), "- [ ] water plants | repeat: daily\n- [ ] other\n");
    EXPECT_EQ(store.admittedTodos().size(), 2);
    EXPECT_TRUE(store.armedRepeats().isEmpty());
    // The change came from the pass itself and not from a user's command, yet it is committed
    // under the app's name like other own writes.
    ASSERT_TRUE(waitFor([&] { return git(vaultDir(), {"log", "--format=%s"}).trimmed() == "app: update todos"; }));
}

// A pass moves repeats along only on the lines changed since the last quiet one on the same
// day: outside edits, days that come and line breaks of either kind give what a whole pass
// gives.
TEST_F(StoreReadPassTest, RepeatsMoveAlongAfterEveryEditAndDayAsAWholePassMovesThem)
{
    // Each step goes on from the file the step before it left, so their order matters. Without a
    // put, only the date can make the pass change anything.
    struct Step {
        const char* name;
        QDate day;
        std::optional<QString> put; // an outside edit of todos.md, made before the pass
        QString expected;
    };
    // On 10 March neither repeat is due: "a" waits for the 11th and "c" for the 12th, so the first
    // two passes must leave the text as it is.
    const QString quiet = "# Todos\n- [x] a | repeat: daily | defer: 2026-03-11\n- [ ] b\n"
                          "- [x] c | repeat: daily | defer: 2026-03-12\n";
    // The task "d" shows the whole round. It is ticked without a defer day on the 10th and gets
    // 2026-03-11, then on the 11th it is opened again and loses the field. "c" stays ticked that
    // day, since its own day is the 12th. The steps with CR LF must come back with CR LF, on
    // changed lines too.
    const std::vector<Step> steps{
        {"nothing to move", QDate(2026, 3, 10), quiet, quiet},
        {"the same lines again", QDate(2026, 3, 10), std::nullopt, quiet},
        {"a done repeat added below, a line above it edited", QDate(2026, 3, 10),
         "# Todos\n- [x] a | repeat: daily | defer: 2026-03-11\n- [ ] b, edited\n"
         "- [x] c | repeat: daily | defer: 2026-03-12\n- [x] d | repeat: daily\n",
         "# Todos\n- [x] a | repeat: daily | defer: 2026-03-11\n- [ ] b, edited\n"
         "- [x] c | repeat: daily | defer: 2026-03-12\n- [x] d | repeat: daily | defer: 2026-03-11\n"},
        {"the next day, no edit", QDate(2026, 3, 11), std::nullopt,
         "# Todos\n- [ ] a | repeat: daily\n- [ ] b, edited\n"
         "- [x] c | repeat: daily | defer: 2026-03-12\n- [ ] d | repeat: daily\n"},
        {"CR LF, a done repeat added between unchanged lines", QDate(2026, 3, 11),
         "# Todos\r\n- [ ] a | repeat: daily\r\n- [x] e | repeat: daily\r\n- [ ] b, edited\r\n"
         "- [x] c | repeat: daily | defer: 2026-03-12\r\n- [ ] d | repeat: daily\r\n",
         "# Todos\r\n- [ ] a | repeat: daily\r\n- [x] e | repeat: daily | defer: 2026-03-12\r\n- [ ] b, edited\r\n"
         "- [x] c | repeat: daily | defer: 2026-03-12\r\n- [ ] d | repeat: daily\r\n"},
        {"a task moved to another day's place, the next day", QDate(2026, 3, 12),
         "# Todos\r\n- [x] c | repeat: daily | defer: 2026-03-12\r\n- [ ] a | repeat: daily\r\n"
         "- [x] e | repeat: daily | defer: 2026-03-12\r\n- [ ] b, edited\r\n- [ ] d | repeat: daily\r\n",
         "# Todos\r\n- [ ] c | repeat: daily\r\n- [ ] a | repeat: daily\r\n"
         "- [ ] e | repeat: daily\r\n- [ ] b, edited\r\n- [ ] d | repeat: daily\r\n"},
    };
    put("todos.md", quiet.toUtf8());
    // No pass has run yet, so the first step is also the store's first reading, with no earlier
    // lines to compare against.
    ScheduleStore& store = makeStore();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // The clock is moved before the pass, because the date decides which repeats are due.
        m_clock.set(QDateTime(step.day, QTime(9, 30)));
        if (step.put)
            put("todos.md", step.put->toUtf8());
        store.recompute();
        EXPECT_EQ(QString::fromUtf8(get("todos.md")), step.expected);
        // Reconciling all the lines once more finds nothing left to move, so looking only at
        // changed lines has missed none.
        EXPECT_FALSE(Repeat::reconcile(store.rawTodoLines(), m_clock.now()).has_value());
    }
}

} // namespace

namespace {

// The files are what counts and the index is only an aid, so a store without one still reads and
// writes the vault and tells the user once.
TEST_F(StoreReadPassTest, WithoutAnIndexTheStoreSaysSoOnceAndGoesOn)
{
    // The support folder cannot be made: a file stands where it would go.
    ASSERT_TRUE(writeFile(home() + "/blocked", "x"));
    // This must be set before the store is made, and it holds until the end of the test, so later
    // attempts to open the index would fail as well.
    ScopedEnv data("XDG_DATA_HOME", (home() + "/blocked").toUtf8());
    put("todos.md", "- [ ] a\n");
    ScheduleStore& store = readStore();
    ASSERT_EQ(store.ledger(), nullptr);
    EXPECT_TRUE(store.noticedIndexFailure());
    EXPECT_EQ(store.vaultNotice(),
              "couldn't open the local index — your files are fine and Corvantis is reading them directly");
    // The notice is cleared so that a second one, raised by the write below, could be seen.
    store.setVaultNotice(std::nullopt);
    EXPECT_TRUE(store.addTaskLine("b"));
    EXPECT_EQ(store.vaultNotice(), std::nullopt);
    EXPECT_EQ(store.admittedTodos().size(), 2);
}

} // namespace

// Setting a tab, setting it again and clearing it gives two changes, because the repeated request
// is not announced.
TEST_F(StoreReadPassTest, RouteCarriesOneTabRequestUntilCleared)
{
    put("todos.md", "- [ ] a\n");
    ScheduleStore& store = readStore();
    int changes = 0;
    QObject::connect(&store, &ScheduleStore::routeChanged, [&changes] { ++changes; });
    EXPECT_FALSE(store.route());
    store.setRoute(SidebarTab::ideas);
    store.setRoute(SidebarTab::ideas); // the same request again is no change
    EXPECT_EQ(store.route(), SidebarTab::ideas);
    store.setRoute(std::nullopt);
    EXPECT_EQ(changes, 2);

    QStringList titles;
    // Each tab must come back from its own raw value. As there is a tab titled LOG and "log" is
    // refused below, the raw values can't be taken from the titles.
    for (SidebarTab tab : allSidebarTabs()) {
        titles << title(tab);
        EXPECT_EQ(sidebarTabFromRaw(rawValue(tab)), tab);
    }
    EXPECT_EQ(titles, (QStringList{"TODAY", "COWORKER", "IDEAS", "LOG"}));
    EXPECT_FALSE(sidebarTabFromRaw("log"));
}

namespace {

// A task done again and again leaves ticked lines of one title behind; when it is finished
// today (here by hand in an editor) it counts once, as today's one log entry says, and the
// close-out reports it so.
TEST_F(StoreReadPassTest, ATaskDoneTodayCountsOncePerLogEntry)
{
    put("todos.md", "- [x] Standup | effort: 15m\n- [x] Standup | effort: 15m\n- [x] Standup | effort: 15m\n"
                    "- [x] Fix login | project: Mobile | effort: 1h\n- [ ] Standup | effort: 15m\n"
                    "- [x] Fix login | project: Web | effort: 1h\n");
    put("done.md", "## 2026-03-09\n- [x] Standup | effort: 15m | at: 09:00\n");
    ScheduleStore& store = readStore();
    // All these ticks are without an entry for today, and the log's only Standup is from the day
    // before, so nothing counts as done today.
    EXPECT_TRUE(store.queue().completedToday.isEmpty());

    sed("todos.md", "5s/- \\[ \\]/- [x]/");
    sed("done.md", "1i ## 2026-03-10\\n- [x] Standup | effort: 15m | at: 09:20\\n"
                   "- [x] Fix login | project: Web | effort: 1h | at: 09:25\\n");
    store.recompute();
    EXPECT_EQ(store.completedTodayCount(), 2);
    QList<qsizetype> lines;
    for (const TodoItem& t : store.queue().completedToday)
        lines.append(t.lineIndex);
    EXPECT_EQ(lines, (QList<qsizetype>{0, 5}));
    // No task is open any more, so the plan is the finished work: 15 minutes for one Standup and
    // 60 for Fix login. Counting each ticked Standup would give 120.
    EXPECT_EQ(store.dayFit().plannedMinutes, 75);

    store.closeDay({});
    EXPECT_TRUE(get("done.md").contains("> closed 09:30 | shipped: 2 | diverted: 0 | scrapped: 0\n"));
}

} // namespace

namespace {

// A document that became a pipe (someone's mkfifo) is not waited on: the pass says the vault
// cannot be read, and a write refuses instead of hanging with the vault lock held.
TEST_F(StoreReadPassTest, ADocumentThatIsAPipeIsNeverWaitedOn)
{
    put("todos.md", "- [ ] a\n");
    ScheduleStore& store = readStore();
    // The regular file has to go first, since mkfifo fails on a path that exists.
    ASSERT_TRUE(QFile::remove(vault("todos.md")));
    // Opening a pipe for reading normally blocks until someone opens it for writing. Nobody does
    // here, so a plain open would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(vault("todos.md")).constData(), 0600), 0);
    store.recompute();
    EXPECT_EQ(store.errorMessage(), "couldn't read your files — check ~/scheduler, then retry");
    EXPECT_FALSE(store.addTaskLine("b"));
    EXPECT_EQ(store.vaultNotice(), "todos.md isn't readable right now — nothing was written, retry shortly");
    // The refused write and the failed pass both leave the lines last read in place.
    EXPECT_EQ(store.rawTodoLines(), (QStringList{"- [ ] a", ""}));
}

} // namespace

// The read pass after the store's own write takes shortcuts (the index finds the text it just
// staged, ideas.md is parsed once while unchanged): after every kind of own write its readings
// must be those of a store reading the same files afresh.
TEST_F(StoreReadPassTest, AfterEveryOwnWriteTheReadingsAreThoseOfAFreshRead)
{
    put("todos.md", "# Todos\n- [ ] write the report | project: Website | effort: 30m\n  a note\n"
                    "- [ ] call the bank | effort: 15m\n- [x] water plants\n- [?] a proposal | by: claude\n"
                    "- [ ] standup | effort: 15m\n- [ ] standup | effort: 15m\n  agenda\n");
    put("done.md", "## 2026-03-09\n- [x] yesterday's | at: 10:00\n");
    put("memory.md", "# Memory\n\n## Projects\n- Website | priority: 1\n\n## Settings\ndaily_capacity: 6h\n");
    put("ideas.md", "# Ideas\n\n<!-- id: one created: 2026-03-01T10:00 -->\n## An idea\nBody.\n");
    ScheduleStore& store = readStore();
    // The task is returned as a copy, since the write it is passed to changes the list it came
    // from. A title that isn't found is recorded as a failure, so a wrong step shows up under its
    // own name.
    auto open = [&](const QString& title) {
        for (const TodoItem& t : store.admittedTodos())
            if (t.title == title)
                return t;
        ADD_FAILURE() << "no open task " << title.toStdString();
        return TodoItem{};
    };
    struct Write {
        const char* name;
        std::function<void()> run;
    };
    // The writes build on one another: the stamps are added and later removed, and the report gets
    // a timer before it is completed. A changed order would leave some of them without their task.
    const std::vector<Write> writes{
        {"complete", [&] { EXPECT_TRUE(store.completeTask(open("call the bank"))); }},
        {"add a task", [&] { EXPECT_TRUE(store.addTask("buy stamps | effort: 10m")); }},
        {"start a timer", [&] { store.startTimer(open("write the report")); }},
        {"accept a proposal", [&] { store.acceptProposal(store.proposals().first()); }},
        {"log a call", [&] { EXPECT_TRUE(store.logCall("- 09:40 call with Ada")); }},
        {"add an idea", [&] { EXPECT_TRUE(store.addIdea("Another idea", "More.")); }},
        {"set the capacity", [&] { EXPECT_TRUE(store.setCapacity(300)); }},
        {"complete the timed task", [&] { EXPECT_TRUE(store.completeTask(open("write the report"))); }},
        {"remove a task", [&] { store.removeTask(open("buy stamps")); }},
        // Tasks alike take their ids in file order: the second one's id moves to the first place.
        {"complete the first of two alike", [&] { EXPECT_TRUE(store.completeTask(open("standup"))); }},
        {"add one more alike", [&] { EXPECT_TRUE(store.addTask("standup | effort: 15m")); }},
        {"edit an idea", [&] { EXPECT_TRUE(store.updateIdea("one", "An idea, edited", "Body.")); }},
        {"turn a task into an idea", [&] { EXPECT_TRUE(store.demoteToIdea(open("standup"))); }},
    };
    for (const Write& w : writes) {
        SCOPED_TRACE(w.name);
        // No recompute() follows, so what is compared below is what the write's own pass left
        // behind.
        w.run();
        ScheduleStore fresh(options());
        fresh.recompute();
        EXPECT_EQ(store.rawTodoLines(), fresh.rawTodoLines());
        EXPECT_EQ(store.admittedTodos(), fresh.admittedTodos());
        EXPECT_EQ(store.armedRepeats(), fresh.armedRepeats());
        EXPECT_EQ(store.queue(), fresh.queue());
        EXPECT_EQ(store.context(), fresh.context());
        // Two stores could agree on the same wrong context, so it is also checked against one
        // loaded straight from the files.
        EXPECT_EQ(store.context(), MemoryContext::load(QString::fromUtf8(readFile(vault("memory.md"))),
                                                       QString::fromUtf8(readFile(vault("done.md")))));
        // Log entries get fresh ids at every read; all else must match.
        const auto withoutReadIDs = [](QList<DoneDay> days) {
            // The days are a copy, so clearing the ids doesn't touch the store's own log.
            for (DoneDay& d : days)
                for (DoneEntry& e : d.entries)
                    e.id = QUuid();
            return days;
        };
        EXPECT_EQ(withoutReadIDs(store.doneLog()), withoutReadIDs(fresh.doneLog()));
        EXPECT_EQ(store.completedTodayCount(), fresh.completedTodayCount());
        EXPECT_EQ(store.totalTodayCount(), fresh.totalTodayCount());
        EXPECT_EQ(store.workHours(), fresh.workHours());
        EXPECT_EQ(store.proposals(), fresh.proposals());
        EXPECT_EQ(store.removalRequests(), fresh.removalRequests());
        EXPECT_EQ(store.ideas(), fresh.ideas());
        // The index the writing store keeps describes both documents as they are.
        ASSERT_TRUE(store.ledger());
        // No drift means the index holds the text now on disk. If it lagged behind after an own
        // write, the next pass would be working from an old picture.
        EXPECT_EQ(store.ledger()->checkDrift(FileKey::todos, QString::fromUtf8(readFile(vault("todos.md")))), std::nullopt);
        EXPECT_EQ(store.ledger()->checkDrift(FileKey::done, QString::fromUtf8(readFile(vault("done.md")))), std::nullopt);
    }
}

namespace {

// Rewrites a document in place with text of the same size and gives it back its time to the
// nanosecond, as an editor on a coarse clock or a sync tool may leave it.
void rewriteUnnoticeably(const QString& path, const QByteArray& bytes)
{
    // The times are taken before the write, which would replace them. A failed ASSERT in here
    // leaves only this helper and not the calling test, so the test goes on after it.
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    ASSERT_EQ(qint64(before.st_size), bytes.size());
    ASSERT_TRUE(writeFile(path, bytes));
    // The order is fixed by utimensat: access time first, modification time second.
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// What the read pass keeps from one pass to the next is taken only for the same text: an edit
// from outside is read whatever its size and time say.
TEST_F(StoreReadPassTest, AnOutsideEditOfTheSameSizeAndTimeIsRead)
{
    put("todos.md", "- [ ] pay rent | effort: 30m\n- [ ] call Ada\n");
    put("done.md", "## 2026-03-09\n- [x] old | at: 10:00\n");
    put("memory.md", "# Memory\n\n## Settings\ndaily_capacity: 4h\n");
    put("ideas.md", "# Ideas\n\n<!-- id: one created: 2026-03-01T10:00 -->\n## Garden\n");
    ScheduleStore& store = readStore();
    // A second pass over the same text gives the store the chance to reuse what it kept, which is
    // the state the edits below must not slip past.
    store.recompute();

    // Each new text has exactly as many bytes as the old one: 30m becomes 45m, a blank becomes an
    // x, Garden becomes Garage. The helper's size check would stop a text of another length.
    rewriteUnnoticeably(vault("todos.md"), "- [ ] pay rent | effort: 45m\n- [x] call Ada\n");
    rewriteUnnoticeably(vault("done.md"), "## 2026-03-10\n- [x] new | at: 09:00\n");
    rewriteUnnoticeably(vault("memory.md"), "# Memory\n\n## Settings\ndaily_capacity: 5h\n");
    rewriteUnnoticeably(vault("ideas.md"), "# Ideas\n\n<!-- id: one created: 2026-03-01T10:00 -->\n## Garage\n");
    store.recompute();

    ASSERT_EQ(store.admittedTodos().size(), 1);
    EXPECT_EQ(store.admittedTodos()[0].effortMinutes, 45);
    EXPECT_EQ(store.context().dailyCapacityMinutes, 300);
    ASSERT_FALSE(store.doneLog().isEmpty());
    EXPECT_EQ(store.doneLog().first().date, "2026-03-10");
    EXPECT_EQ(store.completedTodayCount(), 1);
    ASSERT_EQ(store.ideas().size(), 1);
    EXPECT_EQ(store.ideas()[0].title, "Garage");
}

// A completion's read pass takes both documents as written under the lock it still holds;
// once the lock is let go, whatever changes next is read from the disk again.
TEST_F(StoreReadPassTest, AfterACompletionTheNextPassReadsWhatChangedSince)
{
    // The check looks for the effect of its own change. The comparison with a fresh store after it
    // covers the other readings.
    struct Change {
        const char* name;
        std::function<void()> apply;
        std::function<void(const ScheduleStore&)> check;
    };
    const std::vector<Change> changes{
        {"todos.md replaced by an agent under the lock",
         [this] {
             // The new text is made from the text the writer is given, so the agent's line is
             // added after whatever the completion left there.
             const SlowLockedWriter agent(vaultDir(), [](const QString& text) {
                 return text + "- [ ] from the agent | effort: 20m\n";
             });
         },
         [](const ScheduleStore& s) {
             // "pay rent" was completed before the change, so "call Ada" and the agent's task are
             // the two left.
             ASSERT_EQ(s.admittedTodos().size(), 2);
             EXPECT_EQ(s.admittedTodos()[1].title, "from the agent");
         }},
        {"done.md rewritten in place",
         [this] { sed("done.md", "s/- \\[x\\] pay rent/- [x] paid the rent/"); },
         [](const ScheduleStore& s) {
             ASSERT_FALSE(s.doneLog().isEmpty());
             ASSERT_FALSE(s.doneLog().first().entries.isEmpty());
             EXPECT_EQ(s.doneLog().first().entries.first().title, "paid the rent");
         }},
        {"memory.md changed",
         [this] { put("memory.md", "# Memory\n\n## Settings\ndaily_capacity: 2h\n"); },
         [](const ScheduleStore& s) { EXPECT_EQ(s.context().dailyCapacityMinutes, 120); }},
        {"the date moved on",
         [this] { m_clock.set(QDateTime(QDate(2026, 3, 11), QTime(8, 0))); },
         [](const ScheduleStore& s) { EXPECT_EQ(s.completedTodayCount(), 0); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        // The old store is let go before the files are laid out again, so each change starts with
        // nothing kept from the one before.
        m_store.reset();
        // One of the changes moves the clock to the next day, so the time is put back at each
        // start.
        m_clock.set(QDateTime(QDate(2026, 3, 10), QTime(9, 30)));
        put("todos.md", "- [ ] pay rent | effort: 30m\n- [ ] call Ada | effort: 15m\n");
        put("done.md", "## 2026-03-09\n- [x] old | at: 10:00\n");
        put("memory.md", "# Memory\n\n## Settings\ndaily_capacity: 4h\n");
        ScheduleStore& store = readStore();
        ASSERT_TRUE(store.completeTask(store.admittedTodos().first()));
        // This makes sure the completion was read in before the change is applied. Without it, a
        // later count of 0 would prove nothing.
        ASSERT_EQ(store.completedTodayCount(), 1);
        change.apply();
        store.recompute();
        change.check(store);
        // And every reading is what a store reading the vault afresh has.
        ScheduleStore fresh(options());
        fresh.recompute();
        EXPECT_EQ(store.rawTodoLines(), fresh.rawTodoLines());
        EXPECT_EQ(store.queue(), fresh.queue());
        EXPECT_EQ(store.context(), fresh.context());
        EXPECT_EQ(store.completedTodayCount(), fresh.completedTodayCount());
        // The log as read afresh, but for the ids made at each read.
        const auto logged = [](const ScheduleStore& s) {
            QStringList out;
            for (const DoneDay& day : s.doneLog())
                for (const DoneEntry& e : day.entries)
                    out.append(e.logKey() + u'|' + e.effort + u'|' + e.notes.join(u'/'));
            return out;
        };
        // The ids differ from read to read, so the entries are compared as text made of their key,
        // effort and notes.
        EXPECT_EQ(logged(store), logged(fresh));
    }
}

// The plan's order is carried from one pass to the next where the tasks were carried: after
// each change the plan is the one a store reading the vault afresh makes.
TEST_F(StoreReadPassTest, APlanCarriedFromPassToPassIsTheFreshOne)
{
    QString todos;
    for (int i = 0; i < 60; ++i) {
        // The remainders spread efforts, projects, deadlines and priorities unevenly, so the
        // plan's order differs from the file's. Task 30, for example, becomes "effort: 25m |
        // project: Work | deadline: 2026-03-13": 210 leaves 10 over 50, 30 is even, and 11 plus 2
        // is 13.
        todos += QStringLiteral("- [ ] task %1 | effort: %2m").arg(i).arg(15 + (i * 7) % 50);
        if (i % 3 == 0)
            todos += QStringLiteral(" | project: %1").arg(i % 2 ? "Home" : "Work");
        if (i % 5 == 0)
            todos += QStringLiteral(" | deadline: 2026-03-%1").arg(11 + i % 4);
        if (i % 11 == 0)
            todos += QStringLiteral(" | priority: %1").arg(i % 3);
        todos += u'\n';
    }
    put("todos.md", todos.toUtf8());
    put("memory.md", "# Memory\n\n## Projects\n- Work | priority: 1\n- Home | priority: 2\n");
    ScheduleStore& store = readStore();
    // The task is looked up when the change runs, not when the list of changes is built, so it is
    // the item as the latest pass read it.
    const auto task = [&](const QString& title) {
        for (const TodoItem& t : store.admittedTodos())
            if (t.title == title)
                return t;
        ADD_FAILURE() << "no open task " << title.toStdString();
        return TodoItem{};
    };
    struct Change {
        const char* name;
        std::function<void()> apply;
    };
    const std::vector<Change> changes{
        {"the first task of the plan ticked", [&] { ASSERT_TRUE(store.completeTask(store.queue().today.parsed(0))); }},
        {"a task of the backlog ticked", [&] { ASSERT_TRUE(store.completeTask(store.queue().backlog.parsed(3))); }},
        {"a task with an early deadline added", [&] { ASSERT_TRUE(store.addTask("urgent | deadline: 2026-03-10")); }},
        {"a deadline moved from outside", [&] { sed("todos.md", "s/^- \\[ \\] task 7 |/- [ ] task 7 | deadline: 2026-03-11 |/"); }},
        {"a task removed from outside", [&] { sed("todos.md", "/^- \\[ \\] task 30 |/d"); }},
        {"the projects' priorities swapped",
         [&] { put("memory.md", "# Memory\n\n## Projects\n- Work | priority: 2\n- Home | priority: 1\n"); }},
        {"the last task ticked", [&] { ASSERT_TRUE(store.completeTask(task("task 59"))); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        change.apply();
        // Changes made with sed or put are not seen until a pass runs. After the store's own
        // writes this is one more pass, which must not alter the plan.
        store.recompute();
        ScheduleStore fresh(options());
        fresh.recompute();
        // The tasks are compared before the plan, so a failure shows whether the reading or the
        // ordering went wrong.
        EXPECT_EQ(store.admittedTodos(), fresh.admittedTodos());
        EXPECT_EQ(store.queue(), fresh.queue());
    }
}

} // namespace

namespace {

// The pass after the store's own write looks for hand-offs only where lines changed: ticking
// another task reports nothing, ticking the hand-off reports it once.
TEST_F(StoreReadPassTest, AHandOffTickedInTheAppIsReportedOnce)
{
    const QString id = "7D444840-9DC0-11D1-B245-5FFDCE74FAD2";
    // The hand-off stands between two other tasks and has a note under it, so a tick on "last"
    // changes a line near it but not the hand-off itself.
    put("todos.md", ("- [ ] first\n- [ ] hand-off | collab: " + id + "\n  CONTEXT: see\n- [ ] last\n").toUtf8());
    ScheduleStore& store = readStore();
    QList<QUuid> reported;
    store.onCollabTaskDone = [&](const QUuid& u) { reported.append(u); };
    const auto open = [&](const QString& title) {
        for (const TodoItem& t : store.admittedTodos())
            if (t.title == title)
                return t;
        return TodoItem{};
    };
    ASSERT_TRUE(store.completeTask(open("last")));
    EXPECT_TRUE(reported.isEmpty());
    ASSERT_TRUE(store.completeTask(open("hand-off")));
    // The completion's own pass has already seen the tick. This second pass shows that the report
    // isn't repeated.
    store.recompute();
    EXPECT_EQ(reported, QList<QUuid>{QUuid(id)});
}

} // namespace
