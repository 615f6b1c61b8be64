#pragma once

#include "ui/design/Color.h"

#include <QWidget>
#include <optional>

class QScrollBar;

namespace corvantis {

// The thin horizontal rule between sections, lit in the middle; as wide as it is given.
class ChromeRule : public QWidget {
    Q_OBJECT
public:
    explicit ChromeRule(double thickness = 1, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_thickness;
};

// A card-like panel whose content is clipped to its corners, with an optional glowing rim.
// The radius is the card's in the current style unless given.
class BezelPanel : public QWidget {
    Q_OBJECT
public:
    BezelPanel(std::optional<double> radius, const Color& fill, bool lit,
               QWidget* parent = nullptr);
    double effectiveRadius() const;
    bool isLit() const { return m_lit; }
    void setLit(bool lit);

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshClip();

    std::optional<double> m_radius;
    Color m_fill; // accepted from callers; the card surface decides the fill
    bool m_lit;
    QWidget* m_rim = nullptr;
};

// Clips a day-board column's content to the lane role's corners in the current style.
void applyLaneClip(QWidget* column);
double laneRadius(const QWidget* widget);

// Fades the top and bottom of a scrolling area over the given lengths.
void applySoftScrollEdges(QWidget* widget, double top, double bottom);

// A thin vertical scroll indicator that reads on the page and on scenery in either appearance,
// where the platform's bar would be a light block down a dark window.
void applyThinScrollIndicator(QScrollBar* bar);

} // namespace corvantis
