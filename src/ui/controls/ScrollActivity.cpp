#include "ui/controls/ScrollActivity.h"

#include <QCoreApplication>
#include <QEvent>

namespace corvantis {

ScrollActivity& ScrollActivity::shared()
{
    static ScrollActivity* instance = new ScrollActivity();
    return *instance;
}

ScrollActivity::ScrollActivity()
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(150);
    m_settle.setTimerType(Qt::PreciseTimer);
    connect(&m_settle, &QTimer::timeout, this, [this] {
        if (m_scrolling) {
            m_scrolling = false;
            emit scrollingChanged(false);
        }
    });
    if (auto* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

bool ScrollActivity::eventFilter(QObject*, QEvent* event)
{
    // One wheel event reaches the filter once per receiver it is offered to; each touch only
    // pushes the end of the scroll out, so repeats are harmless. The event goes on unchanged.
    if (event->type() == QEvent::Wheel)
        touch();
    return false;
}

void ScrollActivity::touch()
{
    if (!m_scrolling) {
        m_scrolling = true;
        emit scrollingChanged(true);
    }
    m_settle.start(); // restarting cancels the pending clear
}

} // namespace corvantis
