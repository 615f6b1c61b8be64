#include "ui/kit/DragAutoScroll.h"

#include <QDragEnterEvent>
#include <QCoreApplication>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace corvantis;

// How fast a view scrolls for a pointer held at each height: toward the nearer edge, faster the
// nearer it is, still in between; a short view keeps a band of a quarter of its height each end.
TEST(DragAutoScroll, StepsTowardTheEdgeFasterTheNearer)
{
    const int band = DragAutoScroll::band;
    const int fastest = DragAutoScroll::fastest;
    struct Case {
        int y;
        int height;
        int step;
    };
    const Case cases[] = {
        {0, 400, -fastest},                 // at the top edge
        {band - 1, 400, -1},                // the band's inner edge, slowest
        {band / 2, 400, -(fastest + 1) / 2}, // halfway in
        {band, 400, 0},                     // just past the band
        {200, 400, 0},                      // the middle
        {400 - band - 1, 400, 0},
        {400 - band, 400, 1},               // the bottom band's inner edge
        {399, 400, fastest},                // at the bottom edge
        {-1, 400, 0},                       // above the view
        {400, 400, 0},                      // below it
        {0, 80, -fastest},                  // a short view: a band of 20
        {19, 80, -1},
        {20, 80, 0},
        {59, 80, 0},
        {60, 80, 1},
        {5, 0, 0},                          // no view
    };
    for (const Case& c : cases)
        EXPECT_EQ(DragAutoScroll::stepAt(c.y, c.height), c.step) << "y " << c.y << " in " << c.height;
}

namespace {

// A scroll area 300 tall over 1200 points of content, shown, with edge scrolling.
struct Lane {
    Lane()
    {
        window.resize(200, 300);
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        area = new QScrollArea(&window);
        area->setFrameShape(QFrame::NoFrame);
        column->addWidget(area);
        auto* content = new QWidget;
        content->setFixedHeight(1200);
        area->setWidget(content);
        area->setWidgetResizable(true);
        scroll = DragAutoScroll::attach(area);
        window.show();
        data.setText(QStringLiteral("task"));
    }
    QScrollBar* bar() const { return area->verticalScrollBar(); }
    QWidget* view() const { return area->viewport(); }
    // A drag entering the view at `y` and moving there; whether the view took the entry.
    bool hold(int y)
    {
        QDragEnterEvent enter(QPoint(20, y), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view(), &enter);
        QDragMoveEvent move(QPoint(20, y), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view(), &move);
        return enter.isAccepted();
    }
    void steps(int n)
    {
        for (int i = 0; i < n; ++i)
            scroll->step();
    }

    QWidget window;
    QScrollArea* area = nullptr;
    DragAutoScroll* scroll = nullptr;
    QMimeData data;
};

} // namespace

// Held at the bottom the view scrolls down and at the top back up, until its end; in the middle,
// after leaving or after a drop it stands still; and the view takes no drop of its own.
TEST(DragAutoScroll, ADragHeldAtAnEdgeScrollsTheView)
{
    Lane lane;
    EXPECT_EQ(DragAutoScroll::attach(lane.area), lane.scroll);
    EXPECT_EQ(DragAutoScroll::of(lane.area), lane.scroll);
    ASSERT_GT(lane.bar()->maximum(), 0);

    // Held in the middle: nothing moves.
    EXPECT_TRUE(lane.hold(150));
    EXPECT_FALSE(lane.scroll->isScrolling());
    lane.steps(3);
    EXPECT_EQ(lane.bar()->value(), 0);

    // At the top of a view already at its top: nowhere to go.
    lane.hold(2);
    EXPECT_FALSE(lane.scroll->isScrolling());

    // At the bottom: down, a step at a time, faster nearer the edge.
    lane.hold(299);
    EXPECT_TRUE(lane.scroll->isScrolling());
    EXPECT_EQ(lane.scroll->speed(), DragAutoScroll::fastest);
    const int before = lane.bar()->value();
    lane.steps(4);
    EXPECT_GE(lane.bar()->value(), before + 4 * DragAutoScroll::fastest);
    lane.hold(300 - DragAutoScroll::band);
    EXPECT_EQ(lane.scroll->speed(), 1);

    // Held there, it runs to the end and stops.
    lane.hold(299);
    lane.steps(200);
    EXPECT_EQ(lane.bar()->value(), lane.bar()->maximum());
    EXPECT_FALSE(lane.scroll->isScrolling());

    // At the top: back up.
    lane.hold(0);
    EXPECT_TRUE(lane.scroll->isScrolling());
    lane.steps(2);
    EXPECT_LT(lane.bar()->value(), lane.bar()->maximum());

    // The drag leaves: it stops where it is.
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(lane.view(), &leave);
    EXPECT_FALSE(lane.scroll->isScrolling());

    // Dropped on the view: refused, and it stops.
    lane.hold(0);
    ASSERT_TRUE(lane.scroll->isScrolling());
    QDropEvent drop(QPointF(20, 0), Qt::MoveAction, &lane.data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(lane.view(), &drop);
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_FALSE(lane.scroll->isScrolling());
}

namespace {

// A widget that takes every drag and counts what it was given.
class Taker : public QWidget {
public:
    using QWidget::QWidget;
    int entered = 0;
    int dropped = 0;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        ++entered;
        event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent* event) override
    {
        ++dropped;
        event->acceptProposedAction();
    }
};

} // namespace

