/*
 * Checks the rules behind the walkthrough with no view on screen: which beat follows which, when
 * it opens at all, how a typed draft becomes a task line and a plan, and how the agent scan is
 * timed. Most tests run a table of inputs and expected answers through one function. The state
 * tests instead go through the shared Defaults, where the completion day outlives a state object,
 * so what is stored before decide() matters as much as the arguments.
 */
#include "OnboardingFixture.h"

#include "ui/onboarding/AgentScan.h"
#include "ui/onboarding/OnboardingDraft.h"

using namespace corvantis;
using namespace corvantis::test;
using B = OnboardingFlow::Beat;

TEST(OnboardingFlowTest, TheBeatTable)
{
    struct Case {
        B from;
        bool signedIn;
        bool ownTasks;
        std::optional<B> next;
    };
    // Only two beats branch. Sign-in goes to the name beat when signed in and straight to capacity
    // otherwise; capacity skips tasks for someone who already has their own. The flag that should
    // not matter is varied in other rows, as for power-on, and nullopt marks the end.
    const Case cases[] = {
        {B::powerOn, false, false, B::signIn},  {B::powerOn, true, true, B::signIn},
        {B::signIn, false, false, B::capacity}, {B::signIn, true, false, B::name},
        {B::name, true, false, B::capacity},    {B::name, false, true, B::capacity},
        {B::capacity, true, false, B::tasks},   {B::capacity, false, true, B::agents},
        {B::tasks, false, false, B::agents},    {B::tasks, true, true, B::agents},
        {B::agents, true, true, std::nullopt},  {B::live, false, false, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OnboardingFlow::next(c.from, c.signedIn, c.ownTasks), c.next) << OnboardingFlow::rawValue(c.from).toStdString();
}

TEST(OnboardingFlowTest, RawValuesAndTheLaunchArgument)
{
    for (B b : OnboardingFlow::allBeats())
        EXPECT_EQ(OnboardingFlow::beatFromRaw(OnboardingFlow::rawValue(b)), b);
    // Raw values match exactly, case and spaces included. The launch argument below is more
    // lenient: "TASKS" still finds its beat.
    EXPECT_EQ(OnboardingFlow::beatFromRaw("Capacity"), std::nullopt);
    EXPECT_EQ(OnboardingFlow::beatFromRaw(" tasks"), std::nullopt);

    struct Case {
        QStringList args;
        std::optional<B> beat;
    };
    // "live" is a beat but cannot be forced, and a following flag, a missing value or an unknown
    // word gives no beat either.
    const Case cases[] = {
        {{"corvantis", "-cv-onboarding", "capacity"}, B::capacity},
        {{"corvantis", "-cv-onboarding", "TASKS"}, B::tasks},
        {{"corvantis", "-cv-onboarding", "live"}, std::nullopt},
        {{"corvantis", "-cv-onboarding", "-cv-window"}, std::nullopt},
        {{"corvantis", "-cv-onboarding"}, std::nullopt},
        {{"corvantis", "-cv-onboarding", "nope"}, std::nullopt},
    };
    for (const Case& c : cases) {
        DebugLaunch::overrideArguments(c.args);
        EXPECT_EQ(OnboardingFlow::forcedBeatFromLaunch(), c.beat) << c.args.join(' ').toStdString();
        // The flag alone forces the walkthrough, even in the rows where its value names no usable
        // beat.
        EXPECT_TRUE(OnboardingState::fromLaunch()->forced());
    }
    DebugLaunch::overrideArguments(QStringList{"corvantis"});
    EXPECT_FALSE(OnboardingState::fromLaunch()->forced());
    // The override is shared by the process, so it is lifted here before other tests read the
    // arguments.
    DebugLaunch::overrideArguments(std::nullopt);
}

TEST(OnboardingFlowTest, TheGateCountsOnlyTheUsersOwnTaskLines)
{
    const QSet<QString> starters = ScheduleStore::starterTitles();
    struct Case {
        QStringList lines;
        bool own;
    };
    // A starter title is recognised with its fields cut off and whether ticked or not. Indentation
    // and a "?" mark still count as a task, while a blank title, a "*" bullet, a heading and plain
    // text do not.
    const Case cases[] = {
        {{}, false},
        {{"- [ ] Welcome to Corvantis \u2014 try editing this list | project: Corvantis | effort: 5m",
          "- [x] Open ~/scheduler/memory.md and set your projects + capacity"},
         false},
        {{"  - [ ] Call the bank"}, true},
        {{"- [ ]    | effort: 5m"}, false},
        {{"- [?] Rename the module | by: claude"}, true},
        {{"- [x] Shipped it"}, true},
        {{"# Today", "* [ ] a step", "", "just a note"}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OnboardingGate::vaultHasOwnTasks(c.lines, starters), c.own) << c.lines.join('|').toStdString();
    // With no starter titles passed in, the same welcome line counts as the user's own: the
    // exclusion rests on the set alone.
    EXPECT_TRUE(OnboardingGate::vaultHasOwnTasks({"- [ ] Welcome to Corvantis \u2014 try editing this list"}, {}));
}

class OnboardingStateTest : public OnboardingFixture {
protected:
    std::unique_ptr<OnboardingState> make(bool forced = false, std::optional<B> at = std::nullopt)
    {
        return std::make_unique<OnboardingState>(forced, at, Defaults::shared());
    }
    // A missing key reads as an invalid QVariant, which is how the tests below tell "never
    // completed" from any stored text.
    QVariant completed() const { return Defaults::shared().value(OnboardingState::completedOnKey); }
};

TEST_F(OnboardingStateTest, TheDecisionIsTakenOncePerProcess)
{
    struct Case {
        std::optional<QString> stored;
        bool forced;
        std::optional<B> at;
        bool ownTasks;
        bool active;
        B beat;
        std::optional<QString> storedAfter;
    };
    // Unforced, any stored value keeps the walkthrough closed, even one that is no date, and it is
    // left untouched. Own tasks with nothing stored close it too and record the day. Forcing opens
    // it against both and writes nothing.
    const Case cases[] = {
        {std::nullopt, false, std::nullopt, false, true, B::powerOn, std::nullopt},
        {std::nullopt, false, std::nullopt, true, false, B::powerOn, "2026-03-10"},
        {"2025-01-01", false, std::nullopt, false, false, B::powerOn, "2025-01-01"},
        {"not a date", false, std::nullopt, false, false, B::powerOn, "not a date"},
        {"2025-01-01", true, B::capacity, true, true, B::capacity, "2025-01-01"},
        {std::nullopt, true, std::nullopt, true, true, B::powerOn, std::nullopt},
    };
    for (const Case& c : cases) {
        // The rows share one store: without this the last row would find the "2025-01-01" left by
        // the row before it.
        Defaults::shared().remove(OnboardingState::completedOnKey);
        if (c.stored)
            Defaults::shared().setValue(OnboardingState::completedOnKey, *c.stored);
        auto s = make(c.forced, c.at);
        s->decide(c.ownTasks);
        EXPECT_EQ(s->active(), c.active);
        EXPECT_EQ(s->beat(), c.beat);
        EXPECT_EQ(completed(), c.storedAfter ? QVariant(*c.storedAfter) : QVariant());
        // A second decision, whatever it is told, changes nothing.
        s->decide(!c.ownTasks);
        EXPECT_EQ(s->active(), c.active);
        EXPECT_TRUE(s->decided());
    }
}

TEST_F(OnboardingStateTest, CompletingRemembersTheDayAndReplayForgetsIt)
{
    auto s = make(true, B::capacity);
    Defaults::shared().setValue(OnboardingState::completedOnKey, "2025-01-01");
    s->decide(false);
    // With both flags false the three steps run capacity, tasks, agents, end. The last one closes
    // the walkthrough and replaces the old day.
    s->advance(false, false);
    EXPECT_EQ(s->beat(), B::tasks);
    s->advance(false, false);
    s->advance(false, false);
    EXPECT_FALSE(s->active());
    EXPECT_EQ(completed(), QVariant("2026-03-10"));

    Defaults::shared().setValue(OnboardingState::witnessSeenKey, true);
    s->replay();
    EXPECT_TRUE(s->active());
    // Replay starts from the first beat, not from the capacity beat this state was made with.
    EXPECT_EQ(s->beat(), B::powerOn);
    EXPECT_FALSE(Defaults::shared().contains(OnboardingState::completedOnKey));
    EXPECT_FALSE(Defaults::shared().contains(OnboardingState::witnessSeenKey));

    // A replay asked for before the decision stands: decide(true) would otherwise close the
    // walkthrough and store the day.
    auto fresh = make();
    fresh->replay();
    fresh->decide(true);
    EXPECT_TRUE(fresh->active());
    EXPECT_EQ(completed(), QVariant());
}

TEST(OnboardingDraftTest, TheTitleIsWrittenAsOneLineWithOneToken)
{
    struct Case {
        QString title;
        QString effort;
        QString line;
    };
    // A bar separates fields in a task line, so one in the title becomes a slash. Each line break
    // character becomes its own space, hence the two spaces where "\r\n" stood.
    const Case cases[] = {
        {"  Fix the login  ", "1h", "- [ ] Fix the login | effort: 1h"},
        {"A | b", "30m", "- [ ] A / b | effort: 30m"},
        {"first\nsecond\r\nthird", "15m", "- [ ] first second  third | effort: 15m"},
        {"|", "2h", "- [ ] / | effort: 2h"},
    };
    for (const Case& c : cases) {
        const OnboardingDraft d{c.title, c.effort};
        EXPECT_TRUE(d.hasTitle());
        EXPECT_EQ(d.taskLine(), c.line);
        const QList<TodoItem> items = OnboardingDraft::items({d});
        ASSERT_EQ(items.size(), 1);
        EXPECT_EQ(items[0].project, std::nullopt);
    }
    // The extra parentheses keep the macro from splitting its argument at the comma inside the
    // braces.
    EXPECT_FALSE((OnboardingDraft{" \n\t", "1h"}.hasTitle()));
    const QList<TodoItem> items = OnboardingDraft::items(OnboardingDraft::samples());
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].effortMinutes, 60);
    EXPECT_EQ(items[2].effortMinutes, 15);
}

