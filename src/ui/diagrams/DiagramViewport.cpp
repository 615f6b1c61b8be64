/*
 * Scales a picture of fixed natural size into a widget and tells layouts how much room it takes.
 * DiagramViewportLayout does the arithmetic for the size hints and the painting alike, so the two
 * agree. paintEvent works out the exposed part in the picture's coordinates and leaves the drawing
 * to paintPicture, directly or by way of a masked layer when a cap cuts the picture.
 */
#include "ui/diagrams/DiagramViewport.h"

#include "ui/design/StyleEnvironment.h"
#include "ui/diagrams/DiagramGround.h"
#include "ui/kit/ViewEnvironment.h"

#include <QImage>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

namespace corvantis {

qreal DiagramViewportLayout::fitScale(qreal available) const
{
    const qreal w = naturalSize.width();
    if (!fitsWidth || !(w > 0) || available / w >= 1)
        return 1;
    return std::max<qreal>(available / w, 0.55);
}

QSizeF DiagramViewportLayout::sizeThatFits(std::optional<qreal> offeredWidth) const
{
    qreal width = naturalSize.width();
    // An infinite offer falls back to the natural width, and a negative one becomes 0.
    if (fitsWidth && offeredWidth && std::isfinite(*offeredWidth))
        width = std::max<qreal>(*offeredWidth, 0);
    qreal height = naturalSize.height() * fitScale(width);
    if (collapsedCap && height > *collapsedCap)
        height = *collapsedCap;
    return {width, height};
}

// Makes the same comparison as sizeThatFits, so a picture fades just when its height is cut to the
// cap.
bool DiagramViewportLayout::fades(qreal width) const
{
    return collapsedCap && naturalSize.height() * fitScale(width) > *collapsedCap;
}

DiagramViewport::DiagramViewport(QSizeF naturalSize, std::optional<qreal> collapsedCap, bool fitsWidth,
                                 QWidget* parent)
    : QWidget(parent), m_layout{naturalSize, collapsedCap, fitsWidth}
{
    QSizePolicy policy(fitsWidth ? QSizePolicy::Preferred : QSizePolicy::Fixed, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void DiagramViewport::setGround(std::optional<Color> ground, SurfaceRole role)
{
    m_ground = std::move(ground);
    m_groundRole = role;
    update();
}

QColor DiagramViewport::groundColor(bool dark) const
{
    if (m_ground)
        return m_ground->resolve(dark);
    return DiagramGround::of(m_groundRole, appStyleOf(this), dark);
}

qreal DiagramViewport::pictureScale() const
{
    return m_layout.fitScale(width()) * m_zoom;
}

void DiagramViewport::setZoom(qreal zoom)
{
    // Refusing zero, negative and NaN zooms keeps the scale that paintEvent divides by above zero.
    if (zoom == m_zoom || !(zoom > 0))
        return;
    m_zoom = zoom;
    updateGeometry();
    update();
}

QSize DiagramViewport::sizeHint() const
{
    const QSizeF s = m_layout.sizeThatFits(std::nullopt) * m_zoom;
    return {int(std::ceil(s.width())), int(std::ceil(s.height()))};
}

int DiagramViewport::heightForWidth(int width) const
{
    return int(std::ceil(m_layout.sizeThatFits(qreal(width)).height() * m_zoom));
}

void DiagramViewport::paintEvent(QPaintEvent* event)
{
    const QSizeF natural = m_layout.naturalSize;
    if (natural.isEmpty())
        return;
    const bool dark = ViewEnvironment::isDarkFor(this);
    const qreal scale = pictureScale();
    const QRectF visible = QRectF(event->rect()).intersected(QRectF(rect()));
    // At scale 2, a visible 400 by 300 at (200, 100) becomes 200 by 150 at (100, 50).
    const QRectF exposed(visible.topLeft() / scale, visible.size() / scale);
    if (!m_layout.fades(width())) {
        // A widget paints inside its own bounds already; a clip set to the whole picture would
        // replace the exposed region with a rectangle far larger than the screen when zoomed.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        paintPicture(p, dark, exposed);
        return;
    }
    // The cut edge fades: the picture is drawn into a layer that a vertical mask, opaque down
    // to 70 % of the height and clear at the bottom, then thins out.
    const qreal dpr = devicePixelRatioF();
    QImage layer(size() * dpr, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        paintPicture(p, dark, exposed);
        // The mask is laid out in widget coordinates, so the picture's scale has to go first.
        p.resetTransform();
        QLinearGradient mask(0, 0, 0, height());
        mask.setColorAt(0, Qt::black);
        mask.setColorAt(0.7, Qt::black);
        mask.setColorAt(1, Qt::transparent);
        // Keeps the layer's colours and multiplies them by the mask's alpha: at a height of 200
        // the picture is whole down to 140 and half gone at 170.
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.fillRect(QRectF(rect()), mask);
    }
    QPainter p(this);
    p.drawImage(QPointF(0, 0), layer);
}

} // namespace corvantis
