/*
 * Makes and clears away pieces of the day cards, keeping no state between calls. New widgets get a
 * Qt parent that owns them, and clear() empties a layout so that a card can fill it afresh.
 */
#include "ui/day/DayCardKit.h"

#include "ui/design/ChromePieces.h"
#include "ui/design/OV.h"
#include "ui/design/ProjectInk.h"
#include "ui/design/TechChip.h"

#include <QBoxLayout>
#include <QLocale>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>

namespace corvantis::DayCardKit {

QString dayText(const QDateTime& at)
{
    return QLocale::c().toString(at.toLocalTime().date(), QStringLiteral("yyyy-MM-dd"));
}

BezelPanel* cardPanel(QWidget* card, bool lit)
{
    auto* outer = new QVBoxLayout(card);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* panel = new BezelPanel(std::nullopt, OV::carbon(), lit, card);
    outer->addWidget(panel);
    return panel;
}

TechChip* projectChip(const QString& project, QWidget* parent)
{
    // Keeps the subscript within 0 to 6; a negative index would turn into a huge one in the cast
    // below.
    const int slot = std::clamp(ProjectPalette::of(parent).index(project), 0, 6);
    return new TechChip(project, OV::whisper(), OV::ash(), false, std::nullopt,
                        OV::projectInks()[std::size_t(slot)], true, parent);
}

void showIf(QWidget* card, bool show)
{
    // Without a parent, setVisible(true) would open a window. Clearing the mark undoes an earlier
    // explicit hide, so the card appears with its parent once it has one.
    if (show && !card->parentWidget())
        card->setAttribute(Qt::WA_WState_ExplicitShowHide, false);
    else
        card->setVisible(show);
}

void thinScrollBars(QScrollArea* area)
{
    area->verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { width: 6px; background: transparent; margin: 2px 0 2px 0; }"
        "QScrollBar::handle:vertical { background: rgba(128, 128, 128, 120); border-radius: 3px; min-height: 24px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
}

void clear(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // deleteLater() waits for the event loop, and until then the widget would still be
            // drawn over its replacements.
            w->hide();
            w->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            // Deleting a layout leaves its widgets alive, so they are cleared first.
            clear(inner);
        }
        delete item;
    }
}

} // namespace corvantis::DayCardKit
