#include "ledger/Positions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace corvantis;

namespace {

// Live rows in document order, each with the place it brings (0: none yet).
std::vector<BlockRow> placedRows(const std::vector<qint64>& places)
{
    std::vector<BlockRow> rows;
    for (size_t k = 0; k < places.size(); ++k) {
        BlockRow& r = rows.emplace_back();
        r.id = QString::number(k);
        r.ordinal = qint64(k);
        r.position = places[k];
    }
    return rows;
}

std::vector<qint64> placesOf(const std::vector<BlockRow>& rows)
{
    std::vector<qint64> out;
    for (const BlockRow& r : rows)
        if (!r.deletedHLC())
            out.push_back(r.position);
    return out;
}

bool ascending(const std::vector<qint64>& places)
{
    return std::adjacent_find(places.begin(), places.end(), std::greater_equal<>()) == places.end()
           && (places.empty() || places.front() > 0);
}


// What a run of writes did to the places: how often every row was placed afresh, and how many
// rows that had a place were moved by a write (the rows it UPDATEs beside the new ones).
struct PlaceTally {
    int afresh = 0;
    size_t writes = 0, moved = 0, mostMoved = 0;
};

// One write: `count` new rows at row `at`, placed.
void insertAndPlace(std::vector<BlockRow>& rows, size_t at, size_t count, PlaceTally& tally)
{
    std::vector<qint64> before;
    before.reserve(rows.size());
    for (const BlockRow& r : rows)
        before.push_back(r.position);
    BlockRow fresh;
    fresh.createdHLC = QStringLiteral("%1").arg(tally.writes, 8, 10, QLatin1Char('0')); // newer each write
    rows.insert(rows.begin() + qsizetype(at), count, fresh);
    for (size_t k = 0; k < rows.size(); ++k)
        rows[k].ordinal = qint64(k);
    const Positions::Placed placed = Positions::place(rows);
    ++tally.writes;
    if (placed == Positions::Placed::afresh) {
        ++tally.afresh;
        return;
    }
    size_t moved = 0;
    for (size_t k = 0; k < before.size(); ++k)
        moved += rows[k < at ? k : k + count].position != before[k] ? 1 : 0;
    EXPECT_EQ(moved > 0, placed != Positions::Placed::inGaps) << tally.writes;
    tally.moved += moved;
    tally.mostMoved = std::max(tally.mostMoved, moved);
}

// Rows stored by an earlier write: placed afresh, as a first import places them.
std::vector<BlockRow> storedRows(size_t count, qint64 apart = Positions::kSpacing)
{
    std::vector<qint64> places;
    for (size_t k = 1; k <= count; ++k)
        places.push_back(qint64(k) * apart);
    return placedRows(places);
}

} // namespace

