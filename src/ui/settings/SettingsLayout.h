#pragma once

#include <QString>
#include <QWidget>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace corvantis {

// The builders every settings panel lays out its sections with.
namespace SettingsLayout {

// Room kept around a panel's cards for the shadows some styles give them: a widget's drawing is
// clipped to its parent, so each card is a direct child of its panel and the panel keeps room
// past its outer cards.
inline constexpr int gutter = 24;
inline constexpr int shadowRoom = 10;
// A panel's column of sections: its side gutters and the room above its first card.
QVBoxLayout* panelColumn(QWidget* panel);
// Adds a titled section to a panel's column: the caption above a panel card holding `content`,
// 20 points after what came before. The caption carries the anchor "section:<caption>" (lower
// case) as its object name, which the window scrolls to; it is returned.
QWidget* section(QVBoxLayout* column, const QString& caption, QWidget* content);
// Adds the same card without a caption; the card is returned.
QWidget* bare(QVBoxLayout* column, QWidget* content);
// The panel card alone, for a sheet that keeps its own margins.
QWidget* card(QWidget* content, QWidget* parent);
// A column to put a section's parts in, `spacing` points apart, on a fresh widget.
QWidget* column(int spacing, QVBoxLayout** layout, QWidget* parent);
// A row: the leading view (may be null) in a 30-point frame, the title with an optional hint
// under it, then the control at the trailing end.
QWidget* settingRow(const QString& title, const std::optional<QString>& hint, QWidget* leading,
                    QWidget* control, QWidget* parent);
// A vertical scroll area over `content` that paints nothing of its own, so the surfaces
// behind it show through; scroll bars only when `indicators`.
QScrollArea* scroll(QWidget* content, bool indicators, QWidget* parent);
// The object name of a section's anchor.
QString anchor(const QString& caption);

} // namespace SettingsLayout

// The one refusal line of the scheduler panel and the project editor: a lit pip and
// "Write rejected — memory.md unchanged.".
class WriteFaultRow : public QWidget {
    Q_OBJECT
public:
    explicit WriteFaultRow(QWidget* parent = nullptr);
    static QString text() { return QStringLiteral("Write rejected \u2014 memory.md unchanged."); }
};

} // namespace corvantis
