#include "ui/design/PresenceEffect.h"

#include <QPainter>

#include <algorithm>

namespace corvantis {

PresenceEffect::PresenceEffect(QObject* parent) : QGraphicsEffect(parent) {}

void PresenceEffect::setOpacity(double opacity)
{
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    update();
}

void PresenceEffect::setScale(double scale)
{
    if (scale == m_scale)
        return;
    m_scale = scale;
    updateBoundingRect();
}

void PresenceEffect::setOffset(QPointF offset)
{
    if (offset == m_offset)
        return;
    m_offset = offset;
    updateBoundingRect();
}

bool PresenceEffect::atRest() const
{
    return m_opacity >= 1 && m_scale == 1 && m_offset.isNull();
}

void PresenceEffect::setPresence(double progress, bool coming, const PresenceLook& look)
{
    // A spring passing its end carries the offset and the scale a little past theirs, as it
    // carries the widget; the opacity stops at its bounds.
    setOpacity(progress);
    if (coming) {
        setScale(1);
        setOffset(QPointF(look.slide, look.rise) * (1 - progress));
    } else {
        setScale(look.shrink + (1 - look.shrink) * progress);
        setOffset(QPointF());
    }
}

QRectF PresenceEffect::boundingRectFor(const QRectF& rect) const
{
    // A shrinking widget stays inside its own rectangle; a shifted one reaches where it is drawn.
    return rect.united(rect.translated(m_offset));
}

void PresenceEffect::draw(QPainter* painter)
{
    // Even whole (a spring passing its end), the widget is drawn from its picture while the
    // effect is on: drawn straight from its source, a widget holding an effect of its own (a
    // screen's faded scroll edges) asks for a second painter on the device being painted.
    if (m_opacity <= 0)
        return;
    if (m_scale == 1 && m_offset.isNull()) {
        // Only fading: the picture is taken as the device shows it, as a plain opacity effect
        // takes it, so the widget looks the same to the pixel as it does at rest.
        const Qt::CoordinateSystem system = sourceIsPixmap() ? Qt::LogicalCoordinates : Qt::DeviceCoordinates;
        QPoint origin;
        const QPixmap picture = sourcePixmap(system, &origin, QGraphicsEffect::NoPad);
        if (picture.isNull())
            return;
        painter->save();
        painter->setOpacity(painter->opacity() * m_opacity);
        if (system == Qt::DeviceCoordinates)
            painter->setWorldTransform(QTransform());
        painter->drawPixmap(origin, picture);
        painter->restore();
        return;
    }
    QPoint origin;
    const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &origin, QGraphicsEffect::NoPad);
    if (picture.isNull())
        return;
    paint(painter, picture, origin, sourceBoundingRect(Qt::LogicalCoordinates), m_opacity, m_scale, m_offset);
}

void PresenceEffect::paint(QPainter* painter, const QPixmap& picture, QPointF origin, const QRectF& bounds,
                           double opacity, double scale, QPointF offset)
{
    if (opacity <= 0)
        return;
    painter->save();
    painter->setOpacity(painter->opacity() * std::min(opacity, 1.0));
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->translate(offset);
    // Scaled toward the leading edge, about its middle, as a row folding away to the left.
    const QPointF anchor(bounds.left(), bounds.center().y());
    painter->translate(anchor);
    painter->scale(scale, scale);
    painter->translate(-anchor);
    painter->drawPixmap(origin, picture);
    painter->restore();
}

} // namespace corvantis
