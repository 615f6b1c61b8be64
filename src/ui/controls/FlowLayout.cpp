/*
 * Arranges layout items in wrapping rows. sizes() reads the items' hints, and two static functions
 * walk that list under the same wrapping idea: measure() yields the room needed, place() the
 * corners. The size queries end in measure(), while setGeometry() goes through place() and hands
 * the rectangles back to the items by index.
 */
#include "ui/controls/FlowLayout.h"

#include <QWidget>
#include <algorithm>
#include <cmath>

namespace corvantis {

FlowLayout::FlowLayout(double spacing, std::optional<double> lineSpacing, QWidget* parent)
    : QLayout(parent), m_spacing(spacing), m_lineSpacing(lineSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // The layout owns its items. takeAt(0) returns null once the list is empty, which ends the
    // loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

QSizeF FlowLayout::measure(const std::vector<QSizeF>& sizes, double spacing, double rowGap,
                           std::optional<double> limit)
{
    const bool bounded = limit && std::isfinite(*limit);
    const double l = bounded ? *limit : 0;
    double x = 0;
    double height = 0;
    double rowHeight = 0;
    int rows = sizes.empty() ? 0 : 1;
    bool rowHasChild = false;
    double widest = 0;
    for (const QSizeF& s : sizes) {
        // rowHasChild keeps an overwide first item from leaving an empty row above itself. With
        // widths 40, 40, 40, spacing 10 and limit 100, the third would end at 140, so it wraps.
        if (bounded && x + s.width() > l && rowHasChild) {
            height += rowHeight;
            ++rows;
            rowHeight = 0;
            x = 0;
        }
        rowHasChild = true;
        rowHeight = std::max(rowHeight, s.height());
        widest = std::max(widest, x + s.width());
        x += s.width() + spacing;
    }
    height += rowHeight;
    if (rows > 1)
        height += rowGap * (rows - 1);
    // A bounded flow reports the limit itself as its width, even when its rows are narrower.
    return {bounded ? l : widest, std::max(0.0, height)};
}

std::vector<QPointF> FlowLayout::place(const std::vector<QSizeF>& sizes, double spacing,
                                       double rowGap, const QRectF& bounds)
{
    std::vector<QPointF> out;
    double x = bounds.left();
    double y = bounds.top();
    double r = 0;
    for (const QSizeF& s : sizes) {
        // x past the left edge stands for a row already begun, so an overwide item at the edge
        // stays put.
        if (x + s.width() > bounds.right() && x > bounds.left()) {
            x = bounds.left();
            y += r + rowGap;
            r = 0;
        }
        out.emplace_back(x, y);
        x += s.width() + spacing;
        r = std::max(r, s.height());
    }
    return out;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

std::vector<QSizeF> FlowLayout::sizes() const
{
    std::vector<QSizeF> out;
    for (QLayoutItem* item : m_items) {
        // A hidden widget keeps an entry of zero size, so indices here still match m_items, as
        // setGeometry() needs.
        if (item->widget() && item->widget()->isHidden())
            out.emplace_back(0, 0);
        else
            out.emplace_back(item->sizeHint());
    }
    return out;
}

QSize FlowLayout::sizeHint() const
{
    return measure(sizes(), m_spacing, rowGap(), std::nullopt).toSize();
}

QSize FlowLayout::minimumSize() const
{
    // Wraps down to one item per row: as narrow as the widest item.
    double w = 0;
    for (const QSizeF& s : sizes())
        w = std::max(w, s.width());
    // Rounding up keeps a fractional widest width from being cut short.
    return QSize(int(std::ceil(w)), heightForWidth(int(std::ceil(w))));
}

int FlowLayout::heightForWidth(int width) const
{
    return int(std::ceil(measure(sizes(), m_spacing, rowGap(), double(width)).height()));
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const auto s = sizes();
    const auto at = place(s, m_spacing, rowGap(), QRectF(rect));
    for (std::size_t i = 0; i < s.size(); ++i)
        m_items.at(qsizetype(i))->setGeometry(QRectF(at[i], s[i]).toRect());
}

} // namespace corvantis
