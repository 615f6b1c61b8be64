/*
 * Checks the decision on a new call against made-up histories and a fixed clock. request() builds
 * a request that passes by itself, call() and many() build earlier calls with times relative to
 * kNow, and each row of the admission table states the full result: create, attach to a ringing
 * call, or refuse with the exact text. The last two tests cover the local times in the cool-down
 * message and the small text helpers.
 */
#include "agentrecords/CallRules.h"

#include <functional>
#include "support/AgentsPrinters.h"

#include <gtest/gtest.h>

using namespace corvantis;

namespace corvantis {
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in the namespace of
// CallAdmission; without it a failed comparison would not show the kind and text.
void PrintTo(const CallAdmission& a, std::ostream* os)
{
    *os << int(a.kind) << " " << a.value.toStdString();
}
} // namespace corvantis

namespace {

const QDateTime kNow(QDate(2025, 3, 1), QTime(14, 0, 0), QTimeZone::utc());

// The defaults (30 minutes, not urgent, short title) break no rule, so with an empty history the
// result is a plain create. A row then needs to change just the field it is about.
CallRequest request(const QString& title = QStringLiteral("Approve the login"))
{
    return CallRequest{title, std::nullopt, CallKind::other, std::nullopt, 30, false,
                       QStringLiteral("claude"), QStringLiteral("s1")};
}

// A call of `session` created `ago` seconds before now, ringing for `left` more seconds.
CallEntry call(const QString& id, const QString& session, qint64 ago, qint64 left,
               std::optional<CallOutcome> outcome = std::nullopt, qint64 answeredAgo = 0,
               const QString& title = QStringLiteral("Other thing"), bool urgent = false)
{
    // For example, call("c_a", "s1", 700, -1, cant, 570) is created at 13:48:20, expired at
    // 13:59:59 and was answered at 13:50:30 UTC, with kNow at 14:00:00. A negative `left` puts the
    // expiry in the past.
    CallEntry e;
    e.record.id = id;
    e.record.agent = QStringLiteral("claude");
    e.record.session = session;
    e.record.title = title;
    e.record.urgent = urgent;
    e.record.created = kNow.addSecs(-ago);
    e.record.expires = kNow.addSecs(left);
    // Without an outcome the entry has no answer, and it then counts as ringing as long as its
    // expiry lies after now.
    if (outcome)
        e.answer = CallAnswer{*outcome, CallSurface::mac, kNow.addSecs(-answeredAgo)};
    return e;
}

QList<CallEntry> many(int n, qint64 ago, bool urgent = false)
{
    // Each call gets a session of its own and is both answered and expired, so neither the ringing
    // rules nor the cool-down can apply and only the hourly and daily counts are left to act. The
    // answer falls one second after creation.
    QList<CallEntry> h;
    for (int i = 0; i < n; ++i)
        h.append(call(QStringLiteral("c_old%1").arg(i), QStringLiteral("other%1").arg(i), ago, -1,
                      CallOutcome::done, ago - 1, QStringLiteral("x"), urgent));
    return h;
}

} // namespace

