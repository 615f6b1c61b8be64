/*
 * Puts the panel content built by ShellScreens::makePanel into two widgets, one hung at the tray
 * and one ordinary preview. The tray side stores an anchor and an area, and fit() turns them and
 * the layout's wish into a geometry; later layout requests come through event() and run fit()
 * again, so the frame follows the content. The preview clamps its height to its own screen in a
 * similar way, or closes itself when it was built without content.
 */
#include "ui/shell/PanelWindow.h"

#include "platform/shell/TrayIcon.h"
#include "ui/design/StyleEnvironment.h"
#include "ui/design/Surface.h"
#include "ui/kit/DebugLaunch.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace corvantis {

PanelWindow::PanelWindow(const ShellContext& context, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("panel"));
    setWindowTitle(QStringLiteral("Corvantis"));
    AppStyleReader::apply(this);
    Surface::apply(this, SurfaceRole::panel);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_content = ShellScreens::makePanel(context, this);
    column->addWidget(m_content);
}

void PanelWindow::toggleAt(const QRect& anchor)
{
    if (isVisible()) {
        hide();
        return;
    }
    // A centre that lies on no screen gives null here, so the primary screen stands in; with no
    // screen at all the area becomes the size hint's rectangle at the origin.
    QScreen* screen = QGuiApplication::screenAt(anchor.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    showAt(anchor, screen ? screen->availableGeometry() : QRect(QPoint(0, 0), sizeHint()));
}

void PanelWindow::showAt(const QRect& anchor, const QRect& area)
{
    // fit() reads both values, so they are stored first, and it runs before show() so that the
    // panel appears at its final place.
    m_anchor = anchor;
    m_area = area;
    fit();
    show();
    raise();
    activateWindow();
}

QSize PanelWindow::sizeHint() const
{
    const QSize wanted = layout()->totalSizeHint();
    const QScreen* shown = screen();
    if (!shown)
        return wanted;
    const int room = shown->availableGeometry().height();
    // The wish is capped by the room, then raised to panelLeast unless the room is smaller still:
    // with a room of 900, a wish of 1200 gives 900.
    return {wanted.width(), std::max(std::min(wanted.height(), room), std::min(platform::panelLeast, room))};
}

void PanelWindow::fit()
{
    // Layout requests can arrive before the first showAt(), when there is no anchor to place
    // against.
    if (!m_anchor)
        return;
    const QSize wanted = layout()->totalSizeHint();
    const QSize size(wanted.width(), platform::panelHeight(*m_anchor, wanted.height(), m_area));
    const QRect frame(platform::panelPosition(*m_anchor, size, m_area), size);
    if (frame != geometry())
        setGeometry(frame);
}

void PanelWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    emit appeared();
}

bool PanelWindow::event(QEvent* event)
{
    // A click elsewhere takes the focus away; the panel goes as a menu would.
    if (event->type() == QEvent::WindowDeactivate && isVisible())
        QTimer::singleShot(0, this, &QWidget::hide);
    // The content asks for another height: a card came or went, the plan grew or shrank.
    if (event->type() == QEvent::LayoutRequest) {
        const bool handled = QWidget::event(event);
        fit();
        return handled;
    }
    return QWidget::event(event);
}

PreviewWindow::PreviewWindow(const ShellContext& context, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("popover-preview"));
    setWindowTitle(QStringLiteral("Popover Preview"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    if (DebugLaunch::isPresent(QStringLiteral("-cv-popover"))) {
        AppStyleReader::apply(this);
        Surface::apply(this, SurfaceRole::panel);
        m_content = ShellScreens::makePanel(context, this);
        column->addWidget(m_content);
    } else {
        // A clear placeholder of one point.
        setFixedSize(1, 1);
    }
}

bool PreviewWindow::event(QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest && m_content) {
        const bool handled = QWidget::event(event);
        fit();
        return handled;
    }
    return QWidget::event(event);
}

void PreviewWindow::fit()
{
    const QSize wanted = layout()->totalSizeHint();
    const QScreen* shown = screen();
    int height = wanted.height();
    // A window 628 high outside and 600 inside has 28 of frame, so 800 of available height leave
    // 772 for the content.
    if (shown) {
        // An ordinary window: its frame's own height comes off the room the screen has.
        const int frame = std::max(0, frameGeometry().height() - geometry().height());
        const int room = shown->availableGeometry().height() - frame;
        height = std::max(std::min(height, room), std::min(platform::panelLeast, room));
    }
    resize(wanted.width(), height);
}

void PreviewWindow::showEvent(QShowEvent* event)
{
    if (m_content)
        fit();
    QWidget::showEvent(event);
    // Closing is queued so that the show event finishes first; WA_DeleteOnClose then deletes the
    // window.
    if (!m_content)
        QTimer::singleShot(0, this, &QWidget::close);
}

} // namespace corvantis
