/*
 * Runs a CallDesk against a scripted service, a settable presence and a movable clock, and checks
 * when a call goes to the phone and how answers travel between the two. A test writes records into
 * the box, runs a pass, then completes the put, poll or resolve requests by call id. The order is
 * the same throughout: the put's result lands on the record, a poll may follow, and an answer
 * given here is reported with a resolve. Restarts are played by building a new desk on the same
 * stored calls, so what must survive has to come from storage.
 */
#include "DeskFixture.h"

using namespace corvantis;
using namespace corvantis::test;

namespace {

using CallDeskPhoneTest = DeskFixture;

// Keeps order and repeats, so a comparison also checks which put came first, and count(id) tells
// how often one call was put.
QStringList ids(const QList<ScriptedCalls::Request>& rs)
{
    QStringList out;
    for (const auto& r : rs)
        out << r.id;
    return out;
}

TEST_F(CallDeskPhoneTest, WhenACallGoesToThePhone)
{
    CallRecord urgent = place("c_u");
    urgent.urgent = true;
    write(urgent);
    write(place("c_plain"));
    pass();
    EXPECT_EQ(ids(api->requests("put")), QStringList{"c_u"}) << "an urgent call goes in the pass that claims it";

    // At 119 s the urgent put is still the only one. One more second brings c_plain to exactly 120
    // s, so the wait includes its bound.
    advance(119);
    EXPECT_EQ(api->requests("put").size(), 1) << "someone at the desktop gets two minutes";
    advance(1);
    EXPECT_EQ(ids(api->requests("put")), (QStringList{"c_u", "c_plain"})) << "counted from creation, not the claim";

    // Away: locked, displays asleep, or idle exactly 60 s.
    for (const MacPresence away : {MacPresence{0, true, false}, MacPresence{0, false, true}, MacPresence{60, false, false}}) {
        // Named after the puts so far, which start at 2 (c_u and c_plain), so the rounds write
        // c_2, c_3 and c_4 and never reuse an id.
        const QString id = QStringLiteral("c_%1").arg(api->requests("put").size());
        presence->value = away;
        write(place(id));
        pass();
        EXPECT_EQ(api->requests("put").last().id, id);
    }
    // Just under the 60 s that counted as away above, so c_here stays in its two-minute wait and
    // the last put is still the loop's.
    presence->value = MacPresence{59.9, false, false};
    write(place("c_here"));
    pass();
    EXPECT_NE(api->requests("put").last().id, "c_here");
}

TEST_F(CallDeskPhoneTest, PutResultsShapeTheRecordAndWhatFollows)
{
    // A locked screen counts as away, so a call is put in its first pass and the cases need no
    // two-minute wait.
    presence->value.locked = true;
    struct Case {
        CallPut put;
        std::optional<QString> note;
        bool phoned;
        bool polled;
        bool triedAgain;
    };
    // Two questions decide a row: does the service hold the call, and is another put worth it? A
    // push to 0 devices still leaves the call with the service, so it is polled but not marked
    // phoned; its note is the service's reason, or no_devices when none came. A rejection is
    // final. Signed out and unreachable are tried again.
    const Case cases[] = {
        {CallPut::pushed(2, std::nullopt), std::nullopt, true, true, false},
        {CallPut::pushed(0, std::nullopt), QString("no_devices"), false, true, false},
        {CallPut::pushed(0, QString("rate_limited")), QString("rate_limited"), false, true, false},
        {CallPut::rejected(), QString("rejected"), false, false, false},
        {CallPut::signedOut(), QString("signed_out"), false, false, true},
        {CallPut::unreachable(), QString("unreachable"), false, false, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString id = QStringLiteral("c_r%1").arg(n++);
        write(place(id));
        pass();
        ASSERT_TRUE(api->completePut(id, c.put));
        // Read before the next pass: completing the put is itself enough to store the note or the
        // phoned time.
        const CallRecord r = *box().record(id);
        EXPECT_EQ(r.phoneNote, c.note) << id.toStdString();
        EXPECT_EQ(r.phoned.has_value(), c.phoned) << id.toStdString();
        pass();
        EXPECT_EQ(desk->isInFlight("poll:" + id), c.polled) << id.toStdString();
        // Long enough for a retry to fall due. A count of 2 is the first put plus one retry; 1
        // means the result was taken as the last word.
        advance(61);
        const int puts = int(api->requests("put").size());
        EXPECT_EQ(ids(api->requests("put")).count(id), c.triedAgain ? 2 : 1) << id.toStdString() << " after " << puts;
        // Closes any retry still open, so the next case does not start with this one's request
        // outstanding. The list also holds puts completed earlier, so the return value is not
        // checked.
        for (const auto& req : api->requests("put"))
            api->completePut(req.id, CallPut::unreachable());
    }
}

TEST_F(CallDeskPhoneTest, ARelaunchCarriesOnFromTheRecord)
{
    presence->value.locked = true;
    // The second argument is the call's age in seconds: created 30 s ago, claimed a second later,
    // on the phone a second after that.
    CallRecord phoned = place("c_phoned", 30);
    phoned.claimed = now.addSecs(-29);
    phoned.phoned = now.addSecs(-28);
    CallRecord limited = place("c_limited", 30);
    limited.claimed = now.addSecs(-29);
    limited.phoneNote = QStringLiteral("rate_limited");
    CallRecord odd = place("c_odd", 30);
    odd.claimed = now.addSecs(-29);
    // A note the desk does not know must not strand the call, so it is put again. The rate_limited
    // note above means the service already has its call, which is why that one is polled instead.
    odd.phoneNote = QStringLiteral("carrier_pigeon");
    for (const CallRecord& r : {phoned, limited, odd})
        write(r);
    pass();
    EXPECT_EQ(ids(api->requests("put")), QStringList{"c_odd"}) << "only a note in neither list is put again";
    EXPECT_TRUE(desk->isInFlight("poll:c_phoned"));
    EXPECT_TRUE(desk->isInFlight("poll:c_limited"));
    // All three records already carry a claim, and bringing an app forward belongs to the pass
    // that claims a call.
    EXPECT_TRUE(broughtForward.isEmpty());
}

TEST_F(CallDeskPhoneTest, SignedOutTheNoteIsWrittenOnceAndSigningInPutsTheCall)
{
    session.setSession(std::nullopt);
    presence->value.locked = true;
    write(place("c_so"));
    pass();
    // The first pass has stored the note by now, so the count covers just the four retries that
    // follow, 60 s in all.
    posts = 0;
    for (int i = 0; i < 4; ++i)
        advance(15);
    EXPECT_EQ(box().record("c_so")->phoneNote, QString("signed_out"));
    EXPECT_EQ(posts, 0) << "the note is written once, not at every retry";
    EXPECT_TRUE(api->requests("put").isEmpty());
    EXPECT_TRUE(api->requests("poll").isEmpty());
    // The signed_out note does not close the hand-over: the same record is put once there is a
    // session, without being written anew.
    session.setSession(ServiceSession{"ada", "tok"});
    advance(15);
    EXPECT_EQ(ids(api->requests("put")), QStringList{"c_so"});
}

TEST_F(CallDeskPhoneTest, APhoneAnswerFinishesTheCallWithoutReportingItBack)
{
    presence->value.locked = true;
    write(place("c_ph"));
    pass();
    ASSERT_TRUE(api->completePut("c_ph", CallPut::pushed(1, std::nullopt)));
    pass();
    // Three seconds ahead of the desk's clock, so the stored answer can match only if its time is
    // taken from the service.
    const QDateTime at = now.addSecs(3);
    ASSERT_TRUE(api->completePoll("c_ph", CallServerState{CallOutcome::done, std::nullopt, at}));
    EXPECT_EQ(*answerOf("c_ph"), (CallAnswer{CallOutcome::done, CallSurface::phone, at}));
    EXPECT_TRUE(desk->rings().isEmpty()) << "the poll's answer runs a pass at once";
    ASSERT_EQ(loggedLines.size(), 1);
    EXPECT_TRUE(loggedLines[0].contains("answered: phone"));
    // Lets pending work run first; otherwise an empty list might just mean the check came too
    // early.
    events();
    EXPECT_TRUE(api->requests("resolve").isEmpty());
}

TEST_F(CallDeskPhoneTest, AFailedPollWaitsBeforeAskingAgain)
{
    presence->value.locked = true;
    write(place("c_f"));
    pass();
    api->completePut("c_f", CallPut::pushed(1, std::nullopt));
    pass();
    // No state at all stands for a failed poll, unlike an empty state, which means the call is
    // still open.
    ASSERT_TRUE(api->completePoll("c_f", std::nullopt));
    for (int i = 0; i < 3; ++i)
        advance(1);
    EXPECT_EQ(api->requests("poll").size(), 1);
    // No request is open at this point, yet the key is held. So isInFlight also covers the pause
    // after a failure, and that is what keeps the passes from polling again.
    EXPECT_TRUE(desk->isInFlight("poll:c_f")) << "the pause holds the key";
}

TEST_F(CallDeskPhoneTest, AnAnswerByTheAgentIsReportedOnceAndAPutResultAfterTheEndChangesNothing)
{
    presence->value.locked = true;
    write(place("c_ag"));
    pass();
    api->completePut("c_ag", CallPut::pushed(1, std::nullopt));
    pass();
    // Stored through the box and not through the desk, so the desk learns of the answer only when
    // a pass reads it.
    box().resolve("c_ag", {CallOutcome::detected, CallSurface::agent, now});
    pass();
    const auto reports = api->requests("resolve");
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].outcome, CallOutcome::detected);
    EXPECT_EQ(reports[0].on, CallSurface::agent);
    EXPECT_TRUE(api->requests("poll").last().cancelled) << "the finished call is no longer polled";
    // The verdict says this answer won, and the trailing true marks the reply as final, which
    // settles the report.
    api->completeResolve("c_ag", {CallVerdict{CallOutcome::detected, CallSurface::agent, std::nullopt, true}, true});
    advance(1);
    // A new desk has no memory of the report, so it must find in the stored call that nothing is
    // owed.
    desk = makeDesk();
    pass();
    EXPECT_EQ(api->requests("resolve").size(), 1) << "not again after a restart";
}

