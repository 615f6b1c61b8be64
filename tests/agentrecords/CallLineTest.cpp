/*
 * Tests the one-line text form of a finished call: building a log entry from a record and its
 * answer, writing it as a line, and parsing it back. Times are fixed in UTC and shown in a given
 * zone. Formatting cleans outside text so that the line can be split again, while parsing is
 * strict about required fields and lenient about optional ones. Durations have their own writer
 * and reader, tested separately.
 */
#include "agentrecords/CallLine.h"

#include "support/AgentsPrinters.h"

#include <gtest/gtest.h>

using namespace corvantis;

namespace {

QDateTime utc(int h, int m, int s, int ms = 0)
{
    return QDateTime(QDate(2025, 3, 1), QTime(h, m, s, ms), QTimeZone::utc());
}

CallRecord record(const QString& title = QStringLiteral("Approve sign-in"),
                  const QString& agent = QStringLiteral("claude"))
{
    CallRecord r;
    r.id = QStringLiteral("c_0123456789");
    r.agent = agent;
    r.kind = CallKind::phoneApproval;
    r.title = title;
    r.created = utc(8, 41, 0);
    r.expires = utc(9, 11, 0);
    return r;
}

} // namespace

TEST(CallLine, EntryAndFormat)
{
    // On 1 March Berlin is one hour ahead of UTC, so 08:41 is written as 09:41. The wait runs from
    // 08:41:00 to 08:43:05, which is 125 seconds or 2m 5s.
    const QTimeZone berlin("Europe/Berlin");
    const CallRecord r = record();
    const auto done = CallLine::entry(r, {CallOutcome::done, CallSurface::phone, utc(8, 43, 5)}, berlin);
    EXPECT_EQ(CallLine::format(done),
              "> call 09:41 Approve sign-in | by: claude | kind: phone_approval | answered: phone"
              " | waited: 2m 5s | outcome: done");

    // A timeout names no answering surface even though the answer carries one, and its wait is the
    // full 30 minutes.
    const auto timedOut = CallLine::entry(r, {CallOutcome::timeout, CallSurface::mac, utc(9, 11, 0)}, berlin);
    EXPECT_FALSE(timedOut.answered);
    EXPECT_EQ(timedOut.waitedSeconds, 1800);

    // Waits are rounded to whole seconds, 0.4 down to 0 and 44.5 up to 45, and an answer dated
    // before the call counts as 0.
    const auto quick = CallLine::entry(r, {CallOutcome::done, CallSurface::mac, utc(8, 41, 0, 400)}, berlin);
    EXPECT_EQ(quick.waitedSeconds, 0);
    const auto before = CallLine::entry(r, {CallOutcome::done, CallSurface::mac, utc(8, 40, 0)}, berlin);
    EXPECT_EQ(before.waitedSeconds, 0);
    const auto half = CallLine::entry(r, {CallOutcome::done, CallSurface::mac, utc(8, 41, 44, 500)}, berlin);
    EXPECT_EQ(half.waitedSeconds, 45);
}

TEST(CallLine, FormatKeepsOutsideTextInItsField)
{
    // A pipe becomes a slash, runs of whitespace become one space, and spaces in the agent become
    // hyphens, so no text can start a field of its own. Empty optional fields are left out.
    CallLogEntry e{"09:41", " Enter | the\ncode\r\n now ", "Claude Code", CallKind::other, std::nullopt,
                   std::nullopt, CallOutcome::cancelled};
    EXPECT_EQ(CallLine::format(e), "> call 09:41 Enter / the code now | by: Claude-Code | kind: other | outcome: cancelled");
    e.agent = QStringLiteral(" \n ");
    EXPECT_TRUE(CallLine::format(e).contains(" | by: agent | "));

    e.title = QStringLiteral(" \t ");
    EXPECT_FALSE(CallLine::parse(CallLine::format(e)));
}

TEST(CallLine, ParseRoundTripsAndRejects)
{
    const CallLogEntry e{"09:41", "Approve sign-in", "claude", CallKind::phoneApproval, CallSurface::phone,
                         125, CallOutcome::done};
    EXPECT_EQ(CallLine::parse(CallLine::format(e)), e);
    EXPECT_EQ(CallLine::parse(QStringLiteral(" \t") + CallLine::format(e) + QStringLiteral("  ")), e);

    const QString base = QStringLiteral("> call 09:41 T | by: a | kind: other");
    struct Case {
        QString line;
        bool parses;
    };
    // The time needs two digits on each side but its range is not checked, so 99:99 passes while
    // 9:41 does not. Title, by, kind and outcome are required, and kinds are case-sensitive.
    const Case cases[] = {
        {base + " | outcome: done", true},
        {"> call 9:41 T | by: a | kind: other | outcome: done", false},
        {"> call 09:41-T | by: a | kind: other | outcome: done", false},
        {"> call 99:99 T | by: a | kind: other | outcome: done", true},
        {"> call 09:41 T | kind: other | outcome: done", false},
        {"> call 09:41 T | by: a | kind: Other | outcome: done", false},
        {base, false},
        {"> call 09:41  | by: a | kind: other | outcome: done", false},
        {"> call 09:41", false},
        {"- call 09:41 T | by: a | kind: other | outcome: done", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CallLine::parse(c.line).has_value(), c.parses) << c.line.toStdString();

    // An unknown surface, an unreadable wait and a field without a colon are ignored instead of
    // spoiling the line.
    const auto lenient = CallLine::parse(base + " | answered: desk | waited: soon | note | outcome: cant");
    ASSERT_TRUE(lenient);
    EXPECT_FALSE(lenient->answered);
    EXPECT_FALSE(lenient->waitedSeconds);
    EXPECT_EQ(lenient->outcome, CallOutcome::cant);
    EXPECT_EQ(CallLine::parse(base + " | by: b | outcome: done")->agent, "b"); // later key counts
}

TEST(CallLine, WaitedTexts)
{
    // From one hour on the seconds are dropped, so 3659 is written as 1h and 7322 as 2h 2m.
    const std::pair<qint64, const char*> written[] = {
        {-5, "-5s"}, {0, "0s"}, {45, "45s"}, {60, "1m"}, {61, "1m 1s"}, {3599, "59m 59s"},
        {3600, "1h"}, {3659, "1h"}, {3660, "1h 1m"}, {7322, "2h 2m"}};
    for (const auto& [n, text] : written)
        EXPECT_EQ(CallLine::waited(n), QString::fromLatin1(text)) << n;

    // Parts add up in any order and may repeat: 30s 2m gives 150. The last three rows overflow 64
    // bits in the multiplication by 3600, in the sum, and in the digits themselves.
    const std::pair<const char*, std::optional<qint64>> read[] = {
        {"", 0}, {"1h 1h", 7200}, {"-5s", -5}, {"+5s", 5}, {"30s 2m", 150}, {"5 s", std::nullopt},
        {"5S", std::nullopt}, {"m", std::nullopt}, {"-m", std::nullopt}, {"1.5m", std::nullopt},
        {"2562047788015216h", std::nullopt}, {"9223372036854775807s 1s", std::nullopt},
        {"99999999999999999999s", std::nullopt}};
    for (const auto& [text, n] : read)
        EXPECT_EQ(CallLine::seconds(QString::fromLatin1(text)), n) << text;

    // Below an hour nothing is dropped, so each value survives the round trip; above it only whole
    // minutes do, such as 7320.
    for (qint64 n = -3; n < 3600; ++n)
        ASSERT_EQ(CallLine::seconds(CallLine::waited(n)), n);
    EXPECT_EQ(CallLine::seconds(CallLine::waited(7320)), 7320);
}