TEST(CallRules, Admission)
{
    const auto refuse = CallAdmission::refuse;
    const QString lockScreen = QStringLiteral(", and its title and details show on the lock screen. Leave codes, "
                                              "passwords and personal details out.");
    struct Case {
        const char* what;
        std::function<void(CallRequest&)> change;
        // The time windows are open at their far end. Ten calls made 3599 seconds ago block a new
        // one, at 3600 they do not; three urgent ones block another urgent call at 86399 seconds
        // but not at 86400; a cool-down is over at exactly 600 seconds. An expiry equal to now
        // likewise no longer rings.
        QList<CallEntry> history;
        // The cool-down row expects 14:50 and 15:00 for a refusal given at 13:50:30 UTC, so it
        // holds only where the process's local time is one hour ahead of UTC on that date.
        CallAdmission expected;
        qint64 nowShift = 0;
    };
    // Title length is counted after trimming and in visible characters: 59 x plus an e with a
    // combining accent is 61 UTF-16 units but 60 characters, and passes. Details are counted with
    // their trailing space: 200 d and a space make 201 and are refused.
    const QString sixty(60, u'x');
    // Several rows fix which rule wins. A code in the title is reported before an address in the
    // details, and a ringing call of the same session is looked at before the cool-down. Titles
    // match regardless of case and extra spaces, so "approve the login" attaches to c_b although
    // the older c_a rings under another title; when no title matches, the refusal names c_a, the
    // oldest.
    const Case cases[] = {
        {"plain", {}, {}, CallAdmission::create()},
        {"blank title", [](auto& r) { r.title = " \n\t "; }, {},
         refuse("A call needs a title: what you need them to do, in 60 characters or fewer.")},
        {"60 characters after trimming", [&](auto& r) { r.title = "  " + sixty + "\n"; }, {}, CallAdmission::create()},
        {"61 characters", [&](auto& r) { r.title = sixty + "y"; }, {},
         refuse("The title is 61 characters. Keep it to 60 or fewer; it shows on the lock screen.")},
        {"grapheme clusters count once", [&](auto& r) { r.title = QString(59, u'x') + QString::fromUtf8("e\u0301"); }, {},
         CallAdmission::create()},
        {"200 details", [](auto& r) { r.details = QString(199, u'd') + " "; }, {}, CallAdmission::create()},
        {"201 details", [](auto& r) { r.details = QString(200, u'd') + " "; }, {},
         refuse("The details are 201 characters. Keep them to 200 or fewer; they show on the lock screen.")},
        {"timeout 0", [](auto& r) { r.timeoutMinutes = 0; }, {}, refuse("timeout_minutes must be between 1 and 120.")},
        {"timeout negative", [](auto& r) { r.timeoutMinutes = -5; }, {}, refuse("timeout_minutes must be between 1 and 120.")},
        {"timeout 1", [](auto& r) { r.timeoutMinutes = 1; }, {}, CallAdmission::create()},
        {"timeout 120", [](auto& r) { r.timeoutMinutes = 120; }, {}, CallAdmission::create()},
        {"timeout 121", [](auto& r) { r.timeoutMinutes = 121; }, {}, refuse("timeout_minutes must be between 1 and 120.")},
        {"six-digit code", [](auto& r) { r.title = "Enter code 123456"; }, {},
         refuse("The call contains a code or number of six digits or more" + lockScreen)},
        {"five digits pass", [](auto& r) { r.title = "Enter code 12345"; }, {}, CallAdmission::create()},
        {"title problem first", [](auto& r) { r.title = "Enter code 123456"; r.details = "me@example.org"; }, {},
         refuse("The call contains a code or number of six digits or more" + lockScreen)},
        {"capital address", [](auto& r) { r.details = "Mail ME@EXAMPLE.ORG"; }, {},
         refuse("The call contains an email address" + lockScreen)},
        {"link without query", [](auto& r) { r.details = "https://example.org/login?"; }, {}, CallAdmission::create()},
        {"link with query", [](auto& r) { r.details = "HTTPS://example.org/login?a"; }, {},
         refuse("The call contains a link with a query string" + lockScreen)},
        {"urgent 10", [](auto& r) { r.urgent = true; r.timeoutMinutes = 10; }, {}, CallAdmission::create()},
        {"urgent 11", [](auto& r) { r.urgent = true; r.timeoutMinutes = 11; }, {},
         refuse("Urgent is only for steps that expire within 10 minutes. Set timeout_minutes to 10 or less, "
                "or call without urgent.")},
        {"not urgent 11", [](auto& r) { r.timeoutMinutes = 11; }, {}, CallAdmission::create()},
        {"same title attaches", [](auto& r) { r.title = "approve the login"; },
         {call("c_a", "s1", 60, 600, {}, 0, "Other"), call("c_b", "s1", 30, 600, {}, 0, " Approve the  Login")},
         CallAdmission::attach("c_b")},
        {"other title refused naming the oldest", [](auto& r) { r.title = "Scan the QR code"; },
         {call("c_a", "s1", 60, 600, {}, 0, "Other"), call("c_b", "s1", 30, 600, {}, 0, "Approve the Login")},
         refuse("You already have call c_a ringing. Wait for it, or withdraw it with resolve_call, before calling again.")},
        {"another session's call never attaches", {}, {call("c_a", "s2", 60, 600, {}, 0, "Approve the login")},
         CallAdmission::create()},
        {"agent without session shares a key", [](auto& r) { r.session = QString(); },
         {[] { auto e = call("c_a", "", 60, 600, {}, 0, "Approve the login"); e.record.session.reset(); return e; }()},
         CallAdmission::attach("c_a")},
        {"answered or expired calls do not ring", {},
         {call("c_a", "s1", 60, 600, CallOutcome::done, 10, "x"), call("c_b", "s1", 60, 0)}, CallAdmission::create()},
        {"cool-down after cant", {}, {call("c_a", "s1", 700, -1, CallOutcome::cant, 600 - 30)},
         refuse("They said can't now at 14:50. Don't call again before 15:00; carry on with something else or ask in chat.")},
        {"cool-down ends exactly", {}, {call("c_a", "s1", 700, -1, CallOutcome::cant, 600)}, CallAdmission::create()},
        {"cool-down is per session", {}, {call("c_a", "s2", 700, -1, CallOutcome::cant, 10)}, CallAdmission::create()},
        {"ringing call beats cool-down", {},
         {call("c_a", "s1", 700, -1, CallOutcome::cant, 10), call("c_b", "s1", 5, 600, {}, 0, "Approve the login")},
         CallAdmission::attach("c_b")},
        {"three ringing elsewhere", {},
         {call("c_a", "s2", 5, 600), call("c_b", "s3", 5, 600), call("c_c", "s4", 5, 600)},
         refuse("3 calls are already ringing. Try again once one is answered.")},
        {"ten in the last hour", {}, many(10, 3599),
         refuse("There have been 10 calls in the last hour. Ask in chat instead.")},
        {"an hour ago no longer counts", {}, many(10, 3600), CallAdmission::create()},
        {"three urgent in a day", [](auto& r) { r.urgent = true; r.timeoutMinutes = 5; }, many(3, 86399, true),
         refuse("There have been 3 urgent calls in the last 24 hours. Call without urgent.")},
        {"non-urgent passes after three urgent", {}, many(3, 86399, true), CallAdmission::create()},
        {"urgent day window is strict", [](auto& r) { r.urgent = true; r.timeoutMinutes = 5; }, many(3, 86400, true),
         CallAdmission::create()},
    };
    for (const auto& c : cases) {
        // Each row starts from a fresh request, so no change carries over to the next one.
        CallRequest r = request();
        // Rows that leave the request alone hold an empty std::function, and calling that would
        // throw.
        if (c.change)
            c.change(r);
        EXPECT_EQ(CallRules::admit(r, c.history, kNow.addSecs(c.nowShift)), c.expected)
            << c.what;
    }
}

