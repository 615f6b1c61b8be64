#pragma once

#include "ui/design/DotFont.h"

#include <QWidget>
#include <optional>

class QPainter;

namespace corvantis {

// Drawing of dot-matrix text, shared by every readout.
namespace DotMatrix {
QSizeF size(const QString& text, const DotScale& scale);
// Draws at `origin` (top left of the first cell). `progress` reveals columns from the left with
// a soft edge five columns wide; 1 shows everything.
void paint(QPainter& painter, QPointF origin, const QString& text, const DotScale& scale,
           const DotInk& ink, const std::optional<Color>& grid, bool glow, bool dark,
           double progress);
} // namespace DotMatrix

// A string in dots. Its size is the text's size; the glow (dark only) stays inside it.
class DotMatrixText : public QWidget {
    Q_OBJECT
public:
    explicit DotMatrixText(QWidget* parent = nullptr);
    DotMatrixText(const QString& text, const DotScale& scale, const DotInk& ink,
                  std::optional<Color> grid = std::nullopt, bool glow = false,
                  double progress = 1, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    void setScale(const DotScale& scale);
    void setInk(const DotInk& ink);
    void setGrid(std::optional<Color> grid);
    void setGlow(bool glow);
    double progress() const { return m_progress; }
    void setProgress(double progress);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    DotScale m_scale;
    DotInk m_ink = DotInk::burnInk();
    std::optional<Color> m_grid;
    bool m_glow = false;
    double m_progress = 1;
};

} // namespace corvantis