// A hand-over still on its way when the person answers at the desktop: once the service has
// the call, it hears of the answer, so the phone stops ringing.
TEST_F(CallDeskPhoneTest, AnAnswerGivenWhileTheHandOverIsOutReachesTheService)
{
    presence->value.locked = true;
    write(place("c_race"));
    pass();
    ASSERT_EQ(api->openCount("put"), 1);
    desk->answer("c_race", CallOutcome::done);
    EXPECT_EQ(answerOf("c_race")->outcome, CallOutcome::done);
    EXPECT_TRUE(api->requests("resolve").isEmpty()) << "not before the service has the call";
    // The result arrives after the call has ended here, but it still counts: it shows that the
    // service holds the call, and that makes the answer owed.
    ASSERT_TRUE(api->completePut("c_race", CallPut::pushed(1, std::nullopt)));
    advance(1);
    const auto reports = api->requests("resolve");
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].id, "c_race");
    EXPECT_EQ(reports[0].outcome, CallOutcome::done);
    EXPECT_EQ(reports[0].on, CallSurface::mac);
}

// An answer given while the app was down, for a call the service holds, is reported after the
// restart; a report that fails is tried again later, also across a sign-out and a restart.
TEST_F(CallDeskPhoneTest, OwedReportsSurviveFailuresSignOutAndRestarts)
{
    // Created 300 s ago, phoned 200 s ago, answered 100 s ago. The phoned time is what tells a
    // fresh desk that the service holds this call and should hear the answer.
    CallRecord r = place("c_down", 300);
    r.claimed = now.addSecs(-299);
    r.phoned = now.addSecs(-200);
    write(r);
    box().resolve("c_down", {CallOutcome::cancelled, CallSurface::agent, now.addSecs(-100)});
    session.setSession(std::nullopt);
    pass();
    EXPECT_TRUE(api->requests("resolve").isEmpty());

    session.setSession(ServiceSession{"ada", "tok"});
    pass();
    ASSERT_EQ(api->requests("resolve").size(), 1);
    // No verdict and not final: the report failed and stays owed.
    ASSERT_TRUE(api->completeResolve("c_down", {std::nullopt, false}));
    advance(5);
    EXPECT_EQ(api->requests("resolve").size(), 1) << "a failed report waits before the next try";

    desk = makeDesk();
    // A full retry wait after the restart, so the second report is due however the new desk counts
    // the pause.
    advance(CallDesk::reportRetry);
    ASSERT_EQ(api->requests("resolve").size(), 2) << "the restarted app still owes it";
    EXPECT_EQ(api->requests("resolve").last().outcome, CallOutcome::cancelled);
    ASSERT_TRUE(api->completeResolve("c_down", {std::nullopt, true})) << "the service does not know the call";
    // Runs past the retry wait, so a missing third report means the debt is closed and not merely
    // paused.
    advance(CallDesk::reportRetry + 1);
    EXPECT_EQ(api->requests("resolve").size(), 2) << "a final answer ends the debt";
}

