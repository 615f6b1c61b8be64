/*
 * Lays a child widget over a whole window and centres a sheet inside it. present() builds the
 * host, and the constructor makes the sheet its child and starts watching the window, so that a
 * resize of the window runs place() again. A sheet reaches its host through of(), which walks up
 * the parents, and may then resize or dismiss it.
 */
#include "ui/task/SheetHost.h"

#include "ui/kit/ViewEnvironment.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>

namespace corvantis {

namespace {
constexpr int kSheetMargin = 24;
const char* const kHostProperty = "corvantis.sheetHost";
} // namespace

SheetHost* SheetHost::present(QWidget* anchor, QWidget* sheet, QSize size)
{
    // Without an anchor the sheet is not reparented, so it stays with the caller.
    QWidget* window = anchor ? anchor->window() : nullptr;
    if (!window)
        return nullptr;
    auto* host = new SheetHost(window, sheet, size);
    host->show();
    host->raise();
    sheet->setFocus(Qt::OtherFocusReason);
    // The sheet already holds the focus as a fallback, because the next widget in the chain may
    // lie outside it.
    if (QWidget* first = sheet->nextInFocusChain(); first && sheet->isAncestorOf(first))
        first->setFocus(Qt::TabFocusReason);
    return host;
}

SheetHost* SheetHost::of(const QWidget* sheet)
{
    for (const QWidget* w = sheet; w; w = w->parentWidget()) {
        if (auto* host = qobject_cast<SheetHost*>(const_cast<QWidget*>(w)))
            return host;
    }
    return nullptr;
}

SheetHost::SheetHost(QWidget* window, QWidget* sheet, QSize size) : QWidget(window), m_sheet(sheet), m_size(size)
{
    setObjectName(QStringLiteral("sheetHost"));
    // setParent() hides the sheet, hence the show() at the end.
    sheet->setParent(this);
    sheet->setProperty(kHostProperty, true);
    window->installEventFilter(this);
    place();
    sheet->show();
}

void SheetHost::resizeSheet(QSize size)
{
    if (size == m_size)
        return;
    m_size = size;
    place();
}

void SheetHost::place()
{
    QWidget* window = parentWidget();
    setGeometry(window->rect());
    // A sheet 600 wide stays 600 in a window of 1000, shrinks to 500 - 48 = 452 in one of 500, and
    // never goes below 200.
    const QSize shown(std::min(m_size.width(), std::max(200, width() - 2 * kSheetMargin)),
                      std::min(m_size.height(), std::max(200, height() - 2 * kSheetMargin)));
    if (m_sheet)
        m_sheet->setGeometry(QRect(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown));
}

void SheetHost::dismiss()
{
    if (m_dismissed)
        return;
    // Set before the signal, so a slot that calls dismiss() again returns at once. The deferred
    // deletion lets a widget inside the sheet call this from its own handler.
    m_dismissed = true;
    hide();
    emit dismissed();
    deleteLater();
}

bool SheetHost::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

bool SheetHost::focusNextPrevChild(bool next)
{
    // The keyboard focus goes round the sheet; the window behind it waits.
    QList<QWidget*> chain;
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            chain << w;
    }
    if (chain.isEmpty())
        return false;
    const qsizetype at = chain.indexOf(focusWidget());
    qsizetype to = next ? at + 1 : at - 1;
    // Without this case, going back from -1 would give -2, which in a chain of three wraps to the
    // middle widget.
    if (at < 0)
        to = next ? 0 : chain.size() - 1;
    // Adding the size keeps the remainder from being negative: back from 0 among three gives (-1 +
    // 3) % 3 = 2.
    to = (to + chain.size()) % chain.size();
    chain[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void SheetHost::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, ViewEnvironment::isDarkFor(this) ? 110 : 60));
}

void SheetHost::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

} // namespace corvantis
