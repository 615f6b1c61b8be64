#include "ui/shell/WindowPlace.h"

#include "ui/kit/Defaults.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace corvantis::WindowPlace {

QRect onScreen(const QRect& frame, const QList<QRect>& screens, const QSize& minimum)
{
    if (screens.isEmpty())
        return frame;
    QRect screen = screens.first();
    qint64 most = 0;
    for (const QRect& s : screens) {
        const QRect overlap = s.intersected(frame);
        const qint64 area = qint64(overlap.width()) * overlap.height();
        if (area > most) {
            most = area;
            screen = s;
        }
    }
    QRect placed(frame.topLeft(), frame.size().boundedTo(screen.size()).expandedTo(minimum));
    // The far edges first, the near ones last: a window larger than the screen keeps its title
    // bar and its rail on it.
    if (placed.right() > screen.right())
        placed.moveRight(screen.right());
    if (placed.bottom() > screen.bottom())
        placed.moveBottom(screen.bottom());
    if (placed.left() < screen.left())
        placed.moveLeft(screen.left());
    if (placed.top() < screen.top())
        placed.moveTop(screen.top());
    return placed;
}

bool restore(QWidget& window, const QString& key)
{
    const QByteArray saved = Defaults::shared().value(key).toByteArray();
    if (saved.isEmpty() || !window.restoreGeometry(saved))
        return false;
    // A screen unplugged or rearranged since would leave the window where nobody can reach it.
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.append(screen->availableGeometry());
    const QRect placed = onScreen(window.geometry(), screens, window.minimumSize());
    if (placed != window.geometry())
        window.setGeometry(placed);
    return true;
}

void save(const QWidget& window, const QString& key)
{
    Defaults::shared().setValue(key, window.saveGeometry());
}

} // namespace corvantis::WindowPlace