TEST(CallRules, CoolDownTimesAreLocal)
{
    // 14:02:30 Berlin is 13:02:30 UTC.
    const QDateTime cant(QDate(2025, 3, 1), QTime(13, 2, 30), QTimeZone::utc());
    // An outcome must be passed here so that e.answer holds a value; the assignment through
    // e.answer-> below depends on it. The zero offsets are placeholders for the expiry and answer
    // times set next.
    CallEntry e = call("c_a", "s1", 0, 0, CallOutcome::cant);
    e.record.expires = cant;
    e.answer->at = cant;
    const auto at = [&](int h, int m, int s) {
        return CallRules::admit(request(), {e}, QDateTime(QDate(2025, 3, 1), QTime(h, m, s), QTimeZone::utc()));
    };
    // At 13:11:00 UTC, 8 minutes 30 seconds have passed since the answer, so the call is refused.
    // The text drops the seconds: the real end is 14:12:30 Berlin time, shown as 14:12.
    EXPECT_EQ(at(13, 11, 0).value, "They said can't now at 14:02. Don't call again before 14:12; carry on with "
                                   "something else or ask in chat.");
    // Exactly ten minutes after the answer the cool-down is over, seconds included.
    EXPECT_EQ(at(13, 12, 30), CallAdmission::create());
}

TEST(CallRules, SmallTexts)
{
    // Names are trimmed, and only the first letter is raised: "cODEX" keeps the rest as it is.
    // Upper-casing can lengthen a name, since ß becomes SS.
    const std::pair<const char*, const char*> names[] = {
        {"", "An agent"}, {"   ", "An agent"}, {" claude ", "Claude"}, {"cODEX", "CODEX"}, {"ßeta", "SSeta"}};
    for (const auto& [in, out] : names)
        EXPECT_EQ(CallRules::agentDisplayName(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
    EXPECT_EQ(CallRules::sessionKey("cursor", QString()), "agent:cursor");
    EXPECT_EQ(CallRules::sessionKey("cursor", std::nullopt), "agent:cursor");
    // Only an absent or empty session falls back to the agent; one with spaces around it is used
    // as it stands, so " s1 " and "s1" are different keys.
    EXPECT_EQ(CallRules::sessionKey("cursor", " s1 "), " s1 ");
    EXPECT_EQ(CallRules::clipName(CallKind::touchID), "call-touch_id");
    EXPECT_EQ(CallRules::spokenLine(CallKind::securityKey), "Hey, I need you at the computer. Your security key needs a tap.");
    // The zone is passed in, so this does not depend on the machine's own: 23:05 UTC in July is
    // 01:05 the next day in Berlin, two hours ahead in summer.
    EXPECT_EQ(CallRules::clock(QDateTime(QDate(2025, 7, 1), QTime(23, 5), QTimeZone::utc()), QTimeZone("Europe/Berlin")),
              "01:05");
}