TEST(OnboardingDraftTest, ThePreviewPlansOnlyTheDraftsAgainstTheCapacity)
{
    MemoryContext context;
    context.dailyCapacityMinutes = 90;
    const QDateTime now(QDate(2026, 3, 10), QTime(9, 30));
    // One (60) and Two (30) fill the 90 minutes, so Three does not fit and the load is 90 / 90 =
    // 1.0. The untitled draft is left out; counted, its two hours would make a second that does
    // not fit.
    const QList<OnboardingDraft> drafts{{"One", "1h"}, {"", "2h"}, {"Two", "30m"}, {"Three", "1h"}};
    const OnboardingDraft::Preview p = OnboardingDraft::preview(drafts, context, now);
    EXPECT_EQ(p.plannedMinutes, 90);
    EXPECT_EQ(p.wontFit, 1);
    EXPECT_DOUBLE_EQ(p.load, 1.0);

    // Zero capacity with nothing titled must still give a load of 0.0, not the result of dividing
    // by zero.
    context.dailyCapacityMinutes = 0;
    const OnboardingDraft::Preview none = OnboardingDraft::preview({{"", "1h"}}, context, now);
    EXPECT_EQ(none, (OnboardingDraft::Preview{0, 0, 0.0}));
}

TEST(AgentScanTest, TimingsTitlesAndReadouts)
{
    const auto t = AgentScan::timeline(AgentScan::order(), 0.45, 0.35);
    ASSERT_EQ(t.size(), 4);
    // The fourth agent starts at 0.45 + 3 * 0.35 = 1.5. The settle times below fit a further 0.4
    // after the last start: 1.9 for four agents, 0.85 for one. An empty scan has its own time,
    // 1.05.
    EXPECT_DOUBLE_EQ(t[3].second, 1.5);
    EXPECT_DOUBLE_EQ(AgentScan::settleAt(AgentScan::order()), 1.9);
    EXPECT_DOUBLE_EQ(AgentScan::settleAt({"codex"}), 0.85);
    EXPECT_DOUBLE_EQ(AgentScan::settleAt({}), 1.05);
    EXPECT_EQ(AgentScan::foundTitle(0), "NO AGENTS ON THIS COMPUTER");
    EXPECT_EQ(AgentScan::foundTitle(1), "1 AGENT FOUND");
    EXPECT_EQ(AgentScan::foundTitle(4), "4 AGENTS FOUND");
    // Counts below 1000 stay plain; above, one decimal is kept, so 1049 gives 1.0K and 1050 gives
    // 1.1K. There is no step past K, so 999999 rounds to 1000.0K.
    const std::pair<int, const char*> readouts[] = {{999, "999"},     {1000, "1.0K"},  {1049, "1.0K"},
                                                    {1050, "1.1K"},   {12345, "12.3K"}, {999999, "1000.0K"}};
    for (const auto& [count, text] : readouts)
        EXPECT_EQ(AgentScan::charactersReadout(count), text) << count;
}
