/*
 * Checks the path parser by the elements it leaves in a QPainterPath, then the agent and Apple
 * marks by their names, bounds and placement. expectElements compares a parsed string with a list
 * of moves and lines; round arcs become curves, so they are checked by end point, midpoint and
 * bounds instead. Input that can't be read is expected to end the parse and keep what was drawn so
 * far.
 */
#include "ui/design/AgentMark.h"
#include "ui/design/SVGPath.h"

#include <gtest/gtest.h>
#include <cmath>

using namespace corvantis;

namespace {
using E = QPainterPath::ElementType;
struct El {
    E type;
    double x, y;
};
std::vector<El> elements(const QPainterPath& p)
{
    std::vector<El> out;
    for (int i = 0; i < p.elementCount(); ++i) {
        const auto e = p.elementAt(i);
        out.push_back({e.type, e.x, e.y});
    }
    return out;
}
void expectElements(const QString& data, const std::vector<El>& expected)
{
    const auto got = elements(SVGPath::parse(data));
    // Leaves this helper before the loop when the counts differ, so expected is not indexed past
    // its end.
    ASSERT_EQ(got.size(), expected.size()) << data.toStdString();
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].type, expected[i].type) << data.toStdString() << " #" << i;
        EXPECT_NEAR(got[i].x, expected[i].x, 1e-9) << data.toStdString() << " #" << i;
        EXPECT_NEAR(got[i].y, expected[i].y, 1e-9) << data.toStdString() << " #" << i;
    }
}
constexpr E M = E::MoveToElement;
constexpr E L = E::LineToElement;
} // namespace

TEST(SVGPath, MovesLinesAndCloses)
{
    // QPainterPath records a close as a line back to the start.
    expectElements("M0 0 L10 0 10 10 Z", {{M, 0, 0}, {L, 10, 0}, {L, 10, 10}, {L, 0, 0}});
    // Pairs after a move are read as lines, relative ones here: (1, 1) plus (2, 2) gives (3, 3).
    expectElements("m1 1 2 2", {{M, 1, 1}, {L, 3, 3}});
    expectElements("M0,0h5v5H0z", {{M, 0, 0}, {L, 5, 0}, {L, 5, 5}, {L, 0, 5}, {L, 0, 0}});
    expectElements("10 20 30 40", {{M, 10, 20}, {L, 30, 40}});
}

TEST(SVGPath, NumbersRunTogether)
{
    expectElements("M.5.5L1-2", {{M, 0.5, 0.5}, {L, 1, -2}});
    expectElements("M1e-1 0", {{M, 0.1, 0}});
    expectElements("M0\t0", {}); // a tab is no separator
}

TEST(SVGPath, StopsAtWhatItCannotRead)
{
    expectElements("M1 1Q2 2 3 3", {{M, 1, 1}});
    expectElements("M1 1L5", {{M, 1, 1}});
    expectElements("M1 1 e", {{M, 1, 1}});
    // The third element is the close. After it the bare numbers have no command to repeat, so they
    // are dropped.
    expectElements("M1 1 L2 2 Z 3 3", {{M, 1, 1}, {L, 2, 2}, {L, 1, 1}});
    expectElements("M1 1L1e999 2", {{M, 1, 1}});
    // An arc takes seven numbers and only five are given, so no part of it is drawn.
    expectElements("M0 0A5 5 0 0 1", {{M, 0, 0}});
}

TEST(SVGPath, Arcs)
{
    expectElements("M0 0A0 5 0 0 1 10 0", {{M, 0, 0}, {L, 10, 0}});
    // An arc back to its own start is a zero-length line (the path keeps no empty segment).
    EXPECT_EQ(SVGPath::parse("M3 3A5 5 0 0 1 3 3L4 4").currentPosition(), QPointF(4, 4));
    EXPECT_EQ(SVGPath::parse("M3 3A5 5 0 0 1 3 3").boundingRect(), QRectF(3, 3, 0, 0));
    const QPainterPath half = SVGPath::parse("M0 0A5 5 0 0 1 10 0");
    // One element for the move and three for each cubic piece: 1 + 2 * 3 = 7.
    ASSERT_EQ(half.elementCount(), 7); // move and two cubic pieces
    EXPECT_EQ(half.currentPosition(), QPointF(10, 0));
    // Sweep 1 goes through the top of the circle about (5, 0).
    EXPECT_NEAR(half.pointAtPercent(0.5).x(), 5, 0.05);
    EXPECT_NEAR(half.pointAtPercent(0.5).y(), -5, 0.05);
    EXPECT_NEAR(half.boundingRect().top(), -5, 0.05);
    // Flags may be written without separators; radii too small are scaled up to reach the end.
    const QPainterPath small = SVGPath::parse("M0 0a1 1 0 0110 0");
    EXPECT_EQ(small.currentPosition(), QPointF(10, 0));
    // "0110 0" reads as flags 0 and 1, then the end (10, 0). The radius grows from 1 to 5, half
    // the distance to the end.
    EXPECT_NEAR(small.boundingRect().top(), -5, 0.05);
}

TEST(AgentMarks, VendorsFromNames)
{
    EXPECT_EQ(AgentVendors::fromAgent("CLAUDE CODE"), AgentVendor::claude);
    EXPECT_EQ(AgentVendors::fromAgent("Claude Desktop"), AgentVendor::claude);
    EXPECT_EQ(AgentVendors::fromAgent("Codex"), AgentVendor::openai);
    EXPECT_EQ(AgentVendors::fromAgent("cursor"), AgentVendor::cursor);
    for (const char* no : {"claude", " codex", "cursor ide", ""})
        EXPECT_EQ(AgentVendors::fromAgent(no), std::nullopt) << no;
    // fromBy knows other names than fromAgent: it takes "Claude" alone but not "claude code", so
    // the two can't be exchanged.
    EXPECT_EQ(AgentVendors::fromBy("Claude"), AgentVendor::claude);
    EXPECT_EQ(AgentVendors::fromBy("codex"), AgentVendor::openai);
    EXPECT_EQ(AgentVendors::fromBy("claude code"), std::nullopt);
}

TEST(AgentMarks, PathsFillTheirBoxes)
{
    for (AgentVendor v : {AgentVendor::claude, AgentVendor::openai, AgentVendor::cursor}) {
        const QRectF box = AgentVendors::path(v).boundingRect();
        EXPECT_GT(box.width(), 15);
        EXPECT_GE(box.left(), -0.01);
        EXPECT_LE(box.right(), 24.01);
        EXPECT_LE(box.bottom(), 24.01);
    }
    EXPECT_EQ(AgentVendors::fill(AgentVendor::claude).resolve(false), QColor(0xD9, 0x77, 0x57));
    const QRectF apple = AppleMark::path().boundingRect();
    EXPECT_GT(apple.height(), 400);
    EXPECT_LE(apple.right(), 384);
    const QTransform t = AppleMark::placement(QSizeF(24, 24));
    EXPECT_NEAR(t.m11(), 24.0 / 512, 1e-12);
    // The scale is 24 / 512 = 0.046875, so a width of 384 becomes 18 and centring leaves (24 - 18)
    // / 2 = 3 on the left.
    EXPECT_NEAR(t.dx(), (24 - 384 * 24.0 / 512) / 2, 1e-12);
    EXPECT_NEAR(t.dy(), 0, 1e-12);
}
