#pragma once

#include "ui/design/Color.h"

#include <QWidget>

namespace corvantis {

// The round check box: an 18-point circle that fills with a disc and then draws its mark as
// `fill` rises from 0 to 1. Only a drawing: callers wrap it in a button and animate `fill`.
// The widget is the box's 28-point hit square with the circle in its middle, so clicks a little
// outside the circle still land and the soft style's outer ring is not cut off.
class TickBox : public QWidget {
    Q_OBJECT
public:
    enum class Tone { burn, ink };

    TickBox(bool checked, double fill, const Color& ring, Tone tone, QWidget* parent = nullptr);

    void setChecked(bool checked);
    bool isChecked() const { return m_checked; }
    void setFill(double fill);
    double fill() const { return m_fill; }
    void setRing(const Color& ring);

    // Disc diameter and drawn share of the mark for a fill value.
    static double discDiameter(double fill);
    static double markFraction(double fill);
    // A real colour rather than a grey or a faint wash.
    static bool speaks(const QColor& color);
    static constexpr int hitMargin = 5;

    QSize sizeHint() const override { return {28, 28}; }
    static void paint(QPainter& painter, QPointF origin, double fill, const Color& ring, Tone tone,
                      int style, bool dark);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_checked;
    double m_fill;
    Color m_ring;
    Tone m_tone;
};

} // namespace corvantis
