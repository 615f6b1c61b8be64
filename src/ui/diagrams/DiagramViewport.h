#pragma once

#include "ui/design/Color.h"
#include "ui/design/SurfaceSpec.h"

#include <QSizeF>
#include <QWidget>
#include <optional>

class QPainter;

namespace corvantis {

// How a picture laid out at its natural size takes room: at natural size, or shrunk to the
// width on offer but never below 55 % of it, optionally cut at a greatest height.
struct DiagramViewportLayout {
    QSizeF naturalSize;
    std::optional<qreal> collapsedCap;
    bool fitsWidth = false;

    // The scale for an available width: 1 unless fitting and the picture is wider than that.
    qreal fitScale(qreal available) const;
    // The viewport's size for an offered width (none: unspecified); offered heights do not count.
    QSizeF sizeThatFits(std::optional<qreal> offeredWidth) const;
    // Whether the picture, scaled for `width`, runs past the cap and fades out at the bottom.
    bool fades(qreal width) const;
};

// The frame both diagram drawings place their picture in. The drawing is laid out once at its
// natural size and only ever scaled here, anchored at the top-leading corner; resizing never
// lays it out again. A picture wider than the room even at 55 % is cut at the trailing edge, a
// capped one at the cap, with its lowest 30 % fading out.
class DiagramViewport : public QWidget {
    Q_OBJECT
public:
    DiagramViewport(QSizeF naturalSize, std::optional<qreal> collapsedCap, bool fitsWidth,
                    QWidget* parent = nullptr);

    const DiagramViewportLayout& viewportLayout() const { return m_layout; }
    // The colour behind the picture, which fills the plates that cut labels out of the lines
    // beneath: the one given, else the ground of `role` in the style the view is shown in.
    void setGround(std::optional<Color> ground, SurfaceRole role = SurfaceRole::card);
    QColor groundColor(bool dark) const;
    // The scale the picture is drawn at now (fitting to the widget's width, times the zoom).
    qreal pictureScale() const;
    // An extra factor for a viewer that zooms a picture shown at natural size.
    void setZoom(qreal zoom);
    qreal zoom() const { return m_zoom; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    // Draws the picture in its own coordinates (natural size, origin top left). `exposed` is
    // the part that will be seen, so a large picture can skip what lies outside it.
    virtual void paintPicture(QPainter& painter, bool dark, const QRectF& exposed) const = 0;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DiagramViewportLayout m_layout;
    qreal m_zoom = 1;
    std::optional<Color> m_ground;
    SurfaceRole m_groundRole = SurfaceRole::card;
};

} // namespace corvantis
