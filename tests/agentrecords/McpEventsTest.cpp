/*
 * Writes events to a file with McpEvents::record() and takes them out again with consumeFresh(),
 * which returns those younger than a number of seconds and removes the file. The tests cover the
 * edges of that age limit, files that cannot be read, the agent name, and the dropping of old
 * events on writing. Each test passes its own temporary file and times, so results do not hang on
 * the real clock.
 */
#include "agentrecords/McpEvents.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>
#include "support/AgentsPrinters.h"

#include <gtest/gtest.h>

using namespace corvantis;

namespace {
const QDateTime kEventsNow(QDate(2025, 3, 1), QTime(12, 0, 0), QTimeZone::utc());
}

TEST(McpEvents, RecordAndConsume)
{
    QTemporaryDir tmp;
    const QString file = tmp.path() + "/.corvantis-mcp-events.json";
    EXPECT_TRUE(McpEvents::consumeFresh(20, kEventsNow, file).isEmpty());
    // Hidden entries are listed as well, since the events file's own name begins with a dot.
    // Taking from a missing file must leave nothing behind.
    EXPECT_TRUE(QDir(tmp.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));

    // With a limit of 20 seconds, ages of 25 and exactly 20 are too old, 19.9 is fresh, and an
    // event dated 5 seconds ahead counts as fresh too.
    McpEvents::record("complete_task", "old", kEventsNow.addSecs(-25), file);
    McpEvents::record("complete_task", "edge", kEventsNow.addSecs(-20), file);
    McpEvents::record("complete_task", "fresh", kEventsNow.addMSecs(-19900), file);
    McpEvents::record("complete_task", "future", kEventsNow.addSecs(5), file);
    const auto fresh = McpEvents::consumeFresh(20, kEventsNow, file);
    ASSERT_EQ(fresh.size(), 2);
    EXPECT_EQ(fresh[0], (McpEvents::Event{"complete_task", "fresh", double(kEventsNow.toMSecsSinceEpoch() - 19900), ""}));
    EXPECT_EQ(fresh[1].title, "future");
    EXPECT_FALSE(QFileInfo::exists(file));

    // The file goes even when none of its events is fresh enough to be returned.
    McpEvents::record("complete_task", "stale", kEventsNow.addSecs(-25), file);
    EXPECT_TRUE(McpEvents::consumeFresh(20, kEventsNow, file).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(file));
}

TEST(McpEvents, MalformedFileLosesItsEvents)
{
    QTemporaryDir tmp;
    const QString file = tmp.path() + "/events.json";
    // The entry has no "at", and one bad entry makes the whole file unreadable: record() then
    // starts over with the new event alone.
    ASSERT_TRUE(test::writeFile(file, R"([{"action":"complete_task","title":"x"}])"));
    McpEvents::record("complete_task", "new", kEventsNow, file);
    const auto events = McpEvents::consumeFresh(20, kEventsNow, file);
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].title, "new");

    // A file that is not JSON yields no events but is still removed.
    ASSERT_TRUE(test::writeFile(file, "not json"));
    EXPECT_TRUE(McpEvents::consumeFresh(20, kEventsNow, file).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(file));
}

// An event may name the agent that did it; an event written without one reads with none, and
// a name of the wrong type spoils the file as any wrong field does.
TEST(McpEvents, EventsCarryTheAgentWhenTheyHaveOne)
{
    QTemporaryDir tmp;
    const QString file = tmp.path() + "/events.json";
    const double at = double(kEventsNow.toMSecsSinceEpoch());
    // The 'f' format with no decimals writes the time in full; the default format would shorten it
    // to six significant digits, and the event would no longer be fresh.
    ASSERT_TRUE(test::writeFile(file, QStringLiteral(R"([{"action":"complete_task","title":"old server","at":%1}])")
                                          .arg(at, 0, 'f', 0)
                                          .toUtf8()));
    // record() has to keep the entry already in the file, so both come back, in the order they
    // were written.
    McpEvents::record("add_task", "Pay rent", kEventsNow, file, "claude");
    EXPECT_EQ(McpEvents::consumeFresh(20, kEventsNow, file),
              (QList<McpEvents::Event>{{"complete_task", "old server", at, ""}, {"add_task", "Pay rent", at, "claude"}}));

    // Everything but the agent is in order here, so the empty result comes from the number in its
    // place.
    ASSERT_TRUE(test::writeFile(file, QStringLiteral(R"([{"action":"add_task","title":"x","at":%1,"agent":7}])")
                                          .arg(at, 0, 'f', 0)
                                          .toUtf8()));
    EXPECT_TRUE(McpEvents::consumeFresh(20, kEventsNow, file).isEmpty());
}

// Events the app can no longer take (it reads the last seconds only) leave the file as new ones
// come, so agents writing while the app is not running do not grow it without end.
TEST(McpEvents, StaleEventsLeaveAsNewOnesArrive)
{
    QTemporaryDir tmp;
    const QString file = tmp.path() + "/events.json";
    // Each write gets its own now. By the last write the first event is 3600 seconds old and has
    // to be gone, while the second, at 60 seconds, must survive it.
    McpEvents::record("add_task", "an hour ago", kEventsNow.addSecs(-3600), file);
    McpEvents::record("add_task", "a minute ago", kEventsNow.addSecs(-60), file);
    McpEvents::record("add_task", "now", kEventsNow, file);
    QStringList titles;
    // The limit of 7200 seconds is wider than every age here, so a missing title was dropped by
    // record() and not by this call.
    for (const McpEvents::Event& e : McpEvents::consumeFresh(7200, kEventsNow, file))
        titles << e.title;
    EXPECT_EQ(titles, (QStringList{"a minute ago", "now"}));
}
