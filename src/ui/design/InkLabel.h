#pragma once

#include "ui/design/Color.h"

#include <QLabel>

namespace corvantis {

// A plain-text label (never read as HTML: vault and agent text reaches labels) whose colour is a
// dynamic colour resolved at every paint.
class InkLabel : public QLabel {
    Q_OBJECT
public:
    explicit InkLabel(const QString& text, const Color& color, QWidget* parent = nullptr);
    void setColor(const Color& color);
    const Color& color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Color m_color;
};

// The small sentence-cased caption of controls and cards.
class StencilLabel : public InkLabel {
    Q_OBJECT
public:
    StencilLabel(const QString& text, double size, QFont::Weight weight, const Color& color,
                 QWidget* parent = nullptr);
    // The point size drawn for a requested size: +3 from 12 up, else the larger of +2 and 10.
    static double pointSize(double size);
};

// The small wrapping hint text, 11 points, as written.
class Hint : public InkLabel {
    Q_OBJECT
public:
    Hint(const QString& text, const Color& color, QWidget* parent = nullptr);
};

} // namespace corvantis
