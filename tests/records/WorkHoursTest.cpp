/*
 * Checks how working hours are learned from done lines under dated headings. learn counts the
 * distinct completion moments of the last 60 days: from twenty on it reports their peak hours,
 * below that the deep-work setting, and without one 10:00. peaks and deepWorkStart are also tested
 * alone, and summary puts a Reading into words. The window is measured from kNow, a fixed noon, so
 * the results don't change with the day the tests run.
 */
#include "util/DateText.h"
#include "util/LocalTime.h"
#include "records/WorkHours.h"

#include <gtest/gtest.h>

using namespace corvantis;

namespace {

const QDateTime kNow = LocalTime::resolve(QDate(2025, 3, 10), QTime(12, 0));

// `count` distinct completions on one day, at hh:00 and increasing minutes.
QStringList day(QDate d, int hour, int count)
{
    QStringList out{QStringLiteral("## ") + DateText::day(d)};
    // i is also the minute, so count must not exceed 60 or the times stop being valid.
    for (int i = 0; i < count; ++i)
        out.append(QStringLiteral("- [x] T%1 | at: %2:%3").arg(i).arg(hour, 2, 10, QChar(u'0')).arg(i, 2, 10, QChar(u'0')));
    return out;
}

} // namespace

TEST(WorkHours, NeedsTwentyDistinctMoments)
{
    const QDate today = kNow.date();
    const QStringList deep = {"## Settings", "Deep_Work: 9:00-13:00"};
    // One short of twenty: the hour comes from the setting, yet the count still reports the 19
    // found.
    auto r = WorkHours::learn(day(today, 15, 19), deep, kNow);
    EXPECT_EQ(r, (WorkHours::Reading{{9}, 19, WorkHours::Source::deepWork}));
    r = WorkHours::learn(day(today, 15, 19), {}, kNow);
    EXPECT_EQ(r, (WorkHours::Reading{{10}, 19, WorkHours::Source::fallback}));
    EXPECT_EQ(WorkHours::summary(r), QStringLiteral("Working hours: 10:00 by default (not enough closes yet)"));
    // The twentieth moment makes the learned hour win even though a setting is present.
    r = WorkHours::learn(day(today, 15, 20), deep, kNow);
    EXPECT_EQ(r, (WorkHours::Reading{{15}, 20, WorkHours::Source::learned}));

    // Duplicates of one moment count once, the same time on two days twice, and entries
    // without a usable "at" never.
    QStringList lines = day(today, 8, 18);
    // None of these adds to the 18: 08:00 is a repeat, 24:00 is no hour, 7:30 lacks a
    // two-character hour, and a capital X isn't taken as done here. Yesterday's 08:00 then makes
    // 19.
    lines += QStringList{"- [x] Again | at: 08:00", "- [x] NoTime", "- [x] Late | at: 24:00", "- [x] Short | at: 7:30",
              "- [X] Capital | at: 06:00", "- [ ] Open | at: 06:00"};
    lines += day(today.addDays(-1), 8, 1);
    EXPECT_EQ(WorkHours::learn(lines, {}, kNow).count, 19);
    lines.append("- [x] Seven | at: 07:30");
    r = WorkHours::learn(lines, {}, kNow);
    EXPECT_EQ(r.count, 20);
    EXPECT_EQ(r.peaks, (QList<int>{8}));
    // The two characters are read as a number, sign and all: "+9" is hour 9, "-1" is none.
    lines += QStringList{"- [x] Signed | at: +9:30", "- [x] Negative | at: -1:00", "- [x] Sign only | at: +:00"};
    EXPECT_EQ(WorkHours::learn(lines, {}, kNow).count, 21);
}

TEST(WorkHours, WindowOfSixtyDays)
{
    const QDate today = kNow.date();
    QStringList lines = day(today, 9, 19);
    // 61 days back is outside the window, while 60 days back, its first day, still counts.
    lines += day(today.addDays(-61), 14, 5);
    EXPECT_EQ(WorkHours::learn(lines, {}, kNow).count, 19);
    lines += day(today.addDays(-60), 14, 1);
    EXPECT_EQ(WorkHours::learn(lines, {}, kNow).count, 20);
    // A heading that is no date counts when it sorts after the window's first day.
    lines += QStringList{"## Someday", "- [x] X | at: 16:00"};
    EXPECT_EQ(WorkHours::learn(lines, {}, kNow).count, 21);
    // A done line above the first heading has no day, so it can't be placed in the window.
    EXPECT_EQ(WorkHours::learn({"- [x] before any day | at: 09:00"}, {}, kNow).count, 0);
}

TEST(WorkHours, PeaksAndSummary)
{
    QList<int> hours;
    for (int i = 0; i < 8; ++i)
        hours << 10 << 9;
    for (int i = 0; i < 5; ++i)
        hours << 14;
    // 9 and 10 tie at eight each; 9 is kept and 10 dropped as its neighbour. 14 has only five but
    // stands apart, so it is a second peak.
    EXPECT_EQ(WorkHours::peaks(hours), (QList<int>{9, 14}));
    EXPECT_EQ(WorkHours::peaks({10, 11, 11, 12}), (QList<int>{11}));
    // Hours don't wrap at midnight, so 0 is no neighbour of 23. The fuller hour comes first, not
    // the smaller one.
    EXPECT_EQ(WorkHours::peaks({23, 23, 0}), (QList<int>{23, 0}));
    EXPECT_TRUE(WorkHours::peaks({}).isEmpty());

    EXPECT_EQ(WorkHours::summary({{9, 14}, 42, WorkHours::Source::learned}),
              QStringLiteral("Working hours: work gets closed most at 09:00 and 14:00 (42 moments, last 60 days)"));
    EXPECT_EQ(WorkHours::summary({{7}, 3, WorkHours::Source::deepWork}),
              QStringLiteral("Working hours: from your deep-work setting, 07:00 (not enough closes yet)"));
}

TEST(WorkHours, DeepWorkStart)
{
    struct Case {
        QStringList lines;
        std::optional<int> hour;
    };
    // The key may be indented and in any case, but not behind a list dash. An hour out of range is
    // skipped and the search goes on, so 25 yields to the 8 below it. Leading zeros are fine,
    // while a number too large to hold and a digit outside ASCII give no hour.
    const Case cases[] = {
        {{"deep_work: 9:00-13:00"}, 9},
        {{"  DEEP_WORK:   07"}, 7},
        {{"deep_work: 25", "deep_work: 8"}, 8},
        {{"deep_work: 0009"}, 9},
        {{"deep_work: 99999999999999999999", "deep_work: x"}, {}},
        {{"deep_work:"}, {}},
        {{QString::fromUtf16(u"deep_work: \u0669")}, {}},
        {{"- deep_work: 9"}, {}},
        {{}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WorkHours::deepWorkStart(c.lines), c.hour) << c.lines.join(u'/').toStdString();
}
