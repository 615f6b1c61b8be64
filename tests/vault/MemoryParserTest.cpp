/*
 * Checks what MemoryParser and MemoryContext::load make of a memory document, above all which
 * malformed lines fall back to defaults. Most tests parse a small text and compare one part of the
 * resulting MemoryContext. The last one goes through load, which combines the memory document with
 * the done document: the first supplies projects, settings and calibration pins, the second the
 * learned reading.
 */
#include "vault/MemoryContext.h"

#include "util/Text.h"

#include <gtest/gtest.h>

using namespace corvantis;

namespace {

// Puts the lines under a Settings heading, since the parser ignores settings found elsewhere.
MemoryContext settings(const QString& lines)
{
    return MemoryParser::parse("# Memory\n## Settings\n" + lines + "\n");
}

} // namespace

TEST(MemoryParser, MissingDocumentGivesDefaults)
{
    const MemoryContext ctx = MemoryContext::load(std::nullopt, std::nullopt);
    EXPECT_TRUE(ctx.projects.isEmpty());
    EXPECT_EQ(ctx.dailyCapacityMinutes, 240);
    EXPECT_EQ(ctx.energy, (EnergyBlocks{5, 12, 17, 22}));
    EXPECT_TRUE(ctx.calibration.isEmpty());
    EXPECT_EQ(ctx.learned, Calibration::Reading{});
    // An empty document must give the same context as a missing one.
    EXPECT_EQ(MemoryContext::load(QString(""), std::nullopt), ctx);
}

TEST(MemoryParser, DailyCapacity)
{
    // A bare number is not taken as minutes: "240" gives 15, as does an empty value, while a line
    // with another key leaves the default of 240. Hours and minutes add up, so "1h 30m" is 60 + 30
    // = 90.
    const std::pair<const char*, qint64> cases[] = {
        {"daily_capacity: 4h", 240},
        {"daily_capacity: 1h 30m", 90},
        {"daily_capacity: 240", 15},
        {"daily_capacity:", 15},
        {"DAILY_CAPACITY: 2h", 120},
        {"something: else", 240},
        {"- daily_capacity: 4h", 240},
        {"daily_capacity : 4h", 240},
        {"daily_capacity: 99999999999999999999h", 0},
    };
    for (const auto& [line, minutes] : cases)
        EXPECT_EQ(settings(line).dailyCapacityMinutes, minutes) << line;
    // Neither line stands under Settings, so the result is the default 240 and not 60 or 120.
    EXPECT_EQ(MemoryParser::parse(u"daily_capacity: 1h\n## Preferences\ndaily_capacity: 2h\n").dailyCapacityMinutes, 240);
}

TEST(MemoryParser, HourRanges)
{
    struct Case {
        const char* lines;
        EnergyBlocks energy;
    };
    // A range counts only if it lies within 0 to 24 and ends after it starts; otherwise the
    // defaults 5, 12, 17, 22 stay. A deep_work line sets the first two numbers, but light and
    // admin set only their own end: "light: 13-18" changes 17 to 18 and leaves 12. A bad later
    // line does not undo a good earlier one, so 8-11 followed by "9" stays 8-11.
    const Case cases[] = {
        {"deep_work: 9-13", {9, 13, 17, 22}},
        {"deep_work: 9 - 13", {9, 13, 17, 22}},
        {"deep_work: 0-24", {0, 24, 17, 22}},
        {"deep_work: 13-9", {5, 12, 17, 22}},
        {"deep_work: 9-9", {5, 12, 17, 22}},
        {"deep_work: 9-25", {5, 12, 17, 22}},
        {"deep_work: 9", {5, 12, 17, 22}},
        {"deep_work: 9:00-13:00", {5, 12, 17, 22}},
        {"deep_work: 9-11-13", {5, 12, 17, 22}},
        {"deep_work:-1-5", {1, 5, 17, 22}},
        {"deep_work: -1-5", {5, 12, 17, 22}},
        {"light: 13-18", {5, 12, 18, 22}},
        {"light: 18", {5, 12, 17, 22}},
        {"light: 20-18", {5, 12, 17, 22}},
        {"admin: 1-23", {5, 12, 17, 23}},
        {"deep_work: 8-11\ndeep_work: 9", {8, 11, 17, 22}},
        {"deep_work: 9-13\nlight: 1-2", {9, 13, 2, 22}},
        {"deep_work: 99999999999999999999-3", {5, 12, 17, 22}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(settings(c.lines).energy, c.energy) << c.lines;
}

TEST(MemoryParser, Projects)
{
    // Only dash bullets count, indented or not, so Star and Plain are dropped. "##  Projects" with
    // two spaces ends the section without opening a new one, which hides Hidden. For Delta the
    // later, unreadable priority wins over the 2, and Eps loses both its impossible date and "p1".
    const auto ctx = MemoryParser::parse(
        u"## PROJECTS\n"
        "- Alpha\n"
        "- Beta | priority: 2 | deadline: 2025-03-01\n"
        "  - Gamma | Priority: +3\n"
        "- Delta | priority: 2 | priority: x\n"
        "- Eps | deadline: 2025-13-45 | priority: p1\n"
        "- Zeta | priority: 7\n"
        "* Star\n"
        "Plain\n"
        "-  | priority: 1\n"
        "- | priority: 1\n"
        "##  Projects\n"
        "- Hidden\n"
        "## Settings\n"
        "- Ignored\n");
    const qint64 none = ProjectInfo::noPriority;
    const QList<ProjectInfo> expected{
        {"Alpha", none, std::nullopt},
        {"Beta", 2, QDate(2025, 3, 1)},
        {"Gamma", 3, std::nullopt},
        {"Delta", none, std::nullopt},
        {"Eps", none, std::nullopt},
        {"Zeta", 7, std::nullopt},
        {"priority: 1", none, std::nullopt},
    };
    EXPECT_EQ(ctx.projects, expected);
    EXPECT_EQ(ctx.priority(QString("Beta")), 2);
    // Looking up a priority is case-sensitive, unlike the name matching in MemoryEditor.
    EXPECT_EQ(ctx.priority(QString("beta")), none);
    EXPECT_EQ(ctx.priority(std::nullopt), none);
    EXPECT_EQ(ctx.priority(QString("Nope")), none);
}

TEST(MemoryParser, LoadLearnsFromDoneAndReadsPins)
{
    QString done = "# Done\n## 2025-03-03\n";
    // Each task took twice its estimate, 60 minutes against 30, which gives learning something to
    // find.
    for (int i = 0; i < 6; ++i)
        done += QString("- [x] Task %1 | effort: 30m | spent: 60m | project: Web\n").arg(i);
    const auto withDone = MemoryContext::load(std::nullopt, done);
    EXPECT_EQ(withDone.learned, Calibration::learn(Text::splitLines(done)));
    // Without this check, the comparison above would also pass if both sides had learned nothing.
    EXPECT_NE(withDone.learned, Calibration::Reading{});
    EXPECT_EQ(withDone.dailyCapacityMinutes, 240);

    const auto withMemory = MemoryContext::load(QString("## Calibration\n- web: 1.5\n"), std::nullopt);
    EXPECT_EQ(withMemory.learned, Calibration::Reading{});
    // The empty third line is what splitting leaves after the document's final line break.
    EXPECT_EQ(withMemory.calibration, Calibration::pins({"## Calibration", "- web: 1.5", ""}));
}
