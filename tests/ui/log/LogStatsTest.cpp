#include "ui/log/LogStats.h"

#include "planning/QtPrinters.h"

#include <gtest/gtest.h>

using namespace corvantis;

namespace {

QList<DoneDay> parsed(const QString& text)
{
    return DoneLogParser::parse(text);
}

} // namespace

TEST(LogStats, ThisWeekIsBoundedByTheWeeksStartAndEnd)
{
    // Tuesday 2026-03-10; the week runs Monday 9 to Sunday 15 with Monday first.
    const QList<DoneDay> days = parsed(QStringLiteral("## 2026-03-16\n- [x] next Monday\n"
                                                      "## 2026-03-15\n- [x] Sunday\n"
                                                      "## 2026-03-12\n- [x] later this week\n- [x] two\n"
                                                      "## 2026-03-09\n- [x] Monday\n"
                                                      "## 2026-03-08\n- [x] last Sunday\n"
                                                      "## someday\n- [x] not a date\n"));
    const QDate tuesday(2026, 3, 10);
    EXPECT_EQ(LogStats::thisWeekCompleted(days, tuesday, Qt::Monday), 4);
    // With Sunday first, the week is 8 to 14: last Sunday counts, this Sunday does not.
    EXPECT_EQ(LogStats::thisWeekCompleted(days, tuesday, Qt::Sunday), 4);
    // On a Sunday with Monday first, the week began six days earlier.
    EXPECT_EQ(LogStats::thisWeekCompleted(days, QDate(2026, 3, 15), Qt::Monday), 4);
    EXPECT_EQ(LogStats::thisWeekCompleted(days, QDate(), Qt::Monday), 0);
}

TEST(LogStats, FiguresOfTheWholeLog)
{
    const QList<DoneDay> days = parsed(QStringLiteral("## 2026-03-10\n> started 08:40\n"
                                                      "## 2026-03-09\n- [x] a\n- [x] b\n> call 10:00 Approve | by: claude | kind: other | outcome: done\n"
                                                      "## 2026-03-08\n- [x] c\n- [x] d\n"
                                                      "## 2026-03-07\n> closed 18:00\n"
                                                      "## 2026-03-09\n- [x] e\n"));
    EXPECT_EQ(LogStats::totalCompleted(days), 5);
    // A tie keeps the day that comes first in the file.
    EXPECT_EQ(LogStats::bestDay(days), (LogStats::BestDay{"2026-03-09", 2}));
    // Only days with entries were active: not the morning marker, not the closing line.
    EXPECT_EQ(LogStats::activeDays(days), 3);
    // Two sections with one heading add up.
    EXPECT_EQ(LogStats::clearedByDay(days).value("2026-03-09"), 3);
    EXPECT_EQ(LogStats::clearedByDay(days).value("2026-03-07", -1), 0);
    EXPECT_FALSE(LogStats::clearedByDay(days).contains("2026-03-06"));
    // The marker-only day is not listed; the closed day is; newest heading first.
    QStringList listed;
    for (const DoneDay& d : LogStats::listed(days))
        listed << d.date;
    EXPECT_EQ(listed, (QStringList{"2026-03-09", "2026-03-09", "2026-03-08", "2026-03-07"}));

    const QList<DoneDay> empty = parsed(QStringLiteral("## 2026-03-10\n> closed 18:00\n"));
    EXPECT_EQ(LogStats::bestDay(empty), std::nullopt);
    EXPECT_EQ(LogStats::bestDay({}), std::nullopt);
}

TEST(LogStats, MinutesLoggedCountEffortsAndFifteenForTheRest)
{
    const QList<DoneDay> days = parsed(QStringLiteral("## 2026-03-09\n"
                                                      "- [x] a | effort: 30m | spent: 3h\n"
                                                      "- [x] b | effort: 1h 30m\n"
                                                      "- [x] c\n"
                                                      "- [x] d | effort: soon\n"
                                                      "  * [x] Draft\n  second note\n"));
    EXPECT_EQ(LogStats::burned(days.first()), 150);
    EXPECT_EQ(LogStats::noteCount(days.first().entries[3]), "2 notes");
    EXPECT_EQ(LogStats::noteCount(days.first().entries[0]), "0 notes");
}
