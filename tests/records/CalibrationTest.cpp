/*
 * Tests how the pace of past work is learned from a log and applied to new estimates. Log lines
 * become samples, each a ratio of time taken to effort, kept apart for the user and for agents; a
 * median over recent samples becomes a multiplier, per project and overall. Pins read from a
 * separate list of lines override what was learned, and the chosen multiplier turns an effort into
 * effective minutes. The last test covers learnsAlike, which tells whether two logs can be taken
 * to give the same reading.
 */
#include "records/Calibration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <limits>

using namespace corvantis;
using Calibration::Sample;

namespace {

// One timed entry: effort 1h, spent as given (minutes).
QString entry(const QString& project, int spent, const QString& extra = {})
{
    // With an effort of 60 minutes the ratio is spent / 60, so 90 gives 1.5 and 60 gives 1.0.
    return QStringLiteral("- [x] Task | project: %1 | effort: 1h | spent: %2m%3").arg(project).arg(spent).arg(extra);
}

// Builds samples in the order pace() takes them, newest first, one day apart.
QList<Sample> ratios(std::initializer_list<double> newestFirst)
{
    QList<Sample> out;
    int i = 0;
    for (double r : newestFirst) {
        // The first value falls on 2025-01-30 and the eighth on 2025-01-23. Padding the day to two
        // digits keeps the dates comparable as text.
        out.append({QStringLiteral("2025-01-%1").arg(30 - i, 2, 10, QChar(u'0')), i + 1, "p", r});
        ++i;
    }
    return out;
}

} // namespace

TEST(CalibrationSamples, WalksTimedEntries)
{
    // Entries count from 1 at the first one under a heading, so A is 1 and the line before any day
    // is left out. An entry needs a project, a nonzero effort and a time with its unit: 12h
    // passes, 721m does not. K, with a capital X, is not even counted, which makes L number 11.
    const QStringList lines = {
        "- [x] Before any day | project: Atlas | effort: 1h | spent: 90m",
        "## 2025-01-02",
        "- [x] A | project: Atlas | effort: 1h | spent: 90m",
        "- [x] B | project: Atlas | effort: 1h | spent: 90m | started: 2025-01-02",
        "- [x] C | project: Atlas | effort: 1h | spent: 90m | started: | ran: 30m",
        "- [x] D | project: Beacon | effort: 1h | spent: 90m | ran: 30m",
        "- [x] E | effort: 1h | spent: 90m",
        "  - [x] F | project: Atlas | effort: 1h | spent: 12h",
        "- [x] G | project: Atlas | effort: 1h | spent: 721m",
        "- [x] H | project: Atlas | effort: 1h | spent: 0m",
        "- [x] I | project: Atlas | effort: 1h | spent: 90",
        "- [x] J | project: Atlas | effort: 0m | spent: 90m",
        "- [X] K | project: Atlas | effort: 1h | spent: 90m",
        "- [x] L | project: Atlas | effort: 9999999999999999m | spent: 90m",
    };
    const auto s = Calibration::samples(lines);
    // A started key bars the spent time from the user's samples, even when its value is empty as
    // in C. The huge effort in L yields a tiny ratio and no overflow.
    EXPECT_EQ(s.user, (QList<Sample>{
                          {"2025-01-02", 11, "atlas", 90.0 / 9999999999999999.0},
                          {"2025-01-02", 6, "atlas", 12.0},
                          {"2025-01-02", 4, "beacon", 1.5},
                          {"2025-01-02", 1, "atlas", 1.5},
                      }));
    // D carries both times and so appears in both lists: 90/60 = 1.5 for the user, 30/60 = 0.5 for
    // the agent.
    EXPECT_EQ(s.agent, (QList<Sample>{{"2025-01-02", 4, "beacon", 0.5}, {"2025-01-02", 3, "atlas", 0.5}}));
    // Samples hold the lower-case key; the spelling for display is kept in names.
    EXPECT_EQ(s.names.value("atlas"), QStringLiteral("Atlas"));
}

// Entries that are no sample still count in the order, and keys are read in any case.
TEST(CalibrationSamples, UntimedEntriesCountInTheOrder)
{
    // A has no time yet takes number 1, which leaves B with 2. The word "ran" inside the note of C
    // is not a key, so C gives no sample but still takes number 3.
    const QStringList lines = {
        "## 2025-01-02",
        "- [x] A | project: Atlas | effort: 1h",
        "- [x] B | project: Atlas | effort: 1h | Spent: 90m",
        "- [x] C | project: Atlas | effort: 1h | note: ran late",
        "- [x] D | project: Atlas | effort: 1h | RAN: 30m",
    };
    const auto s = Calibration::samples(lines);
    EXPECT_EQ(s.user, (QList<Sample>{{"2025-01-02", 2, "atlas", 1.5}}));
    EXPECT_EQ(s.agent, (QList<Sample>{{"2025-01-02", 4, "atlas", 0.5}}));
}

