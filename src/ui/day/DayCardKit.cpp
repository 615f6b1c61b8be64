#include "ui/day/DayCardKit.h"

#include "ui/design/OV.h"
#include "ui/design/ProjectInk.h"
#include "ui/design/TechChip.h"

#include <QLayout>
#include <QLocale>
#include <QWidget>

#include <algorithm>

namespace corvantis::DayCardKit {

QString dayText(const QDateTime& at)
{
    return QLocale::c().toString(at.toLocalTime().date(), QStringLiteral("yyyy-MM-dd"));
}

TechChip* projectChip(const QString& project, QWidget* parent)
{
    const int slot = std::clamp(ProjectPalette::of(parent).index(project), 0, 6);
    return new TechChip(project, OV::whisper(), OV::ash(), false, std::nullopt,
                        OV::projectInks()[std::size_t(slot)], true, parent);
}

void showIf(QWidget* card, bool show)
{
    if (show && !card->parentWidget())
        card->setAttribute(Qt::WA_WState_ExplicitShowHide, false);
    else
        card->setVisible(show);
}

void clear(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            clear(inner);
        }
        delete item;
    }
}

} // namespace corvantis::DayCardKit
