#pragma once

#include "ui/design/SurfaceSpec.h"

#include <QWidget>
#include <optional>

namespace corvantis {

// Puts the current style's look of a role behind a widget. The widget's parent paints it, just
// before the widget itself, so shadows can fall outside the widget; a widget without a parent
// paints its own surface. Style and appearance are read at every paint.
namespace Surface {
void apply(QWidget* widget, SurfaceRole role, std::optional<double> radius = std::nullopt);
void remove(QWidget* widget);
// Scales the drawn surface about the widget's centre (a pressed control's face shrinks).
void setScale(QWidget* widget, double scale);
double scaleOf(const QWidget* widget);
// Fades the drawn surface with the widget's content (a card fading out as it is ticked off).
void setOpacity(QWidget* widget, double opacity);
double opacityOf(const QWidget* widget);
std::optional<SurfaceRole> roleOf(const QWidget* widget);
// The look the widget's surface is drawn with now (role, style, appearance, radius override).
std::optional<SurfaceSpec> specOf(const QWidget* widget);
} // namespace Surface

// A widget that draws one look in its own bounds (shadows clipped to them).
class SurfaceBackground : public QWidget {
    Q_OBJECT
public:
    explicit SurfaceBackground(const SurfaceSpec& look, QWidget* parent = nullptr);
    void setSpec(const SurfaceSpec& look);
    const SurfaceSpec& look() const { return m_spec; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SurfaceSpec m_spec;
};

} // namespace corvantis
