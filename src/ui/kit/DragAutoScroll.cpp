#include "ui/kit/DragAutoScroll.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDropEvent>
#include <QList>
#include <QScrollBar>

#include <algorithm>

namespace corvantis {

// Qt hands a drag's moves only to the widget that took it: a card inside the area, a column
// around it, or the area's view. One watcher on the application sees them all, whichever took
// the drag, and tells every attached area where the pointer is.
class DragWatcher : public QObject {
public:
    static DragWatcher& shared()
    {
        static DragWatcher* watcher = [] {
            auto* w = new DragWatcher(qApp);
            qApp->installEventFilter(w);
            return w;
        }();
        return *watcher;
    }

    void add(DragAutoScroll* scroll) { m_scrolls.append(scroll); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::DragLeave
            && type != QEvent::Drop)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            return false;
        m_scrolls.removeAll(nullptr);
        if (type == QEvent::DragLeave || type == QEvent::Drop) {
            for (DragAutoScroll* s : std::as_const(m_scrolls))
                s->stop();
        } else {
            follow(widget, widget->mapToGlobal(static_cast<QDropEvent*>(event)->position().toPoint()));
        }
        // A view taking a drag only so its moves keep coming is no place to drop.
        DragAutoScroll* own = nullptr;
        for (DragAutoScroll* s : std::as_const(m_scrolls)) {
            if (s->m_area && s->m_area->viewport() == widget)
                own = s;
        }
        if (!own || !own->takesEnter())
            return false;
        auto* drag = static_cast<QDropEvent*>(event);
        if (type == QEvent::DragEnter) {
            drag->acceptProposedAction();
            return true;
        }
        if (type == QEvent::DragMove || type == QEvent::Drop) {
            drag->ignore();
            return true;
        }
        return false;
    }

private:
    using QObject::QObject;

    // The innermost area under the pointer that can move toward the edge it is held at scrolls;
    // the ones around it stand still, so a column's lane goes before the page it stands on.
    void follow(QWidget* receiver, const QPoint& global)
    {
        QList<DragAutoScroll*> under;
        for (DragAutoScroll* s : std::as_const(m_scrolls)) {
            QAbstractScrollArea* area = s->m_area;
            QWidget* view = area ? area->viewport() : nullptr;
            if (view && view->isVisible() && view->window() == receiver->window()
                && QRect(view->mapToGlobal(QPoint(0, 0)), view->size()).contains(global))
                under.append(s);
            else
                s->stop();
        }
        const auto depth = [](const QWidget* w) {
            int n = 0;
            for (; w; w = w->parentWidget())
                ++n;
            return n;
        };
        std::stable_sort(under.begin(), under.end(), [&](const DragAutoScroll* a, const DragAutoScroll* b) {
            return depth(a->m_area) > depth(b->m_area);
        });
        bool taken = false;
        for (DragAutoScroll* s : std::as_const(under)) {
            if (taken) {
                s->stop();
                continue;
            }
            s->follow(global);
            taken = s->isScrolling();
        }
    }

    QList<QPointer<DragAutoScroll>> m_scrolls;
};

DragAutoScroll::DragAutoScroll(QAbstractScrollArea* area) : QObject(area), m_area(area)
{
    setObjectName(QStringLiteral("dragAutoScroll"));
    m_timer.setInterval(stepMs);
    connect(&m_timer, &QTimer::timeout, this, &DragAutoScroll::step);
    // Parts of the view that take no drops (a card's header, the gaps between cards) must still
    // pass the drag's moves on while it is held there.
    area->viewport()->setAcceptDrops(true);
}

DragAutoScroll* DragAutoScroll::attach(QAbstractScrollArea* area)
{
    if (DragAutoScroll* existing = of(area))
        return existing;
    auto* scroll = new DragAutoScroll(area);
    DragWatcher::shared().add(scroll);
    return scroll;
}

DragAutoScroll* DragAutoScroll::of(const QAbstractScrollArea* area)
{
    return area ? area->findChild<DragAutoScroll*>(QStringLiteral("dragAutoScroll"), Qt::FindDirectChildrenOnly)
                : nullptr;
}

int DragAutoScroll::stepAt(int y, int height)
{
    if (height <= 0 || y < 0 || y >= height)
        return 0;
    const int depth = std::max(1, std::min(band, height / 4));
    // How far into the band the pointer is, 1 at its inner edge up to `depth` at the view's edge.
    const int into = y < depth ? depth - y : y >= height - depth ? y - (height - depth) + 1 : 0;
    if (into == 0)
        return 0;
    const int points = std::max(1, (fastest * into + depth - 1) / depth);
    return y < depth ? -points : points;
}

void DragAutoScroll::follow(const QPoint& global)
{
    QWidget* view = m_area ? m_area->viewport() : nullptr;
    if (!view) {
        stop();
        return;
    }
    const QPoint at = view->mapFromGlobal(global);
    const int speed = stepAt(at.y(), view->height());
    const QScrollBar* bar = m_area->verticalScrollBar();
    if (speed == 0 || (speed < 0 && bar->value() <= bar->minimum()) || (speed > 0 && bar->value() >= bar->maximum())) {
        stop();
        return;
    }
    m_speed = speed;
    if (!m_timer.isActive())
        m_timer.start();
}

void DragAutoScroll::step()
{
    if (!m_area || !m_area->isVisible() || m_speed == 0) {
        stop();
        return;
    }
    QScrollBar* bar = m_area->verticalScrollBar();
    const int before = bar->value();
    bar->setValue(before + m_speed);
    if (bar->value() == before)
        stop();
}

void DragAutoScroll::stop()
{
    m_timer.stop();
    m_speed = 0;
}

bool DragAutoScroll::takesEnter() const
{
    if (!m_area)
        return false;
    for (const QWidget* w = m_area; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (w->acceptDrops())
            return false;
    }
    return true;
}

} // namespace corvantis