// A record written straight into the folder never passed the admission rules' privacy check;
// its text would show on the phone's lock screen.
TEST_F(CallDeskPhoneTest, APrivateTitleNeverReachesThePhone)
{
    presence->value.locked = true;
    CallRecord r = place("c_secret", 2);
    // The title here and the details of the next record are tested apart, since either text alone
    // must keep a call off the phone.
    r.title = QStringLiteral("Enter code 482913");
    write(r);
    CallRecord d = place("c_mail", 1);
    d.details = QStringLiteral("sent to ada@example.com");
    write(d);
    pass();
    // The screen is locked, so both calls were due at once; the extra 120 s also passes the wait
    // for someone at the desktop.
    advance(120);
    EXPECT_TRUE(api->requests("put").isEmpty());
    EXPECT_EQ(box().record("c_secret")->phoneNote, CallDesk::privateNote());
    EXPECT_EQ(ringingIds(), (QStringList{"c_secret", "c_mail"})) << "it still rings here";
}

// The test call lives two minutes, exactly the wait before the phone: it must reach the phone
// before it runs out, even while the person sits at the desktop.
TEST_F(CallDeskPhoneTest, TheTestCallReachesThePhoneWhileThePersonIsHere)
{
    ASSERT_EQ(desk->tryCall(), std::nullopt);
    const QString id = box().all().first().record.id;
    // 59 s and then 1 s: the test call goes at 60 s, half the usual wait, which leaves it 60 of
    // its 120 s to ring on the phone.
    advance(59);
    EXPECT_TRUE(api->requests("put").isEmpty());
    advance(1);
    EXPECT_EQ(ids(api->requests("put")), QStringList{id});
}

