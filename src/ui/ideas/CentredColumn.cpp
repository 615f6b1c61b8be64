/*
 * Wraps a page in a scroll area and gives the page a horizontal layout with one width-capped
 * column, then returns the scroll area and the column for the caller to fill.
 */
#include "ui/ideas/CentredColumn.h"

#include <QBoxLayout>
#include <QScrollArea>
#include <QWidget>

namespace corvantis::CentredColumn {

Parts build(int width, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* page = new QWidget(scroll);
    auto* centre = new QHBoxLayout(page);
    centre->setContentsMargins(24, 0, 24, 24);
    centre->setSpacing(0);
    auto* column = new QWidget(page);
    column->setMaximumWidth(width);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Only the column has a stretch factor, so it grows first; past its maximum the two spacers
    // share the rest. At a width of 760, a page 1000 wide has 952 inside its margins and leaves 96
    // on each side.
    centre->addStretch(0);
    centre->addWidget(column, 1);
    centre->addStretch(0);
    scroll->setWidget(page);
    // The scroll area paints its page's background; the window's page surface shows through.
    page->setAutoFillBackground(false);
    return {scroll, column};
}

} // namespace corvantis::CentredColumn
