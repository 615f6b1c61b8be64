/*
 * Checks how hook messages become timed marks in one JSON file per session, and how those marks
 * become minutes worked. Parse gives a mark and a session, record adds the mark to that session's
 * file, and events reads the list back. The calculations up to folded take plain event lists, so
 * they are tested without files. The current time is passed in as one fixed instant, which keeps
 * results independent of the wall clock. Tests that write use a temporary folder of their own.
 */
#include "agentrecords/AgentClock.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>
#include "support/AgentsPrinters.h"

#include <gtest/gtest.h>

using namespace corvantis;
using AgentClock::Event;
using AgentClock::Mark;

namespace {

const QDateTime kNow(QDate(2025, 3, 1), QTime(12, 0, 0), QTimeZone::utc());
// Events hold their time as seconds since the epoch, with fractions, so the milliseconds are
// divided by a double.
const double kNowS = double(kNow.toMSecsSinceEpoch()) / 1000.0;

// Works in whole milliseconds, so 129600.001 seconds ago is one millisecond earlier than 129600. A
// negative argument would give a time in the future.
QDateTime ago(double s)
{
    return kNow.addMSecs(qint64(-s * 1000));
}

Event ev(double secondsAgo, Mark m)
{
    return Event{kNowS - secondsAgo, m};
}

} // namespace

TEST(AgentClock, HookInputToMarks)
{
    struct Case {
        QByteArray json;
        std::optional<Mark> mark;
    };
    // Splices the argument in as raw JSON, so a case can pass an array, a number or a quoted
    // string.
    const auto stop = [](const char* background) {
        return QByteArray(R"({"hook_event_name":"Stop","session_id":"s1","background_tasks":)") + background + "}";
    };
    // A Stop with background work still going is a hold, otherwise idle. Non-empty arrays and
    // objects, 1 and true count as work; empty ones, 0, 0.5, false, null and even the string "yes"
    // don't. Event names are matched by case, and an empty session gives no event.
    const Case cases[] = {
        {R"({"hook_event_name":"UserPromptSubmit","session_id":"s1"})", Mark::turn},
        {R"({"hook_event_name":"PostToolUse","session_id":"s1"})", Mark::beat},
        {R"({"hook_event_name":"SubagentStop","session_id":"s1"})", Mark::beat},
        {R"({"hook_event_name":"PreToolUse","session_id":"s1"})", Mark::hold},
        {R"({"hook_event_name":"SessionEnd","session_id":"s1"})", Mark::end},
        {R"({"hook_event_name":"Stop","session_id":"s1"})", Mark::idle},
        {stop("[1]"), Mark::hold}, {stop(R"({"a":1})"), Mark::hold}, {stop("1"), Mark::hold}, {stop("true"), Mark::hold},
        {stop("[]"), Mark::idle}, {stop("{}"), Mark::idle}, {stop("0"), Mark::idle}, {stop("0.5"), Mark::idle},
        {stop("false"), Mark::idle}, {stop("null"), Mark::idle}, {stop(R"("yes")"), Mark::idle},
        {R"({"hook_event_name":"Notification","session_id":"s1"})", std::nullopt},
        {R"({"hook_event_name":"stop","session_id":"s1"})", std::nullopt},
        {R"({"hook_event_name":"Stop","session_id":""})", std::nullopt},
        {R"(["Stop"])", std::nullopt},
        {"{", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = AgentClock::parse(c.json);
        EXPECT_EQ(got ? std::optional<Mark>(got->mark) : std::nullopt, c.mark) << c.json.constData();
    }
    // Parsing passes on a session id that can't be a file name; refusing it is left to the
    // functions that touch the disk, as the next test shows.
    EXPECT_EQ(AgentClock::parse(R"({"hook_event_name":"Stop","session_id":"a/b"})")->session, "a/b");
}

TEST(AgentClock, SessionIdsMustBePlainFileNames)
{
    QTemporaryDir tmp;
    // 128 characters is the longest id accepted; the loop below starts with 129.
    const QString ok128(128, u'a');
    EXPECT_TRUE(AgentClock::file(ok128, tmp.path()));
    for (const QString& bad : {QString(129, u'a'), QString("a/b"), QString("a.b"), QString("a b"), QString(),
                               QString(".."), QString::fromUtf8("\u00e9")}) {
        EXPECT_FALSE(AgentClock::file(bad, tmp.path())) << bad.toStdString();
        EXPECT_EQ(AgentClock::record(Mark::turn, bad, kNow, tmp.path()), AgentClock::Recorded::refused);
        EXPECT_TRUE(AgentClock::events(bad, tmp.path()).isEmpty());
    }
    EXPECT_EQ(AgentClock::record(Mark::beat, ok128, kNow, tmp.path()), AgentClock::Recorded::written);
    EXPECT_EQ(AgentClock::events(ok128, tmp.path()), QList<Event>{ev(0, Mark::beat)});
    // The one file present shows that the refused ids left nothing behind.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files), QStringList{ok128 + ".json"});
}

// Only a wait that ran out is "busy" (SharedWritersBusyTest); a folder that cannot be made is
// a failure, and neither is a refused session.
TEST(AgentClock, RecordSaysWhyNothingWasWritten)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(test::writeFile(tmp.path() + "/file", "x"));
    // A regular file stands where the parent folder would have to be, so the folder can't be made.
    EXPECT_EQ(AgentClock::record(Mark::turn, "s1", kNow, tmp.path() + "/file/clock"), AgentClock::Recorded::failed);
    // The folder is just as unusable here, yet the answer is refused: a bad id takes precedence
    // over a failing disk.
    EXPECT_EQ(AgentClock::record(Mark::turn, "a.b", kNow, tmp.path() + "/file/clock"), AgentClock::Recorded::refused);
    EXPECT_EQ(AgentClock::record(Mark::turn, "s1", kNow, tmp.path() + "/clock"), AgentClock::Recorded::written);
}