TEST(CalibrationSamples, OrderAndDisplayNames)
{
    // The numbering runs on across headings: 1 and 2 in February, 3 and 4 in January, 5 under the
    // word heading. The first entry is timed by an agent, so it is absent from the user's orders.
    const QStringList lines = {
        "## 2025-02-01",
        entry("atlas", 60, " | started: x | ran: 30m"),
        entry("Atlas", 60),
        "## 2025-01-01",
        entry("ATLAS", 60),
        entry("Beacon", 60),
        "## someday",
        entry("Beacon", 60),
    };
    const auto s = Calibration::samples(lines);
    QList<qint64> orders;
    for (const auto& x : s.user)
        orders.append(x.order);
    // A word heading sorts after every digit day; within a day the later entry first.
    EXPECT_EQ(orders, (QList<qint64>{5, 2, 4, 3}));
    EXPECT_EQ(s.user.first().day, QStringLiteral("someday"));
    // The last user-timed spelling wins over an earlier agent-timed one.
    EXPECT_EQ(s.names.value("atlas"), QStringLiteral("ATLAS"));
}

TEST(CalibrationPace, MedianClampAndRounding)
{
    struct Case {
        QList<Sample> samples;
        double lowest, highest;
        std::optional<double> multiplier;
    };
    // Five samples are the least that give a pace. An even count averages the middle pair, so 1.1
    // and 1.3 give 1.2. Results are held within the given bounds, as 3.4 becomes 3.0 under a
    // highest of 3.0, and rounded to one decimal, with 1.25 going up to 1.3.
    const Case cases[] = {
        {ratios({1.0, 1.0, 1.0, 1.0}), 0.5, 3.0, {}},
        {ratios({1.2, 0.8, 1.0, 1.5, 2.0}), 0.5, 3.0, 1.2},
        {ratios({0.8, 1.0, 1.1, 1.3, 1.4, 2.0}), 0.5, 3.0, 1.2},
        {ratios({3.4, 3.4, 3.4, 3.4, 3.4}), 0.5, 3.0, 3.0},
        {ratios({3.4, 3.4, 3.4, 3.4, 3.4}), 0.1, 10.0, 3.4},
        {ratios({0.44, 0.44, 0.44, 0.44, 0.44}), 0.5, 3.0, 0.5},
        {ratios({0.04, 0.04, 0.04, 0.04, 0.04}), 0.1, 10.0, 0.1},
        {ratios({1.25, 1.25, 1.25, 1.25, 1.25}), 0.5, 3.0, 1.3},
        {ratios({1.04, 1.04, 1.04, 1.04, 1.04}), 0.5, 3.0, 1.0},
    };
    for (const auto& c : cases) {
        const auto p = Calibration::pace(c.samples, c.lowest, c.highest);
        // An assertion and not an expectation, because the multiplier is dereferenced below.
        ASSERT_EQ(p.has_value(), c.multiplier.has_value());
        if (p) {
            EXPECT_DOUBLE_EQ(p->multiplier, *c.multiplier);
        }
    }
    const auto five = Calibration::pace(ratios({1.2, 0.8, 1.0, 1.5, 2.0}), 0.5, 3.0);
    EXPECT_EQ(five->samples, 5);
    EXPECT_EQ(five->learnedOn, QStringLiteral("2025-01-30")); // the newest
    // Twelve: the ten newest enter; learned on the day of the eighth newest.
    const auto twelve = Calibration::pace(ratios({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3, 3}), 0.5, 3.0);
    // The count is what shows that the two oldest samples were dropped; the median would be 1.0
    // with or without them.
    EXPECT_EQ(twelve->samples, 10);
    EXPECT_DOUBLE_EQ(twelve->multiplier, 1.0);
    // The eighth newest of twelve is the fifth from the oldest, when there were first enough
    // samples. With exactly five, as above, that is the newest.
    EXPECT_EQ(twelve->learnedOn, QStringLiteral("2025-01-23"));
}

