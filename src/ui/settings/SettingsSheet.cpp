/*
 * Frames the settings view and shows it in a dialog while the route is presented. Closing runs
 * through the route: the cross or Escape emits closeRequested, which sets the route down, and
 * presentedChanged then has the presenter hide and drop the dialog. A close by the window manager
 * joins the same path through QDialog::finished.
 */
#include "ui/settings/SettingsSheet.h"

#include "ui/controls/PressableButton.h"
#include "ui/design/DotMatrixText.h"
#include "ui/design/OV.h"
#include "ui/design/StyleEnvironment.h"
#include "ui/design/Surface.h"
#include "ui/kit/ViewEnvironment.h"
#include "ui/settings/SettingsRoute.h"
#include "ui/settings/SettingsView.h"

#include <QDialog>
#include <cmath>
#include <QPainter>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace corvantis {

namespace {

const DotScale kCrossScale{2.2, 1.3, 3.2};

// The close cross: a dot-matrix "×" padded 8 points, the whole square its hit area.
class CloseCross : public PressableButton {
public:
    explicit CloseCross(QWidget* parent) : PressableButton(parent)
    {
        setAccessibleName(QStringLiteral("Close settings"));
        setCursor(Qt::PointingHandCursor);
        const QSizeF glyph = DotMatrix::size(QStringLiteral("\u00D7"), kCrossScale);
        // The glyph size rounded up plus 8 on each side, to match the (8, 8) origin in paintFace:
        // a glyph 10.4 wide gives 11 + 16 = 27.
        setFixedSize(int(std::ceil(glyph.width())) + 16, int(std::ceil(glyph.height())) + 16);
    }

protected:
    void paintFace(QPainter& p, bool dark) override
    {
        DotMatrix::paint(p, QPointF(8, 8), QStringLiteral("\u00D7"), kCrossScale, DotInk::solid(OV::smoke()),
                         std::nullopt, false, dark, 1);
    }
};

} // namespace

SettingsSheet::SettingsSheet(SettingsRoute& route, SettingsServices services, QWidget* parent)
    : SettingsSheet(route, new SettingsView(route, std::move(services)), parent)
{
}

SettingsSheet::SettingsSheet(SettingsRoute& route, QWidget* content, QWidget* parent)
    : QWidget(parent), m_content(content)
{
    setMaximumSize(width, height);
    resize(width, height);
    applySheetPaper(this);
    Surface::apply(this, SurfaceRole::page);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_content->setParent(this);
    column->addWidget(m_content);
    m_close = new CloseCross(this);
    // The cross is outside the layout, so it has to be raised over the content here and placed by
    // resizeEvent.
    m_close->raise();
    connect(m_close, &QAbstractButton::clicked, this, &SettingsSheet::closeRequested);
    connect(this, &SettingsSheet::closeRequested, &route, [&route] { route.setPresented(false); });
    // Nothing focuses the search field by itself: the sheet holds the focus until the person
    // clicks somewhere.
    setFocusPolicy(Qt::StrongFocus);
    setFocus();
}

SettingsView* SettingsSheet::view() const
{
    // Null when the sheet was built around content that is not a SettingsView.
    return qobject_cast<SettingsView*>(m_content);
}

void SettingsSheet::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // QWidget::width() is spelled out because the class constant width (940) hides it, and a sheet
    // squeezed below 940 needs its real width.
    m_close->move(QWidget::width() - m_close->width() - 8, 8);
}

void SettingsSheet::keyPressEvent(QKeyEvent* event)
{
    // Escape closes the sheet as the close cross does, from wherever the focus is inside it.
    if (event->matches(QKeySequence::Cancel)) {
        emit closeRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

SettingsPresenter::SettingsPresenter(SettingsRoute& route, SettingsServices services, QWidget* window)
    : QObject(window), m_route(route), m_services(std::move(services)), m_window(window)
{
    connect(&m_route, &SettingsRoute::presentedChanged, this, &SettingsPresenter::present);
    // A route that starts presented emits no presentedChanged. The call is queued until the event
    // loop runs and reads the route again then, in case it went down meanwhile.
    if (m_route.isPresented())
        QMetaObject::invokeMethod(this, [this] { present(m_route.isPresented()); }, Qt::QueuedConnection);
}

SettingsPresenter::~SettingsPresenter()
{
    // The dialog is a child of the window, which may have deleted it already; the QPointer is null
    // then.
    if (m_dialog)
        delete m_dialog;
}

void SettingsPresenter::present(bool up)
{
    if (!up) {
        if (m_dialog) {
            QDialog* dialog = m_dialog;
            // The pointers are cleared first, so sheet() and dialog() stop handing out a dialog
            // that is going away. Deletion is deferred because this can run inside a signal of the
            // dialog itself or of the cross in it.
            m_dialog = nullptr;
            m_sheet = nullptr;
            dialog->hide();
            dialog->deleteLater();
        }
        return;
    }
    if (m_dialog)
        return;
    auto* dialog = new QDialog(m_window);
    dialog->setWindowTitle(QStringLiteral("Settings"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setFixedSize(SettingsSheet::width, SettingsSheet::height);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    // The services are copied, not moved, since the next presentation builds another sheet from
    // them.
    m_sheet = new SettingsSheet(m_route, m_services, dialog);
    layout->addWidget(m_sheet);
    // However the dialog goes (the window manager's close included), the route follows.
    connect(dialog, &QDialog::finished, this, [this] { m_route.setPresented(false); });
    m_dialog = dialog;
    dialog->show();
}

} // namespace corvantis
