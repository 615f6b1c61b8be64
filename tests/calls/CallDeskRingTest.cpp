#include "DeskFixture.h"

#include "agentrecords/CallLine.h"

using namespace corvantis;
using namespace corvantis::test;

namespace {

using CallDeskRingTest = DeskFixture;

TEST_F(CallDeskRingTest, ANewCallIsClaimedRungAndShownOnce)
{
    CallRecord r = place("c_a");
    r.app = QStringLiteral("  Firefox \t");
    r.kind = CallKind::touchID;
    write(r);
    pass();

    const auto onDisk = box().record("c_a");
    ASSERT_TRUE(onDisk && onDisk->claimed);
    EXPECT_EQ(*onDisk->claimed, now) << "the claim tells the agent's command that the app has the call";
    EXPECT_EQ(broughtForward, QStringList{"Firefox"});
    EXPECT_EQ(sounds->log, QStringList{"announce:touch_id"});
    EXPECT_EQ(presenter->presented, QList<QStringList>{{"c_a"}});
    EXPECT_EQ(ringingIds(), QStringList{"c_a"});
    EXPECT_GE(posts, 1);

    advance(1);
    EXPECT_EQ(sounds->log, QStringList{"announce:touch_id"}) << "rung once, not at every pass";
    EXPECT_EQ(presenter->presented.size(), 1);

    // A call some earlier run already claimed rings again, without bringing its app forward;
    // an app name of blanks brings nothing.
    CallRecord again = place("c_b", 5);
    again.claimed = now.addSecs(-4);
    again.app = QStringLiteral("Terminal");
    write(again);
    CallRecord blank = place("c_c", 2);
    blank.app = QStringLiteral("   ");
    write(blank);
    pass();
    EXPECT_EQ(broughtForward, QStringList{"Firefox"});
    EXPECT_EQ(ringingIds(), (QStringList{"c_b", "c_c", "c_a"})) << "oldest call first";
}

TEST_F(CallDeskRingTest, ACallThatRunsOutIsAnsweredTimeoutAtItsExpiryAndLoggedOnce)
{
    write(place("c_t", 0, 30));
    pass();
    posts = 0;
    now = now.addSecs(30);
    pass();
    const auto a = answerOf("c_t");
    ASSERT_TRUE(a);
    EXPECT_EQ(*a, (CallAnswer{CallOutcome::timeout, CallSurface::mac, box().record("c_t")->expires}));
    EXPECT_EQ(posts, 1);
    ASSERT_EQ(loggedLines.size(), 1);
    const auto entry = CallLine::parse(loggedLines[0]);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->outcome, CallOutcome::timeout);
    EXPECT_EQ(sounds->log.last(), "stop");
    EXPECT_EQ(presenter->presented.last(), QStringList());

    // A restarted app never logs it twice.
    desk = makeDesk();
    pass();
    EXPECT_EQ(loggedLines.size(), 1);
}

// An expired call whose answer cannot be stored must not post the wake-up: each post starts a
// pass that fails the same way, for ever.
TEST_F(CallDeskRingTest, AnExpiryThatCannotBeStoredWakesNobody)
{
    write(place("c_x", 0, 10));
    ASSERT_TRUE(writeFile(box().answerPath("c_x"), "{ damaged"));
    now = now.addSecs(20);
    posts = 0;
    for (int i = 0; i < 5; ++i)
        advance(1);
    EXPECT_EQ(posts, 0);
    EXPECT_FALSE(answerOf("c_x"));
    EXPECT_TRUE(desk->ringing().isEmpty());
}

TEST_F(CallDeskRingTest, AnswersWrittenByOthersAreSettledAndOnlyTodaysClaimedCallsLogged)
{
    CallRecord claimed = place("c_1", 60);
    claimed.claimed = now.addSecs(-59);
    CallRecord unclaimed = place("c_2", 60);
    CallRecord yesterday = place("c_3", 86400 + 60);
    yesterday.claimed = now.addSecs(-86400);
    for (const CallRecord& r : {claimed, unclaimed, yesterday})
        write(r);
    box().resolve("c_1", {CallOutcome::detected, CallSurface::agent, now.addSecs(-1)});
    box().resolve("c_2", {CallOutcome::cancelled, CallSurface::agent, now.addSecs(-1)});
    box().resolve("c_3", {CallOutcome::done, CallSurface::mac, now.addSecs(-86400)});
    pass();
    ASSERT_EQ(loggedLines.size(), 1);
    EXPECT_TRUE(loggedLines[0].contains("outcome: detected"));
    EXPECT_TRUE(desk->ringing().isEmpty());
    EXPECT_TRUE(sounds->log.isEmpty());
}