TEST(CalibrationReading, LearnsPerProjectAndMultiplies)
{
    // Seven entries at 1.5 and three at 1.0 put Atlas over the least of five and keep Beacon under
    // it, while all ten count towards the overall pace.
    QStringList lines = {"## 2025-03-01"};
    for (int i = 0; i < 7; ++i)
        lines.append(entry("Atlas", 90));
    for (int i = 0; i < 3; ++i)
        lines.append(entry("Beacon", 60));
    const auto r = Calibration::learn(lines);
    EXPECT_EQ(r.timed, 10);
    EXPECT_EQ(r.timedByProject, (QMap<QString, qint64>{{"atlas", 7}, {"beacon", 3}}));
    ASSERT_TRUE(r.projects.contains("atlas"));
    EXPECT_FALSE(r.projects.contains("beacon"));
    EXPECT_DOUBLE_EQ(r.projects["atlas"].multiplier, 1.5);
    ASSERT_TRUE(r.yours);
    // Sorted, the fifth and sixth of the ten ratios are both 1.5.
    EXPECT_DOUBLE_EQ(r.yours->multiplier, 1.5); // median of 7x1.5 and 3x1.0
    EXPECT_FALSE(r.agents);
    EXPECT_EQ(r.displayName("atlas"), QStringLiteral("Atlas"));
    // A project without a recorded spelling is shown by its key.
    EXPECT_EQ(r.displayName("zeta"), QStringLiteral("zeta"));

    using M = Calibration::Multiplier;
    using S = Calibration::Source;
    // The lookups below run down the order of precedence: a pin, then the project's own pace, then
    // the user's overall pace, then 1.0. The number in a source is how many samples stand behind
    // it. Project names are matched in any case, and without a project the pins are not consulted.
    const QMap<QString, double> pins{{"atlas", 1.7}};
    EXPECT_EQ(Calibration::multiplier(QStringLiteral("ATLAS"), pins, r), (M{1.7, S::pinned()}));
    EXPECT_EQ(Calibration::multiplier(QStringLiteral("Atlas"), {}, r), (M{1.5, S::project(7)}));
    EXPECT_EQ(Calibration::multiplier(QStringLiteral("beacon"), {}, r), (M{1.5, S::yours(10)}));
    EXPECT_EQ(Calibration::multiplier(std::nullopt, pins, r), (M{1.5, S::yours(10)}));
    EXPECT_EQ(Calibration::multiplier(QStringLiteral("x"), {}, Calibration::Reading{}), (M{1.0, S::none()}));

    // Four samples learn nothing.
    const auto few = Calibration::learn({"## d", entry("a", 60), entry("a", 60), entry("a", 60), entry("a", 60)});
    EXPECT_FALSE(few.yours);
    // Too few samples for a pace are still reported as timed.
    EXPECT_EQ(few.timed, 4);
    EXPECT_EQ(Calibration::learn({}), Calibration::Reading{});
}

TEST(CalibrationPins, ReadsOnlyTheSectionAndSaneNumbers)
{
    // The section heading matches in any case but must match whole: "Calibration notes" ends the
    // section, and a second "Calibration" opens it again. A name may contain colons, since the
    // last one separates the number.
    const QStringList memory = {
        "- outside: 2.0",
        "## calibration",
        "- Atlas: 1.5",
        "- Ops: Infra: 2",
        "- zero: 0",
        "- negative: -1",
        "- word: fast",
        "- infinite: inf",
        "- nan: nan",
        "- huge: 1e300",
        "- big: 100",
        "- comma: 1,5",
        "- : 2",
        "- spaced :  0.25  ",
        "- atlas: 1.25",
        "not a pin: 3",
        "## Calibration notes",
        "- late: 2",
        "## Calibration",
        "- beacon: 2",
        "## Other",
        "- after: 2",
    };
    const auto pins = Calibration::pins(memory);
    // For a repeated name the later pin wins, so atlas is 1.25 and not 1.5. Zero, negative,
    // infinite, not-a-number and huge values are dropped, as are a decimal comma, an empty name
    // and a line without a dash; 100 is still accepted.
    EXPECT_EQ(pins, (QMap<QString, double>{
                        {"atlas", 1.25}, {"ops: infra", 2.0}, {"big", 100.0}, {"spaced", 0.25}, {"beacon", 2.0}}));
}

TEST(CalibrationPins, EffectiveMinutesNeverOverflow)
{
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    EXPECT_EQ(Calibration::effectiveMinutes(45, 1.3), 59);  // 58.5 rounds away from zero
    EXPECT_EQ(Calibration::effectiveMinutes(25, 0.5), 13); // 12.5 -> 13
    EXPECT_EQ(Calibration::effectiveMinutes(60, 1.0), 60);
    // This number lies above 2^53 and has no exact double; a trip through floating point would
    // return 10000000000000000.
    EXPECT_EQ(Calibration::effectiveMinutes(9999999999999999LL, 1.0), 9999999999999999LL);
    EXPECT_EQ(Calibration::effectiveMinutes(max, 3.0), max);
    // About 1e19, past the 9.2e18 a qint64 can hold, so the result stops at the maximum.
    EXPECT_EQ(Calibration::effectiveMinutes(9999999999999999LL, 1000.0), max);
    EXPECT_EQ(Calibration::effectiveMinutes(60, std::numeric_limits<double>::infinity()), max);
    // Zero times infinity is not a number, so zero effort has to give zero whatever the
    // multiplier.
    EXPECT_EQ(Calibration::effectiveMinutes(0, std::numeric_limits<double>::infinity()), 0);
}

