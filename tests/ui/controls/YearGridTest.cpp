#include "ui/controls/YearGrid.h"
#include "ui/design/StencilText.h"
#include "ui/kit/RenderHarness.h"
#include "ui/kit/ViewEnvironment.h"

#include <QFontMetricsF>
#include <QImage>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>

using namespace corvantis;

namespace {
// A Wednesday, with Sunday as the first weekday.
YearGrid::Layout layout(int weeks)
{
    return {QDate(2026, 12, 16), Qt::Sunday, weeks};
}
} // namespace

TEST(YearGrid, TheLastColumnEndsToday)
{
    const auto l = layout(53);
    EXPECT_EQ(l.origin().dayOfWeek(), Qt::Sunday);
    for (int r = 0; r < 7; ++r)
        EXPECT_EQ(l.dayAt(52, r, {}).has_value(), r <= 3) << r;
    EXPECT_EQ(l.dayAt(52, 3, {})->key, "2026-12-16");
    EXPECT_EQ(l.weekdayLabel(1), "Mon");
    EXPECT_EQ(l.weekdayLabel(3), "Wed");
    EXPECT_EQ(l.weekdayLabel(5), "Fri");
    EXPECT_EQ(l.weekdayLabel(0), "");
    const YearGrid::Layout monday{QDate(2026, 12, 16), Qt::Monday, 2};
    EXPECT_EQ(monday.weekdayLabel(1), "Tue");
    EXPECT_EQ(monday.origin(), QDate(2026, 12, 7));
}

TEST(YearGrid, ShadesUnitsAndTotals)
{
    EXPECT_EQ(YearGrid::shade(0), std::nullopt);
    EXPECT_EQ(YearGrid::shade(2), 0.3);
    EXPECT_EQ(YearGrid::shade(3), 0.52);
    EXPECT_EQ(YearGrid::shade(7), 0.76);
    EXPECT_EQ(YearGrid::shade(8), 1.0);
    EXPECT_EQ(YearGrid::shade(50), 1.0);
    EXPECT_EQ(YearGrid::unit(YearGrid::Feed::corvantis, 0), "0 tasks");
    EXPECT_EQ(YearGrid::unit(YearGrid::Feed::github, 1), "1 contribution");
    const QHash<QString, int> counts{{"2026-12-16", 3}, {"2026-12-17", 9}, {"2020-01-01", 4},
                                     {"not a day", 5}, {"2026-01-05", 2}};
    EXPECT_EQ(layout(53).total(counts), 5);
    EXPECT_EQ(layout(0).total(counts), 0);

    YearGrid grid(counts, YearGrid::Feed::corvantis, 53, 11, 0.22);
    grid.setCalendar(QDate(2026, 12, 16), Qt::Sunday);
    EXPECT_EQ(grid.headerTotal(), "5 cleared in the last year");
    EXPECT_DOUBLE_EQ(grid.pitch(), 13.42);
}

TEST(YearGrid, MonthLabelsNeverCrowd)
{
    const auto months = layout(53).months();
    ASSERT_GE(months.size(), 11);
    for (int i = 1; i < months.size(); ++i) {
        EXPECT_GT(months[i].column - months[i - 1].column, 2);
        EXPECT_NE(months[i].date.month(), months[i - 1].date.month());
    }
    EXPECT_TRUE(layout(0).months().isEmpty());
}

// The month names are set in a stencil font larger than their nominal 9.5 points; drawn, they
// must end above the first row of squares, with ground between, rather than run under it.
TEST(YearGrid, MonthNamesStandClearOfTheSquares)
{
    ASSERT_TRUE(RenderHarness::useBundledFonts());
    QWidget stage;
    ViewEnvironment::install(&stage)->setDarkOverride(true);
    auto* grid = new YearGrid({}, YearGrid::Feed::corvantis, 26, 11, 0.22, &stage);
    grid->setCalendar(QDate(2026, 12, 16), Qt::Sunday);
    grid->resize(grid->sizeHint());
    for (qreal dpr : {1.0, 2.0}) {
        const QImage image = RenderHarness::render(grid, dpr).convertToFormat(QImage::Format_ARGB32);
        // Past the weekday column and below the header: dim opaque pixels are the unlit
        // squares, bright ones down to the end of the first row of squares are month names.
        int highestSquare = image.height();
        for (int y = int(18 * dpr); y < image.height(); ++y)
            for (int x = int(30 * dpr); x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.alpha() > 100 && c.lightnessF() < 0.3)
                    highestSquare = std::min(highestSquare, y);
            }
        int lowestName = -1;
        for (int y = int(18 * dpr); y < std::min(image.height(), highestSquare + int(grid->pitch() * dpr)); ++y)
            for (int x = int(30 * dpr); x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.alpha() > 40 && c.lightnessF() > 0.45)
                    lowestName = y;
            }
        ASSERT_GE(lowestName, 0);
        // Whole letters reach their baseline (the row starts 20 points down); names cut to a
        // row lower than the font would stop short of it.
        const qreal baseline = 20 + QFontMetricsF(StencilText::font(9.5, QFont::Medium)).ascent();
        EXPECT_GE(lowestName + 1, int(std::floor(baseline * dpr)) - 1) << "at " << dpr << "x";
        // And a clear line of ground separates them from the squares.
        EXPECT_LT(lowestName + int(dpr), highestSquare) << "at " << dpr << "x";
    }
}
