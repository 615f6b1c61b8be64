#include "ReminderFixture.h"

#include "platform/SystemTimeEvents.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace corvantis;
using namespace corvantis::test;

namespace {

class DeskFiringTest : public ReminderFixture {
protected:
    // Reads the file rather than asking the store, so a firing remembered only in memory counts as
    // missing. Text that doesn't parse gives an empty object, hence size 0.
    QJsonObject firedOnDisk(const QString& folder) const
    {
        return QJsonDocument::fromJson(readFile(folder + "/fired.json")).object();
    }
};

TEST_F(DeskFiringTest, AReminderFiresFromItsTimeUntilFifteenMinutesLate)
{
    put("todos.md", "- [ ] Pay rent | remind: 2026-03-10 10:00\n");
    const struct {
        const char* name;
        QDateTime tick;
        bool fires;
    } cases[] = {
        {"a second early", at(9, 59, 59), false},
        {"on time", at(10, 0), true},
        {"exactly 900 s late", at(10, 15), true},
        {"901 s late", at(10, 15, 1), false},
        {"asleep from 09:50 to 10:20", at(10, 20), false},
    };
    // Every case has the same line and so the same reminder id. In one shared folder the firing on
    // time would be on record and keep the 900 s case silent.
    int n = 0;
    for (const auto& c : cases) {
        ReminderDesk::Parts p = parts();
        const QString folder = firedFolder() + QString::number(n++);
        p.fired = std::make_shared<ReminderFiredStore>(folder);
        makeDesk(std::move(p));
        poster->posts.clear();
        const int reportsBefore = int(reminders.seen().size() + reminders.rung().size());
        readAt(at(9, 50)); // planned while the reminder was still ahead
        tickAt(c.tick);
        EXPECT_EQ(poster->posts.size(), c.fires ? 1 : 0) << c.name;
        EXPECT_EQ(firedOnDisk(folder).size(), c.fires ? 1 : 0) << c.name;
        EXPECT_EQ(int(reminders.seen().size() + reminders.rung().size()) - reportsBefore, c.fires ? 1 : 0) << c.name;
    }
}

TEST_F(DeskFiringTest, AReminderFiresOnceAcrossTicksOverlapsAndRestarts)
{
    put("todos.md", "- [ ] Pay rent | remind: 2026-03-10 10:00\n- [ ] Call mum | remind: 2026-03-10 10:00\n");
    makeDesk();
    readAt(at(9, 59));
    // Two ticks at once: the second starts while the first waits for the desktop.
    bool first = false;
    bool second = false;
    // tickAt would wait for each tick to finish and never let two overlap, so the clock is set by
    // hand. The poster answers from a zero timer, which can't run before waitUntil spins the event
    // loop.
    clock.set(at(10, 0, 5));
    desk->tick(at(10, 0, 5), [&] { first = true; });
    desk->tick(at(10, 0, 6), [&] { second = true; });
    ASSERT_TRUE(waitUntil([&] { return first && second; }));
    tickAt(at(10, 0, 15));
    EXPECT_EQ(poster->titles(), (QStringList{"Call mum", "Pay rent"}));
    EXPECT_EQ(reminders.seen().size(), 2);

    // The app quits and comes back at 10:05, inside both reminders' lateness window.
    makeDesk();
    // The new desk has a new ReminderFiredStore over the same folder, so fired.json carries the
    // earlier firings across. Ringing again would make four posts, as the poster's list is kept.
    readAt(at(10, 5));
    tickAt(at(10, 5));
    EXPECT_EQ(poster->posts.size(), 2);
    EXPECT_EQ(reminders.seen().size() + reminders.rung().size(), 2);
}

TEST_F(DeskFiringTest, TheReportSaysSeenOnlyWhenShownToSomeoneAtTheComputer)
{
    put("todos.md", "- [ ] Pay rent | remind: 2026-03-10 10:00\n");
    enum class Expect { seen, ring, nothing };
    struct Case {
        const char* name;
        bool shown;
        std::optional<MacPresence> presence;
        bool signedIn;
        bool withPoster;
        Expect expect;
    };
    // MacPresence is given as idle seconds, screen locked, displays asleep. Idle time counts as
    // present up to 59 s and as away from 60 s. An unknown presence counts as present, but a
    // notification that wasn't shown rings even with someone there.
    const Case cases[] = {
        {"shown, at the computer", true, MacPresence{5, false, false}, true, true, Expect::seen},
        {"shown, idle 59 s", true, MacPresence{59, false, false}, true, true, Expect::seen},
        {"shown, idle 60 s", true, MacPresence{60, false, false}, true, true, Expect::ring},
        {"shown, screen locked", true, MacPresence{1, true, false}, true, true, Expect::ring},
        {"shown, displays asleep", true, MacPresence{1, false, true}, true, true, Expect::ring},
        {"shown, nobody can tell", true, std::nullopt, true, true, Expect::seen},
        {"not shown", false, MacPresence{1, false, false}, true, true, Expect::ring},
        {"no notifications at all", false, MacPresence{1, false, false}, true, false, Expect::ring},
        {"signed out", true, MacPresence{1, false, false}, false, true, Expect::nothing},
    };
    int n = 0;
    for (const Case& c : cases) {
        ReminderDesk::Parts p = parts();
        p.fired = std::make_shared<ReminderFiredStore>(firedFolder() + QString::number(n++));
        if (!c.withPoster)
            p.poster.reset();
        // The poster reads accept when its timer answers, and the desk asks for presence through a
        // callback, so both can be set after parts() but must be in place before the tick.
        poster->accept = c.shown;
        presence = c.presence;
        sessions.setSession(c.signedIn ? std::optional<ServiceSession>(ServiceSession{"ada", "token-ada"})
                                       : std::nullopt);
        makeDesk(std::move(p));
        const qsizetype seen = reminders.seen().size();
        const qsizetype rung = reminders.rung().size();
        readAt(at(9, 59));
        tickAt(at(10, 0, 3));
        EXPECT_EQ(reminders.seen().size() - seen, c.expect == Expect::seen ? 1 : 0) << c.name;
        EXPECT_EQ(reminders.rung().size() - rung, c.expect == Expect::ring ? 1 : 0) << c.name;
    }
}

TEST_F(DeskFiringTest, TheCueFollowsTheSilentSwitchAndDigestsOfferNoButtons)
{
    // Taxes has no reminder of its own; its deadline today puts it in the digest, so each round
    // expects two posts, one reminder and one digest.
    put("todos.md", "- [ ] Pay rent | remind: 2026-03-10 10:00\n- [ ] Taxes | deadline: 2026-03-10\n");
    for (const bool silent : {false, true}) {
        ReminderDesk::Parts p = parts();
        p.silent = silent;
        // Ids are the same in both rounds, so without its own folder the second round would find
        // everything already fired.
        p.fired = std::make_shared<ReminderFiredStore>(firedFolder() + (silent ? "-silent" : "-loud"));
        makeDesk(std::move(p));
        poster->posts.clear();
        cues = 0;
        readAt(at(9, 59));
        tickAt(at(10, 0, 2));
        ASSERT_EQ(poster->posts.size(), 2) << silent;
        EXPECT_EQ(cues, silent ? 0 : 2);
        for (const RecordingPoster::Post& post : poster->posts) {
            const bool digest = post.reminder.kind == PlannedReminder::Kind::digest;
            EXPECT_EQ(post.category, digest ? QString("reminder.read") : QString("reminder"));
        }
    }
    // A digest has no task to tick off or move.
    PlannedReminder digest;
    for (const RecordingPoster::Post& post : poster->posts)
        if (post.reminder.kind == PlannedReminder::Kind::digest)
            digest = post.reminder;
    // Had the loop found no digest, handle could refuse an empty reminder and the test would pass
    // for the wrong reason.
    ASSERT_FALSE(digest.id.isEmpty());
    EXPECT_FALSE(desk->handle(ReminderAction::done, {digest.id, digest.title, digest.fireAt}));
}

TEST_F(DeskFiringTest, TheFirstTickWaitsForTheFirstReadPass)
{
    // Due 14 min 57 s before launch: the last moment it may still ring.
    put("todos.md", "- [ ] Standup | remind: 2026-03-10 09:45\n");
    ReminderDesk::Parts p = parts();
    p.tickMs = 600000; // no timer tick within this test
    makeDesk(std::move(p));
    clock.set(at(9, 59, 57));
    desk->start();
    bool finished = false;
    // The flag is checked without spinning the event loop, so the callback must run inside tick
    // itself.
    desk->tick(at(9, 59, 57), [&] { finished = true; });
    EXPECT_TRUE(finished) << "a tick without a plan ends at once";
    EXPECT_TRUE(poster->posts.isEmpty());
    // The read pass hands the desk its plan, and the desk looks at it at once instead of at
    // its next tick, when the reminder would be past its limit.
    store->recompute();
    ASSERT_TRUE(waitUntil([&] { return !poster->posts.isEmpty(); }, 2000));
    EXPECT_EQ(poster->titles(), QStringList{"Standup"});
}

TEST_F(DeskFiringTest, ARenamedTaskDoesNotRingAgainForTheSameTime)
{
    put("todos.md", "- [ ] Call Bob | project: home | remind: 2026-03-10 10:00\n");
    makeDesk();
    readAt(at(9, 59));
    tickAt(at(10, 0, 5));
    ASSERT_EQ(poster->titles(), QStringList{"Call Bob"});

    // The id is built from title and time, so the new title has an id that never fired, and at
    // 10:03:10 it is only 190 s late. The desk must know the task by its other details to stay
    // quiet.
    put("todos.md", "- [ ] Call Robert | project: home | remind: 2026-03-10 10:00\n");
    readAt(at(10, 3));
    tickAt(at(10, 3, 10));
    EXPECT_EQ(poster->titles(), QStringList{"Call Bob"});

    // Nor after a restart; but a new task at the same time with the same details does ring.
    makeDesk();
    put("todos.md", "- [ ] Call Robert | project: home | remind: 2026-03-10 10:00\n"
                    "- [ ] Call Alice | project: home | remind: 2026-03-10 10:00\n");
    // Alice's line differs from Robert's only in the title. Robert is still listed and accounts
    // for the earlier firing, so Alice counts as new.
    readAt(at(10, 4));
    tickAt(at(10, 4, 10));
    EXPECT_EQ(poster->titles(), (QStringList{"Call Bob", "Call Alice"}));
    EXPECT_EQ(reminders.seen().size(), 2);
}

TEST_F(DeskFiringTest, WakeTicksAndAZoneOrClockChangeReadsTheVaultAgain)
{
    put("todos.md", "- [ ] Pay rent | remind: 2026-03-10 10:00\n");
    ReminderDesk::Parts p = parts();
    p.tickMs = 600000;
    auto events = std::make_shared<platform::SystemTimeEvents>(platform::SystemTimeEvents::Sources{false, false, false},
                                                               QDBusConnection(QString()));
    p.timeEvents = events;
    makeDesk(std::move(p));
    readAt(at(9, 0));
    desk->start();
    clock.set(at(10, 0, 30));
    emit events->woke();
    ASSERT_TRUE(waitUntil([&] { return poster->posts.size() == 1; }));

    put("todos.md", "- [ ] Pay rent | remind: 2026-03-10 10:00\n- [ ] Lunch | remind: 2026-03-10 12:00\n");
    // The size is checked right after the emit, with no event loop in between, so the read and the
    // new plan must both happen within the signal. Pay rent, 30 s past and already fired, is still
    // planned, which gives 2.
    emit events->zoneChanged();
    EXPECT_EQ(desk->planned().size(), 2);
    put("todos.md", "- [ ] Lunch | remind: 2026-03-10 12:00\n");
    emit events->clockChanged();
    EXPECT_EQ(desk->planned().size(), 1);
}

TEST_F(DeskFiringTest, ClickingANotificationOpensTheMainWindow)
{
    makeDesk();
    int opened = 0;
    desk->setWindowOpener([&] { ++opened; });
    emit poster->opened(ReminderAnswer{"00000000000000a1", "Pay rent", at(10, 0)});
    EXPECT_EQ(opened, 1);
}

} // namespace
