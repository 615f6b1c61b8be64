#include "app/WindowOpener.h"

#include "ui/shell/MainWindow.h"

#include <QApplication>
#include <algorithm>

namespace corvantis {

namespace {

// "main-window-12" → 12; windows without a number sort after the numbered ones.
qint64 creationOrder(const QWidget* w)
{
    bool ok = false;
    const qint64 n = w->objectName().section(u'-', -1).toLongLong(&ok);
    return ok ? n : std::numeric_limits<qint64>::max();
}

} // namespace

WindowOpener& WindowOpener::shared()
{
    static WindowOpener opener;
    return opener;
}

void WindowOpener::install(std::function<void()> open)
{
    m_open = std::move(open);
}

bool WindowOpener::open()
{
    if (!m_open)
        return false;
    m_open();
    return true;
}

QWidget* WindowOpener::existingMainWindow()
{
    QList<QWidget*> windows;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Only the beginning of the identifier counts. A closed window lingers hidden until it
        // is deleted; it is no longer the main window.
        if (w->objectName().startsWith(QLatin1String(MainWindow::idPrefix)) && !w->isHidden())
            windows << w;
    }
    if (windows.isEmpty())
        return nullptr;
    return *std::min_element(windows.cbegin(), windows.cend(), [](const QWidget* a, const QWidget* b) {
        return creationOrder(a) < creationOrder(b);
    });
}

std::function<void()> WindowOpener::action(std::function<QWidget*()> create)
{
    return [create = std::move(create)] {
        if (QWidget* existing = existingMainWindow()) {
            if (existing->isMinimized())
                existing->showNormal();
            existing->raise();
            existing->activateWindow();
            return;
        }
        if (create)
            create();
    };
}

} // namespace corvantis
