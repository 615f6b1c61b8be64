/*
 * Checks the work timer that lives as text in a task line, where "timer:" holds the start and
 * "spent:" the total so far. start writes the timer field, and pause removes it and adds the
 * elapsed whole minutes to spent. The list form of start does both, so that starting one task
 * pauses the others, and it returns the indexes of the changed lines. timerAt builds times on one
 * fixed day, so the expected minutes don't depend on the real clock.
 */
#include "util/LocalTime.h"
#include "records/TaskTimer.h"

#include <gtest/gtest.h>

#include <limits>

using namespace corvantis;

namespace {

QDateTime timerAt(int h, int m, int s = 0)
{
    return LocalTime::resolve(QDate(2025, 3, 1), QTime(h, m, s));
}

} // namespace

TEST(TaskTimer, ReadsTokens)
{
    const QString line = "- [ ] A | Timer: 2025-03-01 09:00 | spent: 1h 30m | ran: 45";
    // The field name matches in any case: the line has "Timer:".
    EXPECT_EQ(TaskTimer::runningSince(line), timerAt(9, 0));
    EXPECT_EQ(TaskTimer::spentMinutes(line), 90);
    EXPECT_FALSE(TaskTimer::ranMinutes(line)); // a bare number is no duration
    EXPECT_FALSE(TaskTimer::runningSince(u"- [ ] A | timer: 2025-03-01"));
    // 90 minutes spent plus 30 whole minutes from 09:00 to 09:30:59 make 120.
    EXPECT_EQ(TaskTimer::measured(line, timerAt(9, 30, 59)), 120);
    EXPECT_EQ(TaskTimer::measured(u"- [ ] A | spent: 5m", timerAt(9, 0)), 5);
    // With no readable timer and no spent field there is no value, which differs from 0.
    EXPECT_FALSE(TaskTimer::measured(u"- [ ] A | timer: nope", timerAt(9, 0)));
    EXPECT_EQ(TaskTimer::measured(u"- [ ] A | timer: 2025-03-01 09:00", timerAt(9, 2)), 2);
    // An absurd spent total saturates rather than wrapping negative.
    EXPECT_EQ(TaskTimer::measured(u"- [ ] A | spent: 9223372036854775807m | timer: 2025-03-01 09:00", timerAt(10, 0)),
              std::numeric_limits<qint64>::max());
}

TEST(TaskTimer, WholeMinutes)
{
    EXPECT_EQ(TaskTimer::minutes(timerAt(9, 0), timerAt(9, 0, 59)), 0);
    EXPECT_EQ(TaskTimer::minutes(timerAt(9, 0), timerAt(9, 1, 59)), 1);
    // An end before the start, or a null start, gives 0, so a total can't shrink.
    EXPECT_EQ(TaskTimer::minutes(timerAt(9, 5), timerAt(9, 0)), 0);
    EXPECT_EQ(TaskTimer::minutes(QDateTime(), timerAt(9, 0)), 0);
}

TEST(TaskTimer, StartAndPauseOneLine)
{
    // Seconds are dropped: 09:00:45 is stored as 09:00.
    const QString started = TaskTimer::start(u"- [ ] A", timerAt(9, 0, 45));
    EXPECT_EQ(started, QStringLiteral("- [ ] A | timer: 2025-03-01 09:00"));
    // A running timer keeps its start, while an unreadable one is replaced where it stands.
    EXPECT_EQ(TaskTimer::start(started, timerAt(10, 0)), started);
    EXPECT_EQ(TaskTimer::start(u"- [ ] A | timer: soon | spent: 5m", timerAt(10, 0)),
              QStringLiteral("- [ ] A | timer: 2025-03-01 10:00 | spent: 5m"));

    struct Case {
        const char* line;
        QDateTime pausedAt;
        const char* result;
    };
    // Less than a minute adds nothing: no spent field appears, and an existing 0m stays. 10m plus
    // 80 minutes from 09:00 to 10:20 becomes 1h 30m. The bare 45 is no duration, so it is replaced
    // by 20m instead of being added to. A line without a timer comes back exactly as it was, odd
    // spacing included.
    const Case cases[] = {
        {"- [ ] A | timer: 2025-03-01 09:00", timerAt(9, 1, 10), "- [ ] A | spent: 1m"},
        {"- [ ] A | timer: 2025-03-01 09:00", timerAt(9, 0, 59), "- [ ] A"},
        {"- [ ] A | spent: 15m | timer: 2025-03-01 09:00", timerAt(9, 0, 30), "- [ ] A | spent: 15m"},
        {"- [ ] A | spent: 0m | timer: 2025-03-01 09:00", timerAt(9, 0, 30), "- [ ] A | spent: 0m"},
        {"- [ ] A | spent: 10m | timer: 2025-03-01 09:00", timerAt(10, 20), "- [ ] A | spent: 1h 30m"},
        {"  - [ ] A | timer: 2025-03-01 | spent: 10m", timerAt(10, 0), "- [ ] A | spent: 10m"},
        {"- [ ] A | timer: later", timerAt(10, 0), "- [ ] A"},
        {"- [ ] A | spent: 45 | timer: 2025-03-01 09:00", timerAt(9, 20), "- [ ] A | spent: 20m"},
        {"- [ ]  A |spent: 5m", timerAt(10, 0), "- [ ]  A |spent: 5m"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TaskTimer::pause(QString::fromLatin1(c.line), c.pausedAt), QString::fromLatin1(c.result)) << c.line;
}

TEST(TaskTimer, StartingOneTimerPausesTheOthers)
{
    QStringList lines = {
        "# Today",
        "- [ ] One | spent: 10m | timer: 2025-03-01 08:40",
        "  note",
        "- [ ] Three",
        "- [ ] Four",
        "- [x] Five | timer: 2025-02-01 10:00 | spent: 5m",
    };
    // One ran from 08:40 to 09:00, so 10m grows to 30m. Five is already done: its timer goes, but
    // the weeks since February are not added.
    const auto changed = TaskTimer::start(lines, 3, timerAt(9, 0));
    EXPECT_EQ(changed, (QList<qsizetype>{1, 3, 5}));
    EXPECT_EQ(lines[1], QStringLiteral("- [ ] One | spent: 30m"));
    EXPECT_EQ(lines[3], QStringLiteral("- [ ] Three | timer: 2025-03-01 09:00"));
    EXPECT_EQ(lines[5], QStringLiteral("- [x] Five | spent: 5m"));
    EXPECT_EQ(TaskTimer::running(lines), (QList<qsizetype>{3}));

    // Restarting the running task changes nothing.
    EXPECT_TRUE(TaskTimer::start(lines, 3, timerAt(9, 30)).isEmpty());
    const QStringList before = lines;
    // 6 is one past the end. A bad index must be refused before any timer is paused, or Three
    // would stop with nothing started in its place.
    EXPECT_TRUE(TaskTimer::start(lines, 6, timerAt(9, 0)).isEmpty());
    EXPECT_TRUE(TaskTimer::start(lines, -1, timerAt(9, 0)).isEmpty());
    EXPECT_EQ(lines, before);
    // Running takes both a full date and time and a box with a known mark.
    EXPECT_TRUE(TaskTimer::running({"- [ ] A | timer: 2025-03-01", "- [?] B | timer: 2025-03-01 09:00"}).isEmpty());
}
