/*
 * Wraps the desktop's tray icon and works out where a panel opened from it belongs. A left click
 * emits the icon's rectangle, which serves as the anchor for panelHeight() and panelPosition().
 * Both decide the tray's side by the same test, so the height is measured on the side where the
 * panel is placed.
 */
#include "platform/shell/TrayIcon.h"

#include <QCursor>
#include <QMenu>

#include <algorithm>

namespace corvantis::platform {

TrayIcon::TrayIcon(QObject* parent) : QObject(parent)
{
    connect(&m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason != QSystemTrayIcon::Trigger)
            return;
        QRect anchor = m_icon.geometry();
        if (!anchor.isValid() || anchor.isEmpty())
            anchor = QRect(QCursor::pos(), QSize(1, 1));
        emit activated(anchor);
    });
}

TrayIcon::~TrayIcon() = default;

bool TrayIcon::available()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::setPicture(const QIcon& icon)
{
    m_icon.setIcon(icon);
}

void TrayIcon::setToolTip(const QString& text)
{
    m_icon.setToolTip(text);
}

void TrayIcon::setMenu(QMenu* menu)
{
    m_icon.setContextMenu(menu);
}

void TrayIcon::show()
{
    m_icon.show();
}

bool TrayIcon::isShown() const
{
    return m_icon.isVisible();
}

namespace {
// Between the anchor and the panel.
constexpr int kGap = 6;
} // namespace

QPoint panelPosition(const QRect& anchor, const QSize& panel, const QRect& screen)
{
    // On a 1920x1080 screen, a 24x24 icon at (1800, 0) puts a 400x600 panel at y = 23 + 1 + 6 =
    // 30, and x = 1611 is pulled back to 1520. The inner max keeps the clamp's bounds in order
    // when the panel is larger than the screen.
    const int gap = kGap;
    const bool trayAtTop = anchor.center().y() < screen.center().y();
    int y = trayAtTop ? anchor.bottom() + 1 + gap : anchor.top() - gap - panel.height();
    int x = anchor.center().x() - panel.width() / 2;
    x = std::clamp(x, screen.left(), std::max(screen.left(), screen.right() + 1 - panel.width()));
    y = std::clamp(y, screen.top(), std::max(screen.top(), screen.bottom() + 1 - panel.height()));
    return {x, y};
}

int panelHeight(const QRect& anchor, int wanted, const QRect& screen)
{
    const bool trayAtTop = anchor.center().y() < screen.center().y();
    const int room = trayAtTop ? screen.bottom() - anchor.bottom() - kGap : anchor.top() - kGap - screen.top();
    const int most = std::clamp(room, 0, screen.height());
    // The least height wins over the room.
    return std::max(std::min(wanted, most), std::min(panelLeast, screen.height()));
}

} // namespace corvantis::platform