TEST(Positions, RowsThatBringAscendingPlacesKeepThemAndNewOnesFitBetween)
{
    const qint64 s = Positions::kSpacing;
    struct Case {
        const char* name;
        std::vector<qint64> before;
        std::vector<qint64> kept; // the places that must stand after placing (0: any new one)
    };
    const Case cases[] = {
        {"nothing new", {s, 2 * s, 3 * s}, {s, 2 * s, 3 * s}},
        {"inserted in the middle", {s, 0, 2 * s}, {s, 0, 2 * s}},
        {"inserted at the top", {0, 0, s, 2 * s}, {0, 0, s, 2 * s}},
        {"appended", {s, 2 * s, 0, 0}, {s, 2 * s, 0, 0}},
        {"a block moved to the top", {3 * s, s, 2 * s, 4 * s}, {0, s, 2 * s, 4 * s}},
        {"a block moved to the end", {2 * s, 3 * s, 4 * s, s}, {2 * s, 3 * s, 4 * s, 0}},
        {"every row new", {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BlockRow> rows = placedRows(c.before);
        EXPECT_EQ(Positions::place(rows), Positions::Placed::inGaps);
        const std::vector<qint64> after = placesOf(rows);
        EXPECT_TRUE(ascending(after));
        for (size_t k = 0; k < after.size(); ++k)
            if (c.kept[k]) {
                EXPECT_EQ(after[k], c.kept[k]) << k;
            }
    }
}

// A done log takes every entry of a day at the same place, one after another, and a new day
// at the top; todos.md takes new tasks on top, below a heading or at the end. The places stay
// ascending, and a gap that runs out has only its neighbourhood spaced out again.
TEST(Positions, ManyInsertsAtOnePlaceStayInOrder)
{
    struct Case {
        const char* name;
        size_t (*at)(const std::vector<BlockRow>& rows); // where the next new row goes
        int mostAfresh;
        size_t mostMoved; // by any one write
    };
    const Case cases[] = {
        // The next entry of a day: below the last one, above the next day's heading.
        {"each below the last", [](const std::vector<BlockRow>& rows) { return rows.size() - 1; }, 0, 0},
        {"each on top", [](const std::vector<BlockRow>&) { return size_t(0); }, 0, 0},
        {"each above the last", [](const std::vector<BlockRow>&) { return size_t(1); }, 0, 0},
        {"each appended", [](const std::vector<BlockRow>& rows) { return rows.size(); }, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BlockRow> rows = storedRows(2);
        PlaceTally tally;
        for (int i = 0; i < 200; ++i) {
            insertAndPlace(rows, c.at(rows), 1, tally);
            ASSERT_TRUE(ascending(placesOf(rows))) << i;
        }
        EXPECT_LE(tally.afresh, c.mostAfresh);
        EXPECT_LE(tally.mostMoved, c.mostMoved);
    }
}

// Writes of a done log and of a todos.md in a file of a thousand rows already stored: each day a
// new section (its heading, first entry and closing empty line) goes on top or below the
// title, and the day's later entries each go below the last, above that empty line; tasks go
// on top, below a heading, at the end or anywhere. Nothing is placed afresh, and the rows moved
// stay few.
TEST(Positions, DaysOfWritesSpaceOutOnlyNeighbourhoods)
{
    const qint64 s = Positions::kSpacing;
    struct Case {
        const char* name;
        int days;
        qint64 apart;  // the stored rows' places
        size_t top;    // rows above where a new day goes (a title and its empty line)
        size_t perDay; // entries a day; 0: tasks instead, 30 a day
        size_t (*at)(const std::vector<BlockRow>& rows); // where a task goes
        size_t mostMoved;   // by any one write
        double mostAverage; // moved per write
        int mostAfresh = 0;
    };
    const Case cases[] = {
        // A year: no row but the new ones takes a place.
        {"a day on top", 365, s, 0, 30, nullptr, 0, 0},
        {"a day below the title", 365, s, 2, 30, nullptr, 0, 0},
        {"a day of one entry on top", 365, s, 0, 1, nullptr, 0, 0},
        {"tasks on top", 365, s, 0, 0, [](const std::vector<BlockRow>&) { return size_t(0); }, 0, 0},
        {"tasks below a heading", 365, s, 0, 0, [](const std::vector<BlockRow>&) { return size_t(1); }, 0, 0},
        {"tasks at the end", 365, s, 0, 0, [](const std::vector<BlockRow>& rows) { return rows.size(); }, 0, 0},
        // Narrow gaps: only their neighbourhoods are spaced out.
        {"three thousand entries in a day", 1, s, 0, 3000, nullptr, 8, 0.01},
        {"five years of days", 5 * 365, s, 2, 3, nullptr, 0, 0},
        {"tasks anywhere", 365, s, 0, 0,
         [](const std::vector<BlockRow>& rows) {
             static std::mt19937 pick(7);
             return std::uniform_int_distribution<size_t>(0, rows.size())(pick);
         },
         64, 0.5},
        // Rows stored close together, all of the file within what a gap above would otherwise
        // have: gaps run out within days, and now and then a crowd of rows is spaced out at
        // once (once the whole file, when it is all the crowd).
        {"a day on top, close together", 365, Positions::kStep, 0, 30, nullptr, 8192, 4, 1},
        {"a day below the title, close together", 365, Positions::kStep, 2, 30, nullptr, 8192, 4, 1},
        {"tasks on top, close together", 365, Positions::kStep, 0, 0,
         [](const std::vector<BlockRow>&) { return size_t(0); }, 8192, 4, 1},
        {"tasks below a heading, close together", 365, Positions::kStep, 0, 0,
         [](const std::vector<BlockRow>&) { return size_t(1); }, 8192, 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BlockRow> rows = storedRows(1000, c.apart);
        PlaceTally tally;
        for (int day = 0; day < c.days; ++day) {
            if (c.perDay == 0) {
                for (int task = 0; task < 30; ++task)
                    insertAndPlace(rows, c.at(rows), 1, tally);
            } else {
                insertAndPlace(rows, c.top, 3, tally);
                for (size_t entry = 1; entry < c.perDay; ++entry) // each above the day's empty line
                    insertAndPlace(rows, c.top + 1 + entry, 1, tally);
            }
            ASSERT_TRUE(ascending(placesOf(rows))) << day;
        }
        const double average = double(tally.moved) / double(tally.writes);
        RecordProperty(c.name, QStringLiteral("%1 writes moved %2 rows, at most %3 at once")
                                   .arg(tally.writes).arg(tally.moved).arg(tally.mostMoved)
                                   .toStdString());
        EXPECT_LE(tally.afresh, c.mostAfresh);
        EXPECT_LE(tally.mostMoved, c.mostMoved);
        EXPECT_LE(average, c.mostAverage);
    }
}

// A gap too narrow for its new rows has the rows around it spaced out, and no others; what
// place answers tells rows spaced out between two rows that stand from rows spaced out up to
// an end, which a stretch of a file cannot place.
TEST(Positions, ANarrowGapSpacesOutItsNeighbourhood)
{
    const qint64 s = Positions::kSpacing;
    struct Case {
        const char* name;
        std::vector<qint64> before;
        size_t standing; // rows at either end whose places stand
        Positions::Placed placed;
    };
    const Case cases[] = {
        {"in the middle", {s, 2 * s, 3 * s, 4 * s, 4 * s + 1, 0, 4 * s + 2, 5 * s, 6 * s, 7 * s}, 3,
         Positions::Placed::respaced},
        {"at the top", {0, 1, 2, s, 2 * s, 3 * s, 4 * s}, 0, Positions::Placed::respacedAnEnd},
        {"at the end", {s, 2 * s, 3 * s, 3 * s + 1, 0, 3 * s + 2}, 0, Positions::Placed::respacedAnEnd},
        {"everywhere", {1, 2, 0, 3, 4}, 0, Positions::Placed::afresh},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BlockRow> rows = placedRows(c.before);
        // A tombstone among them keeps its place, whatever it is.
        BlockRow& gone = rows.emplace_back();
        gone.id = QStringLiteral("gone");
        gone.ordinal = 3;
        gone.position = 3;
        gone.setDeletedHLC(QStringLiteral("stamp"));
        EXPECT_EQ(Positions::place(rows), c.placed);
        const std::vector<qint64> after = placesOf(rows);
        EXPECT_TRUE(ascending(after));
        EXPECT_EQ(rows.back().position, 3);
        for (size_t k = 0; k < c.standing; ++k) {
            EXPECT_EQ(after[k], c.before[k]) << k;
            EXPECT_EQ(after[after.size() - 1 - k], c.before[after.size() - 1 - k]) << k;
        }
        // Every row ends up at least the least room apart, or afresh kSpacing apart.
        for (size_t k = 1; k < after.size(); ++k)
            if (after[k] - after[k - 1] < Positions::kLeast) {
                EXPECT_GE(after[k] - after[k - 1], Positions::kLeast) << k;
            }
    }
}
