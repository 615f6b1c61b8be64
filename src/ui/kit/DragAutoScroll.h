#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>

class QAbstractScrollArea;

namespace corvantis {

// A drag held near the top or bottom edge of a scrolling area's view scrolls the area toward that
// edge, faster the nearer the pointer, so a place scrolled out of sight can still take the drop.
// It follows the drag whichever widget inside or around the area has taken it, and stops when the
// drag leaves, drops, moves off the edge or the area can go no further.
class DragAutoScroll : public QObject {
    Q_OBJECT
public:
    // How deep the edge band is, at most (a short view gets a quarter of its height each end),
    // and the most one step moves.
    static constexpr int band = 40;
    static constexpr int fastest = 18;
    static constexpr int stepMs = 16;

    // Gives `area` edge scrolling once; later calls return the same one.
    static DragAutoScroll* attach(QAbstractScrollArea* area);
    // The area's edge scrolling, or nullptr when none was attached.
    static DragAutoScroll* of(const QAbstractScrollArea* area);

    // Points one step moves a view `height` tall for a pointer at `y` in it: negative toward the
    // top, positive toward the bottom, 0 away from the edges or outside the view.
    static int stepAt(int y, int height);

    // The points each step moves now; 0 while standing still.
    int speed() const { return m_speed; }
    bool isScrolling() const { return m_timer.isActive(); }
    // One step of the timer's: scrolls by speed(), and stops at the area's end.
    void step();

private:
    explicit DragAutoScroll(QAbstractScrollArea* area);
    friend class DragWatcher;
    // The drag's pointer, on the screen, now; stops when it is off the edges or the view.
    void follow(const QPoint& global);
    void stop();
    // Whether the view itself should take a drag entering it, so the moves over parts that take
    // no drops still reach the watcher: only where nothing around the area takes drops, which
    // would otherwise lose its own drag to the view.
    bool takesEnter() const;

    QPointer<QAbstractScrollArea> m_area;
    QTimer m_timer;
    int m_speed = 0;
};

} // namespace corvantis
