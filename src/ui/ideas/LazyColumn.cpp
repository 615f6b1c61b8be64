/*
 * Stacks rows vertically but creates only the widgets near the visible part of the enclosing
 * scroll area, counting an estimated height for the rest. New rows, scrolling, resizing, showing
 * and layout requests all end in fill, which builds what is missing, places the built rows and
 * reports a changed total height. A built row stays until its key leaves the list. m_keys, m_rows
 * and m_heights run in step by index, and m_filling keeps fill and build from calling each other
 * in a circle.
 */
#include "ui/ideas/LazyColumn.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScrollBar>
#include <algorithm>
#include <limits>

namespace corvantis {

LazyColumn::LazyColumn(int spacing, QWidget* parent) : QWidget(parent), m_spacing(spacing)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void LazyColumn::setRows(const QStringList& keys, Make make, Refresh refresh)
{
    QHash<QString, QWidget*> kept;
    for (int i = 0; i < int(m_rows.size()); ++i) {
        if (m_rows[std::size_t(i)])
            kept.insert(m_keys[i], m_rows[std::size_t(i)]);
    }
    m_keys = keys;
    m_make = std::move(make);
    m_rows.assign(std::size_t(keys.size()), nullptr);
    forgetHeights();
    m_indexOf.clear();
    for (int i = 0; i < int(keys.size()); ++i) {
        m_indexOf.insert(keys[i], i);
        // Taking the widget out leaves only departed rows in kept. If a key is listed twice, the
        // first place gets the widget and the second is built anew.
        if (QWidget* w = kept.take(keys[i])) {
            m_rows[std::size_t(i)] = w;
            if (refresh)
                refresh(w, i);
        }
    }
    // Rows whose key left the list go at once from view and soon from memory.
    for (QWidget* gone : std::as_const(kept)) {
        gone->hide();
        gone->deleteLater();
    }
    fill();
}

QWidget* LazyColumn::row(int index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    return m_rows[std::size_t(index)];
}

QWidget* LazyColumn::row(const QString& key) const
{
    const auto found = m_indexOf.constFind(key);
    return found == m_indexOf.constEnd() ? nullptr : row(*found);
}

QWidget* LazyColumn::build(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    QPointer<QWidget>& slot = m_rows[std::size_t(index)];
    // The slot is a QPointer, so a row destroyed elsewhere reads as null and is built again.
    if (!slot && m_make) {
        QWidget* w = m_make(index);
        w->setParent(this);
        slot = w;
        if (std::size_t(index) < m_heights.size())
            m_heights[std::size_t(index)] = -1;
        // Qt keeps a child added to a visible parent hidden until it is shown.
        if (isVisible())
            w->show();
        // A direct call may build a row out of view, which still needs placing; within fill, that
        // follows anyway.
        if (!m_filling)
            fill();
    }
    return slot;
}

int LazyColumn::builtCount() const
{
    return int(std::count_if(m_rows.begin(), m_rows.end(), [](const QPointer<QWidget>& w) { return !w.isNull(); }));
}

int LazyColumn::rowHeight(int index, int width, int guess) const
{
    const QWidget* w = m_rows[std::size_t(index)];
    if (!w)
        return guess;
    // Measured rows are remembered until a row asks for a new layout or the width changes, so
    // scrolling a long list measures nothing.
    if (width != m_measuredWidth) {
        m_heights.assign(m_rows.size(), -1);
        m_measuredWidth = width;
    }
    int& h = m_heights[std::size_t(index)];
    if (h < 0)
        h = w->hasHeightForWidth() ? w->heightForWidth(width) : w->sizeHint().height();
    return h;
}

void LazyColumn::forgetHeights()
{
    m_heights.assign(m_rows.size(), -1);
}

int LazyColumn::estimate(int width) const
{
    int shortest = std::numeric_limits<int>::max();
    for (int i = 0; i < count(); ++i) {
        if (m_rows[std::size_t(i)])
            shortest = std::min(shortest, rowHeight(i, width, 0));
    }
    // The shortest built row stands for the unbuilt ones: with rows of 40 and 120 the guess is 40.
    // Guessing low builds a few rows too many rather than leaving a gap.
    return shortest == std::numeric_limits<int>::max() ? m_estimate : shortest;
}

int LazyColumn::totalHeight(int width) const
{
    if (m_keys.isEmpty())
        return 0;
    const int guess = estimate(width);
    // Spacing goes between rows only: three rows of 90 with spacing 8 make 286.
    int total = m_spacing * (count() - 1);
    for (int i = 0; i < count(); ++i)
        total += rowHeight(i, width, guess);
    return total;
}

int LazyColumn::heightForWidth(int width) const
{
    return totalHeight(width);
}

QSize LazyColumn::sizeHint() const
{
    return {std::max(1, width()), totalHeight(std::max(1, width()))};
}

QSize LazyColumn::minimumSizeHint() const
{
    return {0, 0};
}

void LazyColumn::watchScrollArea()
{
    // Looked up at fill time, as the column may get its scroll area after construction; once
    // found, it is not connected again.
    if (m_area)
        return;
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(up)) {
            m_area = area;
            connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &LazyColumn::fill);
            area->viewport()->installEventFilter(this);
            return;
        }
    }
}

