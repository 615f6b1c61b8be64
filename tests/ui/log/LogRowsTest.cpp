/*
 * Checks the ordering and wording behind the log's rows on plain values, with no widget, store or
 * file involved. Entries and calls are built by small helpers, merged into one list of rows, and
 * reduced to short strings so that an expected order reads at a glance. The wording tests run
 * tables of inputs against the exact text a person would see.
 */
#include "ui/log/LogRows.h"

#include "planning/QtPrinters.h"

#include <gtest/gtest.h>

using namespace corvantis;

namespace {

// Each call makes a new random id, so two entries with the same title are still different. Passing
// no time is not the same as passing an empty one.
DoneEntry rowEntry(const QString& title, std::optional<QString> at)
{
    DoneEntry e;
    e.id = QUuid::createUuid();
    e.title = title;
    e.at = std::move(at);
    return e;
}

// Sets just the time, title and agent; tests that care about the outcome, the answering surface or
// the wait fill those in afterwards.
CallLogEntry rowCall(const QString& time, const QString& title = QStringLiteral("Approve"))
{
    CallLogEntry c;
    c.time = time;
    c.title = title;
    c.agent = QStringLiteral("claude");
    return c;
}

// "E:title" for entries, "C<n>" for calls.
QStringList shape(const QList<LogRow>& rows)
{
    // callNumber is the call's place in the input list, not in the merged one, so "C1" before "C0"
    // shows that the calls were reordered.
    QStringList out;
    for (const LogRow& r : rows)
        out << (r.kind == LogRow::Kind::entry ? QStringLiteral("E:") + r.entry.title : QStringLiteral("C%1").arg(r.callNumber));
    return out;
}

} // namespace

TEST(LogRow, CallsFallIntoPlaceWithoutMovingEntries)
{
    const DoneEntry nine = rowEntry("9", QStringLiteral("09:00"));
    const DoneEntry eleven = rowEntry("11", QStringLiteral("11:00"));
    const DoneEntry none = rowEntry("none", std::nullopt);
    struct Case {
        const char* what;
        QList<DoneEntry> entries;
        QList<CallLogEntry> calls;
        QStringList expected;
    };
    // The results match a walk up from the last entry that passes those later than the call and
    // stops at one that is not later or has no time. With entries 9, none, 11 and a call at 07:00,
    // the walk passes 11 and stops at the untimed entry, so the call lands there although 9 is
    // later than 07:00.
    const std::vector<Case> cases{
        {"nothing", {}, {}, {}},
        {"entries keep file order, even out of time order", {eleven, nine}, {}, {"E:11", "E:9"}},
        {"calls alone by time, equal times in file order",
         {},
         {rowCall("10:00"), rowCall("08:00"), rowCall("10:00")},
         {"C1", "C0", "C2"}},
        {"between two entries", {nine, eleven}, {rowCall("10:00")}, {"E:9", "C0", "E:11"}},
        {"same minute goes after the entry", {nine, eleven}, {rowCall("11:00")}, {"E:9", "E:11", "C0"}},
        {"earlier than all goes first", {nine, eleven}, {rowCall("08:00")}, {"C0", "E:9", "E:11"}},
        {"an entry without a time stops the walk", {nine, none, eleven}, {rowCall("10:00")}, {"E:9", "E:none", "C0", "E:11"}},
        {"even for an early call", {nine, none, eleven}, {rowCall("07:00")}, {"E:9", "E:none", "C0", "E:11"}},
        {"an empty time goes first", {nine, eleven}, {rowCall("")}, {"C0", "E:9", "E:11"}},
        {"an empty time stops at an entry without time", {none, nine}, {rowCall("")}, {"E:none", "C0", "E:9"}},
        {"times are text: 9:05 orders after 10:00", {rowEntry("10", QStringLiteral("10:00"))}, {rowCall("9:05")}, {"E:10", "C0"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shape(LogRow::merge(c.entries, c.calls)), c.expected) << c.what;
}

TEST(LogRow, IdsNameEntriesByTheirIdAndCallsByTheirPlace)
{
    const DoneEntry e = rowEntry("T", QStringLiteral("09:00"));
    // The two calls are identical in time and title, so only their place in the list can tell them
    // apart.
    const QList<LogRow> rows = LogRow::merge({e}, {rowCall("10:00", "Same"), rowCall("10:00", "Same")});
    ASSERT_EQ(rows.size(), 3);
    // QUuid::toString() gives lowercase digits, while the row id uses uppercase.
    EXPECT_EQ(rows[0].id(), QStringLiteral("entry:") + e.id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(rows[1].id(), "call:0");
    EXPECT_EQ(rows[2].id(), "call:1");
}

TEST(CallLogWords, HowACallEnded)
{
    struct Case {
        CallOutcome outcome;
        std::optional<CallSurface> answered;
        // Seconds. No value drops the duration from the text, while zero is kept and reads "0s".
        std::optional<qint64> waited;
        QString expected;
    };
    // Zero parts are left out, so 120 reads "2m", and seconds disappear once there are hours: 3725
    // is 1h 2m 5s but reads "1h 2m". The surface is named for a done call answered on the computer
    // or phone; the detected and cant cases ignore it.
    const std::vector<Case> cases{
        {CallOutcome::done, CallSurface::mac, 90, "answered on the computer after 1m 30s"},
        {CallOutcome::done, CallSurface::phone, 0, "answered on your phone after 0s"},
        {CallOutcome::done, CallSurface::agent, std::nullopt, "done"},
        {CallOutcome::done, std::nullopt, 45, "done after 45s"},
        {CallOutcome::detected, CallSurface::mac, 120, "sorted itself after 2m"},
        {CallOutcome::cant, CallSurface::phone, 3600, "you said can't now after 1h"},
        {CallOutcome::timeout, std::nullopt, 300, "no answer in 5m"},
        {CallOutcome::timeout, std::nullopt, 3725, "no answer in 1h 2m"},
        {CallOutcome::timeout, std::nullopt, std::nullopt, "no answer"},
        {CallOutcome::cancelled, std::nullopt, 65, "withdrawn after 1m 5s"},
    };
    for (const Case& c : cases) {
        CallLogEntry call = rowCall("10:00");
        call.outcome = c.outcome;
        call.answered = c.answered;
        call.waitedSeconds = c.waited;
        EXPECT_EQ(CallLogWords::outcome(call), c.expected);
    }
    CallLogEntry blank = rowCall("10:00", "Solve the captcha");
    // An agent name of nothing but spaces counts as missing, so the line falls back to "An agent".
    blank.agent = QStringLiteral("   ");
    blank.outcome = CallOutcome::timeout;
    EXPECT_EQ(CallLogWords::line(blank), QStringLiteral("An agent called you \u00B7 Solve the captcha \u00B7 no answer"));
}

TEST(DayLabel, DatesBecomeShortLabelsAndAnythingElseStaysAsWritten)
{
    // The label drops the year and the day's leading zero. "2025-13-01" has the right shape but no
    // such month, and "2025-3-7" lacks the padding, so both come back unchanged.
    const std::vector<std::pair<QString, QString>> cases{
        {"2025-03-07", "FRI 7 MAR"}, {"2024-12-31", "TUE 31 DEC"}, {"2025-13-01", "2025-13-01"},
        {"", ""},                    {"today", "today"},           {"2025-3-7", "2025-3-7"},
    };
    for (const auto& [day, label] : cases)
        EXPECT_EQ(DayLabel::text(day), label) << day.toStdString();
}
