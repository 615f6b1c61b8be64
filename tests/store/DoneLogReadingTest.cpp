/*
 * Checks that DoneLogReading, fed one version of a log after another, ends up with the same days
 * DoneLogParser gives for the whole text. Each test calls read(), changes the lines and calls
 * read() again on the same object, so later calls start from what earlier ones left behind. Ids
 * are blanked before comparing, except in the test about ids surviving.
 */
#include "store/DoneLogReading.h"
#include "util/Text.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

using namespace corvantis;

namespace {

// Entry ids are made at each read; everything else must be what a fresh read gives.
QList<DoneDay> withoutIds(QList<DoneDay> days)
{
    // The list is taken by value, so blanking ids here leaves the caller's days untouched.
    for (DoneDay& day : days)
        for (DoneEntry& entry : day.entries)
            entry.id = QUuid();
    return days;
}

void expectFreshRead(const DoneLogReading& reading, const QStringList& lines)
{
    EXPECT_EQ(withoutIds(reading.days()), withoutIds(DoneLogParser::parse(Text::joinLines(lines))));
}

// The edits address these lines by index, so adding or removing one shifts their targets: 4 and 5
// are the twin Standup entries, 8 is the heading of 2026-03-09, 11 that of the oldest day.
const QStringList doneDocument{
    "# Done",
    "",
    "## 2026-03-10",
    "> started 08:55",
    "- [x] Standup | effort: 15m | at: 09:00",
    "- [x] Standup | effort: 15m | at: 09:00",
    "  a note",
    "",
    "## 2026-03-09",
    "- [x] Pay rent | project: Home | at: 10:00",
    "> closed 18:00 | shipped: 1 | diverted: 0 | scrapped: 0",
    "## 2026-03-08",
    "- [x] Water plants | at: 08:00",
};

TEST(DoneLogReading, EditsAreCarriedAsAFreshReadWouldReadThem)
{
    struct Edit {
        const char* name;
        std::function<void(QStringList&)> apply;
    };
    const std::vector<Edit> edits{
        {"an entry added to the newest day", [](QStringList& l) { l.insert(5, "- [x] Call Ada | at: 09:10"); }},
        {"a new day on top", [](QStringList& l) { l.insert(2, "## 2026-03-11"); l.insert(3, "- [x] New | at: 08:00"); }},
        {"a note under the last entry of a day", [](QStringList& l) { l.insert(10, "  paid late"); }},
        {"a heading turned into a line", [](QStringList& l) { l[8] = "2026-03-09"; }},
        {"a line turned into a heading", [](QStringList& l) { l[1] = "## 2026-03-12"; }},
        {"the preamble changed", [](QStringList& l) { l[0] = "# Log"; }},
        {"an entry appended to the oldest day", [](QStringList& l) { l.append("- [x] Late | at: 22:00"); }},
        {"the oldest day removed", [](QStringList& l) { l.remove(11, 2); }},
        {"a day closed", [](QStringList& l) { l.insert(7, "> closed 17:00 | shipped: 2 | diverted: 0 | scrapped: 0"); }},
        {"everything removed", [](QStringList& l) { l.clear(); }},
        {"nothing changed", [](QStringList&) {}},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        QStringList after = doneDocument;
        edit.apply(after);
        DoneLogReading reading;
        reading.read(doneDocument);
        const QList<DoneDay> before = reading.days();
        const bool changed = reading.read(after);
        expectFreshRead(reading, after);
        // Any changed line must give true, whether or not the days differ; of these edits only
        // "nothing changed" expects false.
        EXPECT_EQ(changed, withoutIds(reading.days()) != withoutIds(before) || after != doneDocument);
        // Going back runs each edit in reverse too: after "everything removed" the reading has to
        // grow from no lines to all thirteen.
        reading.read(doneDocument);
        expectFreshRead(reading, doneDocument);
    }
}

// A day whose lines did not change keeps its entries as read, ids included.
TEST(DoneLogReading, UnchangedDaysKeepTheirEntries)
{
    DoneLogReading reading;
    reading.read(doneDocument);
    const QList<DoneDay> before = reading.days();
    QStringList after = doneDocument;
    after.insert(5, "- [x] Call Ada | at: 09:10");
    reading.read(after);
    ASSERT_EQ(reading.days().size(), 3);
    EXPECT_NE(reading.days()[0], before[0]);
    // Compared with ids left in: the insertion moved this day down one line, yet its entries must
    // be the ones read before.
    EXPECT_EQ(reading.days()[1], before[1]);
    EXPECT_EQ(reading.days()[2], before[2]);
}

TEST(DoneLogReading, ARunOfRandomEditsStaysAFreshRead)
{
    const QStringList pool{"## 2026-03-10", "## 2026-03-09", "- [x] Standup | at: 09:00", "- [x] Pay rent | at: 10:00",
                           "  a note", "", "> closed 18:00", "> started 08:00", "text"};
    // A fixed seed gives the same edits on every run, so a failing round can be repeated.
    std::mt19937 random(20260309);
    // Gives 0 to n - 1; n must not be 0.
    const auto pick = [&](qsizetype n) { return qsizetype(random() % quint32(n)); };
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines.append(pool[pick(pool.size())]);
    DoneLogReading reading;
    reading.read(lines);
    for (int round = 0; round < 200; ++round) {
        for (int edits = 1 + int(pick(3)); edits > 0; --edits) {
            // One past the end is a valid pick and can only insert, which also covers an empty
            // list.
            const qsizetype at = pick(lines.size() + 1);
            if (pick(2) == 0 || at == lines.size())
                lines.insert(at, pool[pick(pool.size())]);
            else
                lines.remove(at);
        }
        SCOPED_TRACE(round);
        reading.read(lines);
        expectFreshRead(reading, lines);
        // Stops at the first bad round, since later ones build on the same reading.
        if (HasFailure())
            return;
    }
}

} // namespace