// Two logs learned alike are learned the same; the lines that can change a reading (headings,
// timed entries, wherever they stand) are never passed over.
TEST(CalibrationReading, LogsLearnedAlikeGiveTheSameReading)
{
    const QStringList log{
        "## 2026-03-09",
        "- [x] a | project: Web | effort: 30m | spent: 45m",
        "- [x] b | project: Web | effort: 30m | at: 10:00",
        "  a note",
        "- [x] c | project: Web | effort: 20m | ran: 10m",
        "",
        "## 2026-03-10",
        "- [x] d | project: Web | effort: 30m | spent: 30m",
        "- [x] e | project: Web | effort: 30m | spent: 60m",
        "- [x] f | project: Web | effort: 30m | SPENT: 40m",
        "- [x] g | project: Web | effort: 30m | spent: 35m",
    };
    // The edits address lines by index in the log above, so inserting a line there means
    // renumbering them.
    struct Edit {
        const char* name;
        std::function<void(QStringList&)> apply;
        bool alike;
    };
    const std::vector<Edit> edits{
        {"an untimed entry added to a day", [](QStringList& l) { l.insert(9, "- [x] h | effort: 30m | at: 11:00"); }, true},
        {"an untimed entry added before the first heading", [](QStringList& l) { l.prepend("- [x] h | effort: 5m"); }, true},
        {"a note edited, CR LF lines", [](QStringList& l) { l[3] = "  a note\r"; }, true},
        {"nothing changed", [](QStringList&) {}, true},
        {"a timed entry added", [](QStringList& l) { l.insert(9, "- [x] h | project: Web | effort: 30m | spent: 90m"); }, false},
        {"an entry run by an agent removed", [](QStringList& l) { l.remove(4); }, false},
        {"a timed entry moved to another day", [](QStringList& l) { l.move(1, 8); }, false},
        {"a heading added", [](QStringList& l) { l.insert(8, "## 2026-03-11"); }, false},
        {"a heading indented", [](QStringList& l) { l[6] = "  ## 2026-03-10"; }, false},
        {"an untimed entry turned timed", [](QStringList& l) { l[2] = "- [x] b | project: Web | effort: 30m | spent: 90m"; }, false},
        {"everything removed", [](QStringList& l) { l.clear(); }, false},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        QStringList after = log;
        edit.apply(after);
        EXPECT_EQ(Calibration::learnsAlike(log, after), edit.alike);
        // The answer must not depend on which log comes first.
        EXPECT_EQ(Calibration::learnsAlike(after, log), edit.alike);
        // One direction only: logs that are not alike may still happen to give the same reading.
        if (edit.alike) {
            EXPECT_EQ(Calibration::learn(after), Calibration::learn(log));
        }
    }
    // Whatever is passed over, the readings agree.
    const QStringList pool{"## 2026-03-09", "## 2026-03-10", "- [x] t | project: Web | effort: 30m | spent: 45m",
                           "- [x] u | project: Ops | effort: 10m | ran: 25m", "- [x] v | effort: 30m | at: 09:00",
                           "  note", "", "- [ ] open | spent: 5m"};
    // A fixed seed repeats the same sequence of edits on every run, so a failing round number can
    // be reproduced.
    std::mt19937 random(20260310);
    QStringList lines;
    for (int round = 0; round < 400; ++round) {
        QStringList next = lines;
        // The range includes the end, so lines can be appended; a removal limits the index to the
        // last line instead.
        const qsizetype at = qsizetype(random() % quint32(next.size() + 1));
        // About one round in three removes a line and the others add one, so the log tends to grow
        // and gather enough samples for a pace.
        if (random() % 3 == 0 && !next.isEmpty())
            next.remove(std::min(at, next.size() - 1));
        else
            next.insert(at, pool[qsizetype(random() % quint32(pool.size()))]);
        if (Calibration::learnsAlike(lines, next)) {
            EXPECT_EQ(Calibration::learn(next), Calibration::learn(lines)) << round;
        }
        // Each round starts from the result of the one before, so logs that differ by one line are
        // compared at many sizes.
        lines = next;
    }
}
