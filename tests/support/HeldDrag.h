#pragma once

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QMimeData>
#include <QWidget>

namespace corvantis::test {

// A drag held at `at` in `view` as the desktop hands it over: to the innermost widget there
// that takes drops, entering and then moving.
inline void holdDrag(QWidget* view, QPoint at, QMimeData* data)
{
    QWidget* target = view->childAt(at);
    while (target && target != view && !target->acceptDrops())
        target = target->parentWidget();
    if (!target)
        target = view;
    const QPoint local = target->mapFrom(view, at);
    QDragEnterEvent enter(local, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDragMoveEvent move(local, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
}

} // namespace corvantis::test
