/*
 * Checks how children wrap into rows, first through the static measure and place functions on bare
 * sizes, then through a live layout holding widgets. Both halves use the same arithmetic: a child
 * joins the row if its left edge plus its width stays within the limit, otherwise a new row starts
 * below the tallest child. Measured heights and placed positions must agree, or children would
 * spill out of the space reserved for them.
 */
#include "ui/controls/FlowLayout.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <limits>

using namespace corvantis;

namespace {
std::vector<QSizeF> widths(std::initializer_list<double> ws, double h = 20)
{
    std::vector<QSizeF> out;
    for (double w : ws)
        out.emplace_back(w, h);
    return out;
}
} // namespace

TEST(FlowLayout, Measuring)
{
    const auto three = widths({40, 40, 40});
    // Two children take 40 + 6 + 40 = 86; the third would end at 132, so it wraps. The width
    // returned is the limit, not the 86 used.
    EXPECT_EQ(FlowLayout::measure(three, 6, 6, 90.0), QSizeF(90, 20 + 6 + 20));
    EXPECT_EQ(FlowLayout::measure(three, 6, 6, 86.0), QSizeF(86, 46)); // x + w == L stays
    EXPECT_EQ(FlowLayout::measure(three, 6, 6, std::nullopt), QSizeF(132, 20));
    EXPECT_EQ(FlowLayout::measure(three, 6, 6, std::numeric_limits<double>::infinity()),
              QSizeF(132, 20));
    // With no room at all each child still gets a row: 3 × 20 plus two gaps of 6.
    EXPECT_EQ(FlowLayout::measure(three, 6, 6, 0.0), QSizeF(0, 72));
    EXPECT_EQ(FlowLayout::measure(three, 6, 0, 0.0), QSizeF(0, 60)); // rows touch
    EXPECT_EQ(FlowLayout::measure({}, 6, 6, 50.0), QSizeF(50, 0));
    EXPECT_EQ(FlowLayout::measure({}, 6, 6, std::nullopt), QSizeF(0, 0));
    // Mixed heights: each row as tall as its tallest.
    const std::vector<QSizeF> mixed{{40, 10}, {40, 30}, {40, 12}};
    EXPECT_EQ(FlowLayout::measure(mixed, 6, 4, 90.0), QSizeF(90, 30 + 4 + 12));
    // A child wider than the limit: its own row, and the next starts another.
    EXPECT_EQ(FlowLayout::measure(widths({20, 200, 20}), 6, 6, 100.0).height(), 20 * 3 + 12);
    // An oversized first child does not leave an empty row above it: 20 + 6 + 20.
    EXPECT_EQ(FlowLayout::measure(widths({200, 20}), 6, 6, 100.0).height(), 46);
}

TEST(FlowLayout, PlacingMatchesMeasuring)
{
    const std::vector<QSizeF> mixed{{40, 10}, {40, 30}, {40, 12}};
    const auto at = FlowLayout::place(mixed, 6, 4, QRectF(10, 5, 90, 100));
    ASSERT_EQ(at.size(), 3u);
    EXPECT_EQ(at[0], QPointF(10, 5));
    EXPECT_EQ(at[1], QPointF(56, 5));
    EXPECT_EQ(at[2], QPointF(10, 5 + 30 + 4));
    const auto wide = FlowLayout::place(widths({200, 20}), 6, 6, QRectF(0, 0, 100, 100));
    EXPECT_EQ(wide[0], QPointF(0, 0));
    EXPECT_EQ(wide[1], QPointF(0, 26));

    QWidget host;
    auto* flow = new FlowLayout(6, std::nullopt, &host);
    for (int i = 0; i < 3; ++i) {
        auto* w = new QWidget(&host);
        w->setFixedSize(40, 20);
        flow->addWidget(w);
    }
    // The row gap was passed as nullopt and comes out equal to the item gap of 6.
    EXPECT_EQ(flow->heightForWidth(90), 46);
    EXPECT_EQ(flow->sizeHint(), QSize(132, 20));
    flow->setGeometry(QRect(0, 0, 90, 46));
    EXPECT_EQ(flow->itemAt(2)->geometry().topLeft(), QPoint(0, 26));
}