TEST(AgentClock, RecordKeepsThirtySixHoursAndReplacesDamage)
{
    QTemporaryDir tmp;
    const QString dir = tmp.path() + "/clock";
    // 129600 seconds are 36 hours. Measured from the last record, the turn lies exactly on the
    // limit and stays, while the beat is one millisecond older and goes.
    AgentClock::record(Mark::turn, "s1", ago(129600), dir);
    AgentClock::record(Mark::beat, "s1", ago(129600.001), dir);
    AgentClock::record(Mark::hold, "s1", kNow, dir);
    EXPECT_EQ(AgentClock::events("s1", dir), (QList<Event>{ev(129600, Mark::turn), ev(0, Mark::hold)}));

    // One unknown mark spoils the whole list: the valid turn before it isn't returned either, and
    // the next record starts the file afresh.
    ASSERT_TRUE(test::writeFile(dir + "/s2.json", R"([{"at":1,"mark":"turn"},{"at":2,"mark":"nap"}])"));
    EXPECT_TRUE(AgentClock::events("s2", dir).isEmpty());
    AgentClock::record(Mark::idle, "s2", kNow, dir);
    EXPECT_EQ(AgentClock::events("s2", dir), QList<Event>{ev(0, Mark::idle)});
}

TEST(AgentClock, TurnSweepsStaleClockFiles)
{
    QTemporaryDir tmp;
    const QString dir = tmp.path();
    const auto stale = [&](const QString& name, double age) {
        ASSERT_TRUE(test::writeFile(dir + "/" + name, "[]"));
        QFile f(dir + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // The age is set after the content, since writing would bring the modification time back
        // to the present.
        ASSERT_TRUE(f.setFileTime(ago(age), QFileDevice::FileModificationTime));
    };
    // A file exactly 36 hours old stays and one a second older is swept. The .txt file is far
    // older but isn't a clock file, so it stays too.
    stale("edge.json", 129600);
    stale("old.json", 129601);
    stale("old.txt", 999999);
    AgentClock::record(Mark::beat, "s1", kNow, dir);
    EXPECT_TRUE(QFileInfo::exists(dir + "/old.json")); // only a turn sweeps
    AgentClock::record(Mark::turn, "s1", kNow, dir);
    QStringList left = QDir(dir).entryList(QDir::Files);
    EXPECT_EQ(left, (QStringList{"edge.json", "old.txt", "s1.json"}));
}

TEST(AgentClock, ActiveSeconds)
{
    struct Case {
        const char* what;
        QList<Event> events;
        // Both ends count back from now, so from is the larger number.
        double from, to; // seconds ago
        double active;
    };
    // A mark counts until the next one, within limits. A beat's gap counts up to 300 seconds; at
    // 301 it counts as nothing, not as 300. A hold is cut off instead: one left open for three
    // hours gives 3600. A gap that began before the window counts from the window's start, so a
    // hold from 1800 to 600 seconds ago in a window opened 1200 ago gives 600.
    const Case cases[] = {
        {"empty window", {ev(100, Mark::beat)}, 50, 50, 0},
        {"beat followed after 300 s", {ev(1000, Mark::beat), ev(700, Mark::idle)}, 2000, 0, 300},
        {"beat followed after 301 s", {ev(1000, Mark::beat), ev(699, Mark::idle)}, 2000, 0, 0},
        {"last hold capped", {ev(3 * 3600, Mark::hold)}, 4 * 3600, 0, 3600},
        {"hold across the window start", {ev(1800, Mark::hold), ev(600, Mark::idle)}, 1200, 0, 600},
        {"idle counts nothing", {ev(5000, Mark::idle)}, 6000, 0, 0},
        {"events after the window", {ev(100, Mark::beat), ev(50, Mark::idle)}, 1000, 200, 0},
        {"unsorted input", {ev(200, Mark::idle), ev(400, Mark::turn)}, 1000, 0, 200},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(AgentClock::activeSeconds(c.events, ago(c.from), ago(c.to)), c.active) << c.what;
}

TEST(AgentClock, MinutesWorkedAndFallback)
{
    const QDateTime declared = ago(3600);
    struct Case {
        const char* what;
        QList<Event> events;
        std::optional<qint64> minutes;
    };
    // No events at all give no answer, which differs from zero minutes. Work may start at a turn
    // before the declaration: from 4200 to 3599 seconds ago is 601 seconds, or 10 minutes. A turn
    // 31 minutes earlier is too old, and an idle or end after the turn and up to the declaration
    // cancels it. Halves round up, so 90 seconds give 2 and 89 give 1.
    const Case cases[] = {
        {"no events", {}, std::nullopt},
        {"turn 10 minutes before", {ev(3600 + 600, Mark::turn), ev(3600 - 1, Mark::idle)}, 10},
        {"idle between turn and declaration", {ev(3600 + 600, Mark::turn), ev(3600 + 300, Mark::idle)}, 0},
        {"turn 31 minutes before", {ev(3600 + 1860, Mark::turn), ev(3600, Mark::idle)}, 0},
        {"end at the declaration cancels", {ev(3600 + 600, Mark::turn), ev(3600, Mark::end)}, 0},
        {"end at the turn does not", {ev(3600 + 600, Mark::end), ev(3600 + 600, Mark::turn), ev(3599, Mark::idle)}, 10},
        {"90 seconds round up", {ev(3600, Mark::beat), ev(3510, Mark::idle)}, 2},
        {"89 seconds round down", {ev(3600, Mark::beat), ev(3511, Mark::idle)}, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AgentClock::minutesWorked(c.events, declared, kNow), c.minutes) << c.what;

    // The fallback is the time since the declaration, capped at four hours: five hours give 240
    // minutes. A declaration in the future gives 0 instead of a negative number.
    EXPECT_EQ(AgentClock::fallbackMinutes(ago(5 * 3600), kNow), 240);
    EXPECT_EQ(AgentClock::fallbackMinutes(kNow.addSecs(60), kNow), 0);
    EXPECT_EQ(AgentClock::fallbackMinutes(ago(90), kNow), 2);
}

TEST(AgentClock, FoldedIntoTheRanToken)
{
    const QDateTime declared = ago(2700);
    // A hold of 2700 seconds is below the one-hour cap, so it counts in full as 45 minutes.
    const QList<Event> worked45{ev(2700, Mark::hold), ev(0, Mark::idle)};
    // Minutes are added to a readable value in place, 1h plus 45m; an unreadable one is replaced,
    // and a missing token is appended at the end.
    EXPECT_EQ(AgentClock::folded("- [ ] T | ran: 1h | project: x", declared, worked45, kNow),
              "- [ ] T | ran: 1h 45m | project: x");
    EXPECT_EQ(AgentClock::folded("- [ ] T | ran: lots", declared, worked45, kNow), "- [ ] T | ran: 45m");
    EXPECT_EQ(AgentClock::folded("- [ ] T | project: x", declared, worked45, kNow), "- [ ] T | project: x | ran: 45m");
    const QString odd = "- [ ] T  |  ran:  1h ";
    // Zero minutes must return the line untouched, odd spacing included.
    EXPECT_EQ(AgentClock::folded(odd, declared, {ev(2700, Mark::idle)}, kNow), odd);
    // Without events the fallback is used: five hours are capped to 4h, while a future declaration
    // gives 0 and adds no token.
    EXPECT_EQ(AgentClock::folded("- [ ] T", ago(5 * 3600), {}, kNow), "- [ ] T | ran: 4h");
    EXPECT_EQ(AgentClock::folded("- [ ] T", kNow.addSecs(600), {}, kNow), "- [ ] T");
}
