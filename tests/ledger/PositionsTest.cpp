#include "ledger/Positions.h"

#include <gtest/gtest.h>

#include <algorithm>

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
        EXPECT_FALSE(Positions::place(rows));
        const std::vector<qint64> after = placesOf(rows);
        EXPECT_TRUE(ascending(after));
        for (size_t k = 0; k < after.size(); ++k)
            if (c.kept[k]) {
                EXPECT_EQ(after[k], c.kept[k]) << k;
            }
    }
}

// A done log takes every entry of a day at the same place, one after another, and a new day
// at the top: the places stay ascending, and when a gap runs out every row is placed afresh.
TEST(Positions, ManyInsertsAtOnePlaceStayInOrder)
{
    struct Case {
        const char* name;
        size_t (*at)(const std::vector<BlockRow>& rows); // where the next new row goes
        int mostAfresh;
    };
    const Case cases[] = {
        // The next entry of a day: below the last one, above the next day's heading.
        {"each below the last", [](const std::vector<BlockRow>& rows) { return rows.size() - 1; }, 0},
        {"each on top", [](const std::vector<BlockRow>&) { return size_t(0); }, 0},
        {"each above the last", [](const std::vector<BlockRow>&) { return size_t(1); }, 200 / 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BlockRow> rows = placedRows({Positions::kSpacing, 2 * Positions::kSpacing});
        int afresh = 0;
        for (int i = 0; i < 200; ++i) {
            BlockRow fresh;
            fresh.id = QStringLiteral("new%1").arg(i);
            rows.insert(rows.begin() + qsizetype(c.at(rows)), fresh);
            for (size_t k = 0; k < rows.size(); ++k)
                rows[k].ordinal = qint64(k);
            const std::vector<BlockRow> before = rows;
            const bool placedAfresh = Positions::place(rows);
            afresh += placedAfresh ? 1 : 0;
            ASSERT_TRUE(ascending(placesOf(rows))) << i;
            // Unless every row was placed afresh, only the new one took a place.
            size_t moved = 0;
            for (size_t k = 0; k < rows.size(); ++k)
                moved += rows[k].position != before[k].position ? 1 : 0;
            if (!placedAfresh) {
                EXPECT_EQ(moved, 1u) << i;
            }
        }
        EXPECT_LE(afresh, c.mostAfresh);
    }
}
