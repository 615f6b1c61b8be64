#pragma once

#include <QGraphicsEffect>

namespace corvantis {

// Draws a widget (with everything inside it) faded, scaled about the middle of its leading edge
// and shifted: what a coming or going widget looks like part way, and where a moved card
// appears on its way to its new place. At rest it draws the widget untouched.
class PresenceEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit PresenceEffect(QObject* parent = nullptr);

    void setOpacity(double opacity);
    void setScale(double scale);
    void setOffset(QPointF offset);
    double opacity() const { return m_opacity; }
    double scale() const { return m_scale; }
    QPointF offset() const { return m_offset; }
    bool atRest() const;

    QRectF boundingRectFor(const QRectF& rect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    double m_opacity = 1;
    double m_scale = 1;
    QPointF m_offset;
};

} // namespace corvantis