// With no presence source the person counts as at the desktop: calls go after their wait,
// never at once as if the person had left.
TEST_F(CallDeskPhoneTest, WithoutAPresenceSourceThePersonCountsAsHere)
{
    CallDesk blind(bareParts());
    blind.setSession(&session);
    EXPECT_FALSE(blind.knowsPresence());
    write(place("c_blind"));
    // Stepped by hand, because the fixture's pass() drives its own desk, which does know presence
    // and would blur the result.
    blind.step();
    now = now.addSecs(60);
    blind.step();
    EXPECT_TRUE(api->requests("put").isEmpty());
    now = now.addSecs(60);
    blind.step();
    EXPECT_EQ(ids(api->requests("put")), QStringList{"c_blind"});
    EXPECT_TRUE(desk->knowsPresence());
}

TEST_F(CallDeskPhoneTest, PhoneStatusForSettings)
{
    std::optional<CallPhoneStatus> got;
    api->setDevices(2);
    desk->phoneStatus([&](CallPhoneStatus s) { got = s; });
    events();
    EXPECT_EQ(got, (CallPhoneStatus{CallPhoneStatus::Kind::devices, 2}));
    // A count that cannot be had is reported as unknown with 0, kept apart from a known count of
    // devices.
    api->setDevices(std::nullopt);
    desk->phoneStatus([&](CallPhoneStatus s) { got = s; });
    events();
    EXPECT_EQ(got, (CallPhoneStatus{CallPhoneStatus::Kind::unknown, 0}));
    session.setSession(std::nullopt);
    desk->phoneStatus([&](CallPhoneStatus s) { got = s; });
    // No events() before this check: signed out, the status is given within the call itself, with
    // nothing to ask the service.
    EXPECT_EQ(got, (CallPhoneStatus{CallPhoneStatus::Kind::signedOut, 0}));
}

} // namespace
