/*
 * Follows an answer given in the panel from the tap to the stored answer, along with the row, the
 * sounds, the log and the reports to the service. A call the service does not hold is answered at
 * once. For one it holds, a resolve request goes out first, and the answer is stored on a verdict,
 * at the end of the wait or when the call expires. Cases complete the service's requests by hand
 * and move the clock through now, calling pass() so that the desk takes in new calls and expiries.
 */
#include "DeskFixture.h"

using namespace corvantis;
using namespace corvantis::test;

namespace {

class CallDeskAnswerTest : public DeskFixture {
protected:
    // A call the service holds (handed to a phone), ringing here.
    void heldCall(const QString& id, qint64 createdAgo = 0, qint64 expiresIn = 1800)
    {
        // Locked while the call arrives, so that the desk hands it over. Once the put request has
        // been completed, unlocking has the call ring here while the service still holds it.
        presence->value.locked = true;
        write(place(id, createdAgo, expiresIn));
        pass();
        ASSERT_TRUE(api->completePut(id, CallPut::pushed(1, std::nullopt)));
        presence->value.locked = false;
    }
};

TEST_F(CallDeskAnswerTest, WithoutTheServiceTheAnswerIsWrittenAtOnce)
{
    write(place("c_1", 2));
    write(place("c_2", 1));
    pass();
    // An unknown id changes nothing; the single log line counted below belongs to c_1.
    desk->answer("nobody", CallOutcome::done);
    desk->answer("c_1", CallOutcome::done);
    EXPECT_EQ(*answerOf("c_1"), (CallAnswer{CallOutcome::done, CallSurface::mac, now}));
    EXPECT_EQ(ringingIds(), QStringList{"c_2"}) << "finished in the same turn";
    EXPECT_EQ(loggedLines.size(), 1);
    EXPECT_TRUE(api->requests("resolve").isEmpty());

    write(place("c_3"));
    pass();
    // Closing the panel answers the calls still ringing with cant, here c_2 and c_3.
    desk->closePanel();
    EXPECT_EQ(answerOf("c_2")->outcome, CallOutcome::cant);
    EXPECT_EQ(answerOf("c_3")->outcome, CallOutcome::cant);
    EXPECT_TRUE(desk->ringing().isEmpty());
    EXPECT_EQ(presenter->presented.last(), QStringList());
}

TEST_F(CallDeskAnswerTest, ThroughTheServiceTheRowLeavesAtOnceAndOneReportGoes)
{
    heldCall("c_s", 2);
    write(place("c_other", 1));
    pass();
    // Cleared so that only sounds caused by the answer are looked at.
    sounds->log.clear();
    desk->answer("c_s", CallOutcome::done);
    EXPECT_EQ(ringingIds(), QStringList{"c_other"});
    EXPECT_FALSE(sounds->log.contains("stop")) << "another call still rings";
    // The second tap says cant, yet done is what gets stored: the first answer stands.
    desk->answer("c_s", CallOutcome::cant);
    EXPECT_EQ(api->requests("resolve").size(), 1) << "a second tap does nothing";
    EXPECT_FALSE(answerOf("c_s")) << "the answer waits for the verdict";

    ASSERT_TRUE(api->completeResolve("c_s", {CallVerdict{CallOutcome::done, CallSurface::mac, std::nullopt, true}, true}));
    // The verdict carries no time, so the answer takes that of the tap.
    EXPECT_EQ(*answerOf("c_s"), (CallAnswer{CallOutcome::done, CallSurface::mac, now}));
    events();
    EXPECT_EQ(api->requests("resolve").size(), 1) << "finishing does not report it again";

    // Answering the only ringing call through the service stops the sounds at once.
    heldCall("c_only");
    // c_other goes first, so that c_only is the last call ringing when it is answered.
    desk->answer("c_other", CallOutcome::done);
    sounds->log.clear();
    desk->answer("c_only", CallOutcome::done);
    EXPECT_EQ(sounds->log, QStringList{"stop"});
}

TEST_F(CallDeskAnswerTest, TheServicesVerdictStands)
{
    heldCall("c_v");
    desk->answer("c_v", CallOutcome::cant);
    const QDateTime phoneAt = now.addSecs(-20);
    ASSERT_TRUE(api->completeResolve("c_v", {CallVerdict{CallOutcome::done, CallSurface::phone, phoneAt, false}, true}));
    // The verdict replaces the tapped answer in full: outcome, surface and time.
    EXPECT_EQ(*answerOf("c_v"), (CallAnswer{CallOutcome::done, CallSurface::phone, phoneAt}));

    heldCall("c_w");
    const QDateTime tapped = now;
    desk->answer("c_w", CallOutcome::done);
    now = now.addSecs(2);
    ASSERT_TRUE(api->completeResolve("c_w", {CallVerdict{CallOutcome::cant, CallSurface::phone, std::nullopt, false}, true}));
    // Without a time in the verdict the tap's is used, not the moment two seconds later when the
    // verdict came.
    EXPECT_EQ(*answerOf("c_w"), (CallAnswer{CallOutcome::cant, CallSurface::phone, tapped}));
    events();
    // One request for each of the two calls: a stored verdict is not reported back.
    EXPECT_EQ(api->requests("resolve").size(), 2);
}

TEST_F(CallDeskAnswerTest, ASilentServiceLosesAfterItsTimeAndHearsAgainOnFinish)
{
    heldCall("c_slow");
    desk->answer("c_slow", CallOutcome::done);
    EXPECT_FALSE(answerOf("c_slow"));
    // Waits on real time, with two seconds to spare beyond the desk's own limit, while no verdict
    // is ever given.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answerOf("c_slow").has_value(); }, CallDesk::answerWaitMs + 2000));
    EXPECT_EQ(answerOf("c_slow")->on, CallSurface::mac);
    const auto reports = api->requests("resolve");
    ASSERT_EQ(reports.size(), 2) << "the answer is reported once more under resolve";
    // The unanswered request is cancelled before the stored answer is reported anew.
    EXPECT_TRUE(reports[0].cancelled);
    EXPECT_FALSE(reports[1].cancelled);
}

// An answer tapped before the call runs out wins over its expiry, however slow the service.
TEST_F(CallDeskAnswerTest, AnAnswerGivenInTimeIsNeverOvertakenByTheTimeout)
{
    // A call of 3 seconds, answered after 1, has 2 left, so the answer must land without waiting
    // for the service beyond that.
    heldCall("c_late", 0, 3);
    now = now.addSecs(1);
    desk->answer("c_late", CallOutcome::done);
    // The agent's own command expires the call at its end; the answer must be on disk before.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answerOf("c_late").has_value(); }, 3000));
    EXPECT_EQ(answerOf("c_late")->outcome, CallOutcome::done);
    // The clock now stands 6 seconds after the call was made, past its end at 3. The pass must
    // neither turn the answer into a timeout nor log the call again.
    now = now.addSecs(5);
    pass();
    EXPECT_EQ(answerOf("c_late")->outcome, CallOutcome::done);
    ASSERT_EQ(loggedLines.size(), 1);
    EXPECT_TRUE(loggedLines[0].contains("outcome: done"));

    // A call already at its last second is answered at once, no verdict awaited.
    heldCall("c_edge", 0, 1);
    desk->answer("c_edge", CallOutcome::cant);
    EXPECT_EQ(answerOf("c_edge")->outcome, CallOutcome::cant);
}

// A pass at expiry while the answer is out writes that answer, not timeout.
TEST_F(CallDeskAnswerTest, ExpiryWhileAnsweringKeepsThePanelsAnswer)
{
    heldCall("c_e", 0, 60);
    desk->answer("c_e", CallOutcome::done);
    // Exactly the call's end, with the resolve request still open.
    now = now.addSecs(60);
    pass();
    EXPECT_EQ(answerOf("c_e")->outcome, CallOutcome::done);
    EXPECT_EQ(answerOf("c_e")->on, CallSurface::mac);
}

// A panel answer that could not be stored must leave the row in place, saying so.
TEST_F(CallDeskAnswerTest, AnAnswerThatCannotBeStoredKeepsTheRow)
{
    write(place("c_bad"));
    pass();
    // A damaged file already at the answer's path is what makes storing fail.
    ASSERT_TRUE(writeFile(box().answerPath("c_bad"), "{ damaged"));
    desk->answer("c_bad", CallOutcome::done);
    EXPECT_EQ(ringingIds(), QStringList{"c_bad"});
    EXPECT_EQ(desk->answerProblems().value("c_bad"), CallDesk::answerNotSaved());
    // An answer that was not stored is not logged either.
    EXPECT_TRUE(loggedLines.isEmpty());

    heldCall("c_bad2");
    ASSERT_TRUE(writeFile(box().answerPath("c_bad2"), "{ damaged"));
    desk->answer("c_bad2", CallOutcome::done);
    // The row has left on the tap, before anything was stored; the failure only shows when the
    // verdict arrives.
    EXPECT_FALSE(ringingIds().contains("c_bad2"));
    ASSERT_TRUE(api->completeResolve("c_bad2", {CallVerdict{CallOutcome::done, CallSurface::mac, std::nullopt, true}, true}));
    EXPECT_TRUE(ringingIds().contains("c_bad2")) << "back in the panel, not vanished as if answered";
    EXPECT_TRUE(desk->answerProblems().contains("c_bad2"));

    ASSERT_TRUE(QFile::remove(box().answerPath("c_bad")));
    // The row stayed, so the call can be answered again now that the damaged file is gone.
    desk->answer("c_bad", CallOutcome::done);
    EXPECT_FALSE(desk->answerProblems().contains("c_bad")) << "a later answer that lands clears it";
}

TEST_F(CallDeskAnswerTest, LoggingIsOncePerCallAndRemembersEightDays)
{
    // Maps a call's id to the second it was logged. An entry exactly 8 days old is dropped at the
    // next logging, while those 7 days old or dated ahead stay.
    memory->setValue("callsLogged", QVariantMap{{"c_old", double(now.addDays(-8).toSecsSinceEpoch())},
                                                {"c_recent", double(now.addDays(-7).toSecsSinceEpoch())},
                                                {"c_future", double(now.addDays(1).toSecsSinceEpoch())}});
    write(place("c_l"));
    pass();
    loggerWorks = false;
    desk->answer("c_l", CallOutcome::done);
    EXPECT_FALSE(memory->value("callsLogged").toMap().contains("c_l")) << "a line that was not written is not remembered";

    loggerWorks = true;
    write(place("c_m"));
    pass();
    desk->answer("c_m", CallOutcome::done);
    // Keys come sorted. c_old has aged out, and c_l is missing because its line was never written.
    EXPECT_EQ(memory->value("callsLogged").toMap().keys(), (QStringList{"c_future", "c_m", "c_recent"}));

    // A stored value that is no map reads as an empty one, so remembering starts afresh with c_n.
    memory->setValue("callsLogged", QStringLiteral("garbage"));
    write(place("c_n"));
    pass();
    desk->answer("c_n", CallOutcome::done);
    EXPECT_EQ(memory->value("callsLogged").toMap().keys(), QStringList{"c_n"});
}

} // namespace