TEST_F(CallDeskRingTest, DeletedFilesEndTheRingSilently)
{
    write(place("c_v"));
    pass();
    ASSERT_TRUE(QFile::remove(box().recordPath("c_v")));
    pass();
    EXPECT_TRUE(desk->rings().isEmpty());
    EXPECT_EQ(sounds->log.first(), "announce:captcha");
    EXPECT_EQ(sounds->log.last(), "stop");
    EXPECT_TRUE(loggedLines.isEmpty());
    EXPECT_FALSE(answerOf("c_v"));
}

TEST_F(CallDeskRingTest, TheChimeFollowsFocusUrgencyAndItsCount)
{
    focusState = {true, true};
    write(place("c_q"));
    pass();
    EXPECT_TRUE(sounds->log.isEmpty()) << "a Focus keeps a plain call quiet";
    EXPECT_EQ(ringingIds(), QStringList{"c_q"}) << "but it is claimed and shown";
    advance(30);
    CallRecord urgent = place("c_u");
    urgent.urgent = true;
    write(urgent);
    pass();
    EXPECT_EQ(sounds->log, QStringList{"announce:captcha"}) << "an urgent call rings through a Focus";
    advance(60);
    EXPECT_EQ(sounds->log.last(), "rechime+line") << "90 s after the first claim, not the second";

    focusState = {true, false};
    QStringList chimes;
    for (int i = 0; i < 5; ++i) {
        sounds->log.clear();
        advance(90);
        chimes << sounds->log;
    }
    EXPECT_EQ(chimes, (QStringList{"rechime+line", "rechime+line", "rechime+line", "rechime", "rechime"}));
    EXPECT_LE(focusReads, 12) << "Focus is read at most once per pass";
}

