/*
 * Draws a week's planned load as a bottom-aligned row of small columns, each a load bar over a day
 * name. The constructor and setWeek both store the week and leave the widgets to rebuild, which
 * discards the old cells and makes new ones from the stored copy. Cells aren't kept in a list:
 * they are found again by their object name, which ties rebuild and cells together.
 */
#include "ui/today/WeekRow.h"

#include "ui/controls/MetaTags.h"
#include "ui/design/Casing.h"
#include "ui/design/InkLabel.h"
#include "ui/design/OV.h"
#include "ui/design/Typeface.h"
#include "ui/kit/PlainText.h"

#include <QBoxLayout>

namespace corvantis {

const Color& WeekRow::warm()
{
    static const Color c = Color::rail(Rail{0xF5813F, 0xC8571C});
    return c;
}

const Color& WeekRow::loadColor(qint64 percent)
{
    // Both limits are inclusive: 80 is still bone, 81 and 100 are warm, 101 is ignition.
    if (percent <= 80)
        return OV::bone();
    if (percent <= 100)
        return warm();
    return OV::ignition();
}

WeekRow::WeekRow(const WeekLoad& week, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->setAlignment(Qt::AlignBottom | Qt::AlignLeft);
    setAccessibleName(QStringLiteral("The week"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_week = week;
    rebuild();
}

void WeekRow::setWeek(const WeekLoad& week)
{
    if (week == m_week)
        return;
    m_week = week;
    rebuild();
}

QList<QWidget*> WeekRow::cells() const
{
    return findChildren<QWidget*>(QStringLiteral("weekDay"), Qt::FindDirectChildrenOnly);
}

void WeekRow::rebuild()
{
    // Deletion waits for the event loop, so until control returns there cells() still finds the
    // old cells beside the new ones.
    for (QWidget* cell : cells())
        cell->deleteLater();
    auto* row = static_cast<QHBoxLayout*>(layout());
    // takeAt hands over the layout item, which must be freed here; that leaves the widget it held
    // alone.
    while (QLayoutItem* item = row->takeAt(0))
        delete item;
    for (const WeekLoad::Day& day : m_week.days) {
        auto* cell = new QWidget(this);
        cell->setObjectName(QStringLiteral("weekDay"));
        auto* column = new QVBoxLayout(cell);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        column->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        const qint64 percent = WeekLoad::percent(day.plannedMinutes, day.capacityMinutes);
        auto* bar = new LoadBar(int(percent), loadColor(percent), cell);
        // Lets the hover through to the cell, which carries the tooltip.
        bar->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(bar, 0, Qt::AlignHCenter);
        auto* name = new InkLabel(Casing::sentence(day.name), day.isToday ? OV::bone() : OV::chalk(), cell);
        name->setFont(Typeface::system(10, day.isToday ? QFont::DemiBold : QFont::Medium));
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        name->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // Measured after setFont, since the width depends on the font and weight chosen above.
        name->setMinimumWidth(name->sizeHint().width());
        column->addWidget(name, 0, Qt::AlignHCenter);
        cell->setToolTip(PlainText::toolTip(day.summary()));
        cell->setAccessibleName(day.headline());
        row->addWidget(cell, 0, Qt::AlignBottom);
    }
    updateGeometry();
}

} // namespace corvantis
