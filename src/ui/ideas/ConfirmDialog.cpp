/*
 * Builds a window-modal question from a heading and two buttons and places it under the widget
 * that asked. The constructor takes the appearance and style from the anchor's window and ties the
 * buttons to accept and reject; present() then sizes, positions and opens it. The call returns at
 * once, so the answer comes through the dialog's accepted signal, which has to be connected before
 * the person can choose.
 */
#include "ui/ideas/ConfirmDialog.h"

#include "ui/controls/Buttons.h"
#include "ui/design/InkLabel.h"
#include "ui/design/OV.h"
#include "ui/design/StyleEnvironment.h"
#include "ui/design/Surface.h"
#include "ui/design/Typeface.h"
#include "ui/kit/ViewEnvironment.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QVBoxLayout>

namespace corvantis {

ConfirmDialog::ConfirmDialog(const QString& title, const QString& action, const QString& cancel, QWidget* anchor)
    : QDialog(anchor ? anchor->window() : nullptr), m_title(title), m_anchor(anchor)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(title);
    // The dialog is a window of its own: it takes the appearance of the window it belongs to.
    ViewEnvironment* env = ViewEnvironment::install(this);
    if (anchor)
        env->setDarkOverride(ViewEnvironment::isDarkFor(anchor));
    setAppStyle(this, anchor ? appStyleOf(anchor) : AppStyle::horizon);
    applySheetPaper(this);
    Surface::apply(this, SurfaceRole::page);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(16);
    auto* heading = new InkLabel(title, OV::bone(), this);
    heading->setFont(Typeface::system(14, QFont::DemiBold));
    heading->setWordWrap(true);
    column->addWidget(heading);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_cancel = new TechButton(cancel, TechButton::Tone::secondary, true, false, this);
    m_action = new TechButton(action, TechButton::Tone::primary, true, false, this);
    m_action->setAccessibleDescription(QStringLiteral("Destructive"));
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_action);
    column->addLayout(buttons);
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(m_action, &QAbstractButton::clicked, this, &QDialog::accept);
    // Return takes the way back: a destructive choice is never the default.
    m_cancel->setFocus();
    setMinimumWidth(300);
}

void ConfirmDialog::present()
{
    // The size has to be settled first, since the centring and the screen limits below are worked
    // out from width() and height().
    adjustSize();
    if (m_anchor) {
        const QPoint below = m_anchor->mapToGlobal(QPoint(m_anchor->width() / 2, m_anchor->height() + 6));
        QPoint at(below.x() - width() / 2, below.y());
        if (const QScreen* screen = m_anchor->screen()) {
            const QRect room = screen->availableGeometry();
            // The inner max keeps the upper limit from falling below the lower one, which
            // std::clamp does not allow; a dialog wider than the screen then starts at the left
            // edge. On a screen from 0 to 1919, a dialog 300 wide stops at 1619.
            at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - width())));
            at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() - height())));
        }
        move(at);
    }
    open();
}

} // namespace corvantis