TEST_F(CallDeskRingTest, AChangeInsideARingingCallUpdatesTheRowWithoutPresentingAgain)
{
    write(place("c_p"));
    pass();
    int changes = 0;
    QObject::connect(desk.get(), &CallDesk::ringingChanged, [&] { ++changes; });
    session.setSession(std::nullopt);
    advance(120); // due for the phone, signed out: the note lands on the record
    EXPECT_EQ(desk->ringing().first().phoneNote, QStringLiteral("signed_out"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(presenter->presented.size(), 1);
}

// Pruning goes by expiry (or answer time), never by creation: a long call is never deleted
// while it rings.
TEST_F(CallDeskRingTest, PruningNeverTakesACallThatStillRings)
{
    write(place("c_long", 8 * 86400, 3600));
    write(place("c_old", 9 * 86400, -8 * 86400));
    pass();
    EXPECT_TRUE(box().record("c_long"));
    EXPECT_FALSE(box().record("c_old"));
}

TEST_F(CallDeskRingTest, TheTestCallRingsOnceAndSaysWhyWhenItCannot)
{
    EXPECT_EQ(desk->tryCall(), std::nullopt);
    const QList<CallEntry> calls = box().all();
    ASSERT_EQ(calls.size(), 1);
    const CallRecord& r = calls[0].record;
    EXPECT_EQ(r.agent, "corvantis");
    EXPECT_EQ(r.session, QString("settings"));
    EXPECT_EQ(r.kind, CallKind::other);
    EXPECT_EQ(r.title, "Test call from Corvantis");
    EXPECT_EQ(r.details, QString("A test from Settings. Press Done when you see it."));
    EXPECT_EQ(r.created.secsTo(r.expires), 120);
    EXPECT_EQ(sounds->log, QStringList{"announce:other"}) << "it rings at once";

    EXPECT_EQ(desk->tryCall(), std::nullopt) << "a second press joins the first";
    EXPECT_EQ(box().all().size(), 1);

    QTemporaryDir other;
    ASSERT_TRUE(writeFile(other.path() + "/calls", "a file, not a folder"));
    CallDesk blocked(bareParts(other.path() + "/calls"));
    EXPECT_EQ(blocked.tryCall(), QString("Couldn't place the test call \u2014 the calls folder isn't writable."));
}

// Another program keeps the calls folder's lock: a new call still rings, and its claim, which
// the desk could not write, is written on the next pass once the folder is free; the test call
// says the folder is busy and places nothing. Nothing is written unlocked.
TEST_F(CallDeskRingTest, WhileAnotherProgramKeepsTheFolderTheClaimWaitsForTheNextPass)
{
    write(place("c_a"));
    {
        const SharedFile::Lock holder(box().lockPath());
        ASSERT_TRUE(holder.held());
        pass();
        EXPECT_EQ(ringingIds(), QStringList{"c_a"}) << "the call rings all the same";
        ASSERT_TRUE(box().record("c_a"));
        EXPECT_FALSE(box().record("c_a")->claimed);
        advance(1);
        EXPECT_FALSE(box().record("c_a")->claimed);
        EXPECT_EQ(desk->tryCall(), QString("Couldn't place the test call \u2014 the calls folder is busy, try again."));
        EXPECT_EQ(box().all().size(), 1);
    }
    const int postsBefore = posts;
    advance(1);
    ASSERT_TRUE(box().record("c_a"));
    ASSERT_TRUE(box().record("c_a")->claimed);
    EXPECT_EQ(*box().record("c_a")->claimed, now.addSecs(-2)) << "the claim as made, not as written";
    EXPECT_GT(posts, postsBefore);
    EXPECT_EQ(desk->tryCall(), std::nullopt);
    EXPECT_EQ(box().all().size(), 2);
    EXPECT_EQ(sounds->log.count("announce:captcha"), 1) << "rung once, however long the claim waited";
}

// Another program keeps the calls folder's lock: an answer given in the panel is not stored and
// its row stays, saying the folder is busy; a call that runs out is not settled as timed out
// before its answer is stored; a week-old call is not pruned. Each goes through on the first
// pass, or the first answer, once the folder is free. Nothing is written unlocked.
TEST_F(CallDeskRingTest, WhileAnotherProgramKeepsTheFolderAnswersExpiriesAndThePruneWait)
{
    write(place("c_p", 10));
    write(place("c_x", 0, 30));
    write(place("c_old", 9 * 86400, -9 * 86400 + 1800));
    ASSERT_TRUE(box().resolve("c_old", {CallOutcome::done, CallSurface::mac, now.addDays(-9)}).stored());
    {
        const SharedFile::Lock holder(box().lockPath());
        ASSERT_TRUE(holder.held());
        pass();
        EXPECT_TRUE(box().record("c_old")) << "not pruned under another program's lock";
        ASSERT_EQ(ringingIds(), (QStringList{"c_p", "c_x"}));
        desk->answer("c_p", CallOutcome::done);
        EXPECT_FALSE(answerOf("c_p"));
        EXPECT_TRUE(ringingIds().contains("c_p")) << "back in the panel, not vanished as if answered";
        EXPECT_EQ(desk->answerProblems().value("c_p"), CallDesk::answerBusy());
        advance(30);
        EXPECT_FALSE(answerOf("c_x"));
        EXPECT_TRUE(loggedLines.isEmpty()) << "nothing settled that is not stored";
    }
    advance(1);
    ASSERT_TRUE(answerOf("c_x"));
    EXPECT_EQ(answerOf("c_x")->outcome, CallOutcome::timeout);
    EXPECT_EQ(answerOf("c_x")->at, box().record("c_x")->expires);
    EXPECT_FALSE(box().record("c_old")) << "pruned on the next pass, not an hour later";
    EXPECT_EQ(loggedLines.size(), 1);
    desk->answer("c_p", CallOutcome::done);
    EXPECT_EQ(answerOf("c_p")->outcome, CallOutcome::done);
    EXPECT_FALSE(desk->answerProblems().contains("c_p"));
    EXPECT_FALSE(ringingIds().contains("c_p"));
}

TEST_F(CallDeskRingTest, StartingTwiceListensOnce)
{
    int listens = 0;
    CallDeskParts parts = bareParts();
    parts.listenForChanges = [&](std::function<void()> wake) {
        ++listens;
        wake();
    };
    CallDesk d(parts);
    write(place("c_s"));
    d.start();
    d.start();
    EXPECT_EQ(listens, 1);
    EXPECT_TRUE(d.rings().contains("c_s"));
    EXPECT_TRUE(QDir(callsDir()).exists());
}

} // namespace
