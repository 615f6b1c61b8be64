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
    column->setSizeConstraint(QLayout::SetFixedSize);
}

void PanelWindow::toggleAt(const QRect& anchor)
{
    if (isVisible()) {
        hide();
        return;
    }
    adjustSize();
    QScreen* screen = QGuiApplication::screenAt(anchor.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), size());
    move(platform::panelPosition(anchor, size(), area));
    show();
    raise();
    activateWindow();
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
    return QWidget::event(event);
}

PreviewWindow::PreviewWindow(const ShellContext& context, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("popover-preview"));
    setWindowTitle(QStringLiteral("Popover Preview"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSizeConstraint(QLayout::SetFixedSize);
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

void PreviewWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_content)
        QTimer::singleShot(0, this, &QWidget::close);
}

} // namespace corvantis
