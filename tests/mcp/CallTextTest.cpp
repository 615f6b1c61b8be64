/*
 * Pins the exact sentences an agent reads about a call: when it is placed, while it rings and once
 * it is answered. The texts are built from a CallRecord, an optional answer and a given time, so
 * fixed times make them repeatable. Clock times and durations in the sentences come from the
 * record's fields, which is why the tests change one field or one offset at a time.
 */
#include "McpFixture.h"

#include "mcp/CallText.h"

using namespace corvantis;
using namespace corvantis::mcp;

namespace {

// A call that lasts 30 minutes (1800 seconds) and that has been neither claimed nor sent to the
// phone.
CallRecord record(const QDateTime& created, bool urgent = false)
{
    CallRecord r;
    r.id = QStringLiteral("c_abc");
    r.agent = QStringLiteral("claude");
    r.title = QStringLiteral("Solve captcha");
    r.urgent = urgent;
    r.created = created;
    r.expires = created.addSecs(1800);
    return r;
}

const QDateTime t0(QDate(2026, 3, 10), QTime(9, 30));

TEST(CallTextTest, StartedSentences)
{
    // The wait command names the running program by its path, quoted for the shell, so the
    // expected text is built from the same helpers.
    const QString tail = QStringLiteral("\nWait for the answer by running this in the background (it prints done, detected, "
                                        "cant, timeout or cancelled):\n")
        + CallText::shellQuoted(CallText::runningBinaryPath()) + QStringLiteral(" call wait c_abc\nOr check get_call.");
    // The phone's turn comes two minutes after the call was created: 09:30 becomes 09:32. An
    // urgent call doesn't wait for that.
    EXPECT_EQ(CallText::started(record(t0), false, false),
              "Call c_abc is ringing on the computer. The phone gets it at 09:32 if nobody answers, sooner if the computer goes idle." + tail);
    EXPECT_EQ(CallText::started(record(t0, true), false, false), "Call c_abc is ringing on the computer and the phone." + tail);
    EXPECT_EQ(CallText::started(record(t0, true), false, true),
              "Call c_abc is ringing on the computer. No phone is set up, so it rings the computer only." + tail);
    CallRecord phoned = record(t0);
    phoned.phoned = t0.addSecs(130);
    EXPECT_EQ(CallText::started(phoned, true, true), "Call c_abc is already ringing on the computer and the phone." + tail);
    // A single quote can't stand inside single quotes, so the quoting is closed, an escaped quote
    // is added and the quoting is opened again.
    EXPECT_EQ(CallText::shellQuoted("/a b/it's"), "'/a b/it'\\''s'");
}

TEST(CallTextTest, PhoneMissingFollowsTheNewestPhoneWord)
{
    CallRecord old = record(t0);
    old.phoneNote = QStringLiteral("no_devices");
    CallRecord newer = record(t0.addSecs(60));
    newer.phoned = t0.addSecs(200);
    CallRecord plain = record(t0.addSecs(120));
    // The list is read from its end. The last call says nothing about a phone, so the one before
    // it decides: here it reached the phone, while in the next line it is the one with no_devices.
    // The order in the list counts, not the creation time.
    EXPECT_FALSE(CallText::phoneMissing(std::nullopt, {{old, {}}, {newer, {}}, {plain, {}}}));
    EXPECT_TRUE(CallText::phoneMissing(std::nullopt, {{newer, {}}, {old, {}}, {plain, {}}}));
    CallRecord signedOut = record(t0);
    signedOut.phoneNote = QStringLiteral("signed_out");
    // The call at hand goes before the list when it has a word of its own.
    EXPECT_TRUE(CallText::phoneMissing(signedOut, {{newer, {}}}));
    EXPECT_FALSE(CallText::phoneMissing(std::nullopt, {}));
}

TEST(CallTextTest, AnsweredAndStatus)
{
    const CallRecord r = record(t0);
    // 190 seconds are 3 minutes and 10 seconds.
    EXPECT_EQ(CallText::answered(r, {CallOutcome::cant, CallSurface::phone, t0.addSecs(190)}),
              "Call c_abc: cant, they said can't now on the phone after 3m 10s.");
    EXPECT_EQ(CallText::answered(r, {CallOutcome::done, CallSurface::mac, t0.addMSecs(400)}),
              "Call c_abc: done, answered on the computer after 0s.");
    // The duration of an answered call is rounded: 89.5 seconds become 90, shown as 1m 30s, while
    // 0.4 seconds above become 0s.
    EXPECT_EQ(CallText::answered(r, {CallOutcome::detected, CallSurface::agent, t0.addMSecs(89500)}),
              "Call c_abc: detected, your check saw it done after 1m 30s.");
    EXPECT_EQ(CallText::answered(r, {CallOutcome::timeout, CallSurface::mac, r.expires}),
              "Call c_abc: timeout, nobody answered in 30m.");
    // From an hour on the seconds are dropped: 3725 seconds are 1h 2m 5s and show as 1h 2m.
    EXPECT_EQ(CallText::answered(r, {CallOutcome::cancelled, CallSurface::agent, t0.addSecs(3725)}),
              "Call c_abc: cancelled, withdrawn after 1h 2m.");

    // The age of a ringing call is cut and not rounded, so 19.9 seconds show as 19s. An unclaimed
    // call still passes as ringing here; from 20 seconds on, the next case, it is reported as not
    // picked up.
    EXPECT_EQ(CallText::status(r, std::nullopt, t0.addMSecs(19900), false),
              "Call c_abc is ringing (19s). The phone rings at 09:32 unless it's answered first.");
    EXPECT_EQ(CallText::status(r, std::nullopt, t0.addSecs(20), false),
              "Call c_abc is waiting (20s), but Corvantis hasn't picked it up, so nothing is ringing. The wait command "
              "opens the app.");
    CallRecord claimed = record(t0, true);
    claimed.claimed = t0.addSecs(1);
    // An urgent call has no later time for the phone, so no clock time is named.
    EXPECT_EQ(CallText::status(claimed, std::nullopt, t0.addSecs(30), false),
              "Call c_abc is ringing (30s). The phone is due to ring now unless it's answered first.");
    // This note has no sentence of its own in these tests; its word is shown with the underscore
    // turned into a space.
    claimed.phoneNote = QStringLiteral("quota_hit");
    EXPECT_EQ(CallText::status(claimed, std::nullopt, t0.addSecs(30), false),
              "Call c_abc is ringing (30s). The phone was not reached: quota hit.");
    // A phone that rang outweighs the note left from a failed try.
    claimed.phoned = t0.addSecs(5);
    EXPECT_EQ(CallText::status(claimed, std::nullopt, t0.addSecs(30), false),
              "Call c_abc is ringing (30s). The phone rang at 09:30.");
}

} // namespace