// The drag is followed whoever took it: a widget inside the view that takes drops, or one around
// the area (a column taking drops on its free space) that keeps them, the view leaving it its
// drag; of two areas under the pointer the inner one scrolls first.
TEST(DragAutoScroll, FollowsTheDragWhoeverTookIt)
{
    // Inside: a taker at the bottom of the view.
    {
        Lane lane;
        auto* content = lane.area->widget();
        auto* taker = new Taker(content);
        taker->setAcceptDrops(true);
        taker->setGeometry(0, 280, 200, 20);
        taker->show();
        QDragEnterEvent enter(QPoint(10, 15), Qt::MoveAction, &lane.data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(taker, &enter);
        EXPECT_TRUE(enter.isAccepted());
        EXPECT_EQ(taker->entered, 1);
        EXPECT_TRUE(lane.scroll->isScrolling()) << "a drag held on a card at the edge";
        QDropEvent drop(QPointF(10, 15), Qt::MoveAction, &lane.data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(taker, &drop);
        EXPECT_EQ(taker->dropped, 1);
        EXPECT_FALSE(lane.scroll->isScrolling());
    }
    // Around: the view lets the drag go on to the column that takes drops on its free space.
    {
        Taker column;
        column.setAcceptDrops(true);
        column.resize(200, 300);
        auto* layout = new QVBoxLayout(&column);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* area = new QScrollArea(&column);
        area->setFrameShape(QFrame::NoFrame);
        layout->addWidget(area);
        auto* content = new QWidget;
        content->setFixedHeight(1200);
        area->setWidget(content);
        area->setWidgetResizable(true);
        DragAutoScroll* scroll = DragAutoScroll::attach(area);
        column.show();
        QMimeData data;
        data.setText(QStringLiteral("task"));
        QDragEnterEvent enter(QPoint(10, area->viewport()->height() - 2), Qt::MoveAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(area->viewport(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        EXPECT_EQ(column.entered, 1) << "the view kept the column's drag";
        EXPECT_TRUE(scroll->isScrolling());
        QDropEvent drop(QPointF(10, area->viewport()->height() - 2), Qt::MoveAction, &data, Qt::LeftButton,
                        Qt::NoModifier);
        QCoreApplication::sendEvent(area->viewport(), &drop);
        EXPECT_EQ(column.dropped, 1);
    }
    // Nested: a lane at the foot of a page that scrolls too; the lane goes first, the page once
    // the lane is at its end.
    {
        QWidget window;
        window.resize(200, 300);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* page = new QScrollArea(&window);
        page->setFrameShape(QFrame::NoFrame);
        layout->addWidget(page);
        auto* pageContent = new QWidget;
        pageContent->setFixedHeight(900);
        auto* inner = new QScrollArea(pageContent);
        inner->setFrameShape(QFrame::NoFrame);
        inner->setGeometry(0, 0, 200, 300);
        auto* innerContent = new QWidget;
        innerContent->setFixedHeight(600);
        inner->setWidget(innerContent);
        inner->setWidgetResizable(true);
        page->setWidget(pageContent);
        page->setWidgetResizable(true);
        DragAutoScroll* outer = DragAutoScroll::attach(page);
        DragAutoScroll* lane = DragAutoScroll::attach(inner);
        window.show();
        QMimeData data;
        data.setText(QStringLiteral("task"));
        const auto hold = [&] {
            const int y = inner->viewport()->height() - 1;
            QDragEnterEvent enter(QPoint(10, y), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(inner->viewport(), &enter);
            QDragMoveEvent move(QPoint(10, y), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(inner->viewport(), &move);
        };
        hold();
        EXPECT_TRUE(lane->isScrolling());
        EXPECT_FALSE(outer->isScrolling());
        inner->verticalScrollBar()->setValue(inner->verticalScrollBar()->maximum());
        hold();
        EXPECT_FALSE(lane->isScrolling());
        EXPECT_TRUE(outer->isScrolling());
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(inner->viewport(), &leave);
    }
}
