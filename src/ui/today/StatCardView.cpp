/*
 * Stacks a figure, its label and a second caption on a panel, all in the constructor. No pointers
 * to them are kept, so another value takes a new card.
 */
#include "ui/today/StatCardView.h"

#include "ui/task/DayDots.h"
#include "ui/design/ChromePieces.h"
#include "ui/design/DotMatrixText.h"
#include "ui/design/InkLabel.h"
#include "ui/design/OV.h"

#include <QBoxLayout>

namespace corvantis {

StatCardView::StatCardView(const QString& value, const QString& label, const std::optional<QString>& sublabel,
                           bool lit, QWidget* parent)
    : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* panel = new BezelPanel(std::nullopt, OV::carbon(), false, this);
    outer->addWidget(panel);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    // The figure is drawn in capitals, "2h" as "2H"; lit only changes its ink.
    auto* figure = new DotMatrixText(value.toUpper(), DayDots::large(),
                                     lit ? DotInk::burnInk() : DotInk::solid(OV::bone()), std::nullopt, false, 1, panel);
    column->addWidget(figure, 0, Qt::AlignLeft);
    column->addWidget(new StencilLabel(label, 9, QFont::Medium, OV::smoke(), panel));
    // Without a second caption the card keeps the line, so cards side by side stay level.
    auto* second = new StencilLabel(sublabel.value_or(QStringLiteral(" ")), 8, QFont::Medium, OV::whisper(), panel);
    column->addWidget(second);
    // The accessible name keeps the value's own case and leaves the sublabel out: "Done" and "2h"
    // give "Done: 2h".
    setAccessibleName(label + QStringLiteral(": ") + value);
}

} // namespace corvantis