QRect LazyColumn::visibleArea() const
{
    if (!m_area)
        return rect();
    const QWidget* viewport = m_area->viewport();
    // In the column's own coordinates: scrolled down by 500 with a viewport 600 high, it spans 500
    // to 1099 if the column starts at the content's top.
    const QRect inView(mapFrom(viewport, QPoint(0, 0)), viewport->size());
    return inView;
}

void LazyColumn::place()
{
    const int w = width();
    const int guess = estimate(w);
    int y = 0;
    for (int i = 0; i < count(); ++i) {
        QWidget* row = m_rows[std::size_t(i)];
        const int h = rowHeight(i, w, guess);
        if (row && row->geometry() != QRect(0, y, w, h))
            row->setGeometry(0, y, w, h);
        y += h + m_spacing;
    }
}

void LazyColumn::fill()
{
    if (m_filling)
        return;
    watchScrollArea();
    // Until the column has a width, heights would be measured against nothing.
    if (m_area && width() <= 0)
        return;
    m_filling = true;
    // Building a row changes the heights below it; a few rounds settle what is in view.
    if (!m_area) {
        for (int i = 0; i < count(); ++i)
            build(i);
    }
    for (int round = 0; m_area && round < 8; ++round) {
        const QRect wanted = visibleArea().adjusted(0, -m_overscan, 0, m_overscan);
        const int w = std::max(1, width());
        const int guess = estimate(w);
        bool built = false;
        int y = 0;
        for (int i = 0; i < count() && y <= wanted.bottom(); ++i) {
            // With a guess of 40 and the wanted area starting at 500, a row at 480 is built and
            // one at 432 is not.
            if (!m_rows[std::size_t(i)] && y + guess >= wanted.top()) {
                build(i);
                built = true;
            }
            // A row just built counts with its measured height, so the rows after it are judged
            // from their corrected position.
            y += rowHeight(i, w, guess) + m_spacing;
        }
        if (!built)
            break;
    }
    place();
    m_filling = false;
    const int total = totalHeight(std::max(1, width()));
    // Reported only on a change, so plain scrolling doesn't set off a new layout each time.
    if (total != m_lastHeight) {
        m_lastHeight = total;
        updateGeometry();
    }
}

bool LazyColumn::event(QEvent* e)
{
    if (e->type() == QEvent::LayoutRequest) {
        // A row that wants another size, such as an expanding card, ends up here. The event
        // doesn't say which row, so all are measured again.
        forgetHeights();
        fill();
        return true;
    }
    return QWidget::event(e);
}

bool LazyColumn::eventFilter(QObject* watched, QEvent* e)
{
    // A taller viewport uncovers rows without resizing the column itself.
    if (m_area && watched == m_area->viewport() && e->type() == QEvent::Resize)
        fill();
    return QWidget::eventFilter(watched, e);
}

void LazyColumn::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    fill();
}

void LazyColumn::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    fill();
}

} // namespace corvantis
