#pragma once

#include <QGraphicsEffect>

namespace corvantis {

// How a widget comes and goes. It comes faded in from nothing, rising `rise` points from below or
// sliding `slide` points in from the right into its place (negative: from above, from the left);
// it goes faded out while shrinking to `shrink` of its size toward its leading edge. All zero
// (and a shrink of 1) is a plain fade.
struct PresenceLook {
    double rise = 0;
    double slide = 0;
    double shrink = 1;
};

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
    // The look of a widget `progress` of the way here (0 gone, 1 whole): coming, it is still
    // short of its place by the rest of the way; going, it has shrunk by what it has lost.
    void setPresence(double progress, bool coming, const PresenceLook& look);

    QRectF boundingRectFor(const QRectF& rect) const override;

    // Draws `picture`, standing at `origin` within `bounds`, as a widget looks part way: at
    // `opacity`, scaled by `scale` about the middle of the bounds' leading edge, moved by
    // `offset`. The still pictures a going piece leaves behind are drawn the same way.
    static void paint(QPainter* painter, const QPixmap& picture, QPointF origin, const QRectF& bounds,
                      double opacity, double scale, QPointF offset);

protected:
    void draw(QPainter* painter) override;

private:
    double m_opacity = 1;
    double m_scale = 1;
    QPointF m_offset;
};

} // namespace corvantis
