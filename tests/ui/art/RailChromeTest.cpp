/*
 * Checks the rail's chrome in the three styles, first as plain numbers from RailChrome::geometry,
 * then on a real widget tree. The second test applies the chrome once and afterwards only changes
 * the style on the window above the rail, so it also proves that pane, margins, outside piece and
 * footer follow a style change by themselves.
 */
#include "ui/art/RailChrome.h"
#include "ui/design/StyleEnvironment.h"
#include "ui/design/Surface.h"

#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace corvantis;

TEST(RailChrome, EachStyleSetsTheRailsPaneAndMargins)
{
    struct Row {
        AppStyle style;
        int inset;
        int top;
        QMargins content;
    };
    for (const Row& r : {Row{AppStyle::horizon, 0, 0, {12, 0, 12, 12}}, Row{AppStyle::window, 12, 34, {24, 0, 12, 24}},
                         Row{AppStyle::soft, 0, 0, {12, 0, 12, 12}}}) {
        const RailChrome::Geometry g = RailChrome::geometry(r.style);
        EXPECT_EQ(g.inset, r.inset) << toText(r.style).toStdString();
        EXPECT_EQ(g.top, r.top);
        EXPECT_EQ(g.content, r.content);
    }
}

TEST(RailChrome, TheRailIs216WideAndItsPiecesFollowTheStyle)
{
    QWidget window;
    setAppStyle(&window, AppStyle::window);
    window.resize(600, 500);
    auto* rail = new QWidget(&window);
    auto* column = new QVBoxLayout(rail);
    auto* outside = new RailOutside(QDateTime(QDate(2026, 3, 10), QTime(7, 45)));
    column->addWidget(outside);
    auto* footer = new QWidget();
    column->addWidget(footer);
    RailChrome::apply(rail);
    RailAccountPlate::apply(footer);
    rail->setGeometry(0, 0, 216, 500);
    window.show();

    EXPECT_EQ(rail->minimumWidth(), 216);
    EXPECT_EQ(rail->maximumWidth(), 216);
    EXPECT_EQ(column->contentsMargins(), QMargins(24, 0, 12, 24));
    QWidget* pane = rail->findChild<QWidget*>("corvantis.railPlate");
    ASSERT_TRUE(pane);
    // The pane keeps the 12 px inset at the left and bottom and the 34 px top, but reaches the
    // rail's right edge: 216 - 12 = 204 wide, 500 - 34 - 12 = 454 high.
    EXPECT_EQ(pane->geometry(), QRect(12, 34, 204, 500 - 34 - 12));
    EXPECT_EQ(Surface::roleOf(pane), SurfaceRole::rail);
    EXPECT_TRUE(outside->isHidden());
    EXPECT_EQ(Surface::roleOf(footer), SurfaceRole::control);

    setAppStyle(&window, AppStyle::soft);
    EXPECT_FALSE(outside->isHidden());
    EXPECT_EQ(column->contentsMargins(), QMargins(12, 0, 12, 12));
    EXPECT_EQ(Surface::roleOf(footer), SurfaceRole::control);

    setAppStyle(&window, AppStyle::horizon);
    EXPECT_TRUE(outside->isHidden());
    // This is still the pointer found under the window style, so the pane has to be moved, not
    // rebuilt.
    EXPECT_EQ(pane->geometry(), QRect(0, 0, 216, 500));
    EXPECT_EQ(Surface::roleOf(footer), std::nullopt);
}
