#pragma once

#include "ui/design/DotFont.h"

#include <QDateTime>
#include <QString>

class QLayout;
class QScrollArea;
class QWidget;

namespace corvantis {

class BezelPanel;
class TechChip;

// Small pieces the day cards share.
namespace DayCardKit {

inline constexpr DotScale tinyScale{1.6, 1.0, 2.4};
inline constexpr DotScale smallScale{2.2, 1.3, 3.2};
inline constexpr DotScale largeScale{3.2, 1.8, 4.4};

// A day as the cards store and compare it: "yyyy-MM-dd" in local time, whatever the locale.
QString dayText(const QDateTime& at);
// The card's inset panel, filling the card: what the card shows goes into it.
BezelPanel* cardPanel(QWidget* card, bool lit);
// The project's chip, its dot in the project's ink as the widget's palette gives it.
TechChip* projectChip(const QString& project, QWidget* parent);
// Shows or hides a card in its place; a card not yet placed is never shown as a window.
void showIf(QWidget* card, bool show);
// A thin scroll indicator that reads on any scenery, in place of the platform's.
void thinScrollBars(QScrollArea* area);
// Deletes every item of a layout, widgets and nested layouts alike.
void clear(QLayout* layout);

} // namespace DayCardKit
} // namespace corvantis
