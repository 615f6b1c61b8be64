#pragma once

#include "diagrams/Diagram.h"
#include "ui/design/AppStyle.h"
#include "ui/design/Color.h"

#include <QWidget>
#include <optional>

namespace corvantis {

class DiagramViewport;

// The one view through which the app shows a parsed diagram: the flowchart drawing for a
// flowchart (state diagrams arrive as flowcharts), the sequence drawing for a sequence diagram,
// on the ground the caller gives or, without one, the card ground of the current style.
class DiagramContent : public QWidget {
    Q_OBJECT
public:
    DiagramContent(const Diagram& diagram, std::optional<qreal> collapsedCap, std::optional<Color> ground,
                   bool fitsWidth, QWidget* parent = nullptr);

    const Diagram& diagram() const { return m_diagram; }
    DiagramViewport* drawing() const { return m_drawing; }
    // Shows the picture at this factor of its natural size (the viewer's zoom).
    void setZoom(qreal zoom);

    // The size the drawing takes at scale 1; one memo lookup for a diagram laid out before.
    static QSizeF naturalSize(const Diagram& diagram);
    // "4 nodes · 3 links", "5 nodes · 4 links · 1 group", "3 participants · 1 message".
    static QString census(const Diagram& diagram);
    // Whether the diagram can be drawn: false for a flowchart whose layout would run past the
    // layout budget, which callers show as source text instead.
    static bool drawable(const Diagram& diagram);
    // The picture alone, at natural size and `scale` pixels per point, inset 24 points on every
    // side, on `ground`: what "Copy image" puts on the clipboard. A null image when it cannot
    // be made.
    static QImage renderImage(const Diagram& diagram, const QColor& ground, bool dark, AppStyle style, qreal scale);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    Diagram m_diagram;
    DiagramViewport* m_drawing = nullptr;
};

} // namespace corvantis
