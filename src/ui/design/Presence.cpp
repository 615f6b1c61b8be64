#include "ui/design/Presence.h"

#include "ui/kit/ViewEnvironment.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsEffect>
#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <cmath>

namespace corvantis {

namespace {

// The content drawn faded and moved: lowered as it comes (the rise still ahead of it), shrunk
// towards its leading edge as it goes. It lives on the content only while the part moves: a
// widget drawn through an effect costs an offscreen pass at every paint.
class PresenceEffect : public QGraphicsEffect {
public:
    using QGraphicsEffect::QGraphicsEffect;

    void set(double opacity, double drop, double scale)
    {
        if (opacity == m_opacity && drop == m_drop && scale == m_scale)
            return;
        const bool grew = drop > m_drop;
        m_opacity = opacity;
        m_drop = drop;
        m_scale = scale;
        if (grew)
            updateBoundingRect();
        update();
    }

protected:
    QRectF boundingRectFor(const QRectF& rect) const override
    {
        return rect.adjusted(0, 0, 0, std::ceil(std::max(0.0, m_drop)));
    }

    void draw(QPainter* painter) override
    {
        if (m_opacity <= 0)
            return;
        QPoint offset;
        const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        if (picture.isNull())
            return;
        const QRectF box = sourceBoundingRect(Qt::LogicalCoordinates);
        painter->save();
        painter->setOpacity(painter->opacity() * std::min(m_opacity, 1.0));
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        QTransform move;
        move.translate(box.left(), box.center().y() + m_drop);
        move.scale(m_scale, m_scale);
        move.translate(-box.left(), -box.center().y());
        painter->setTransform(move, true);
        painter->drawPixmap(offset, picture);
        painter->restore();
    }

private:
    double m_opacity = 1;
    double m_drop = 0;
    double m_scale = 1;
};

PresenceEffect* effectOn(QWidget* content)
{
    return dynamic_cast<PresenceEffect*>(content->graphicsEffect());
}

} // namespace

Presence::Presence(QWidget* content, const MotionCurve& curve, Look look, int gap, QWidget* parent)
    : QWidget(parent), m_content(content), m_curve(curve), m_look(look), m_gap(gap), m_motion(0, this)
{
    content->setParent(this);
    content->show();
    QSizePolicy policy(content->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(&m_motion, &Animator::valueChanged, this, &Presence::moved);
    connect(&m_motion, &Animator::finished, this, &Presence::settle);
    hide();
}

void Presence::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    // A part on its way out is only a picture of itself.
    m_content->setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
    if (!shown && m_content->isAncestorOf(QApplication::focusWidget()))
        QApplication::focusWidget()->clearFocus();
    const bool onScreen = parentWidget() && parentWidget()->isVisible();
    if (ViewEnvironment::reduceMotionFor(this) || !onScreen) {
        m_motion.jumpTo(shown ? 1 : 0);
        settle();
        return;
    }
    if (!effectOn(m_content))
        m_content->setGraphicsEffect(new PresenceEffect(m_content));
    // Moving before it is shown: showing lays its column out at once, with the room it asks for then.
    m_motion.animateTo(shown ? 1 : 0, m_curve);
    moved(m_motion.value());
    show();
}

void Presence::moved(double value)
{
    updateGeometry();
    if (PresenceEffect* effect = effectOn(m_content)) {
        const double here = std::clamp(value, 0.0, 1.0);
        if (m_shown)
            effect->set(here, (1 - here) * m_look.rise, 1);
        else
            effect->set(here, 0, m_look.shrink + (1 - m_look.shrink) * here);
    }
}

void Presence::settle()
{
    if (effectOn(m_content))
        m_content->setGraphicsEffect(nullptr);
    setVisible(m_shown);
    updateGeometry();
}

int Presence::fullHeight(int width) const
{
    // A wrapping content's least height is taken at its narrowest and would overstate it here.
    const int h = m_content->hasHeightForWidth() ? m_content->heightForWidth(width) : -1;
    if (h >= 0)
        return m_gap + h;
    return m_gap + std::max(m_content->sizeHint().height(), m_content->minimumSizeHint().height());
}

int Presence::heightForWidth(int width) const
{
    const int full = fullHeight(width);
    if (!m_motion.isRunning())
        return m_shown ? full : 0;
    // A spring passing its end would open more room than the part needs; the room stops at full.
    return int(std::lround(full * std::clamp(m_motion.value(), 0.0, 1.0)));
}

QSize Presence::sizeHint() const
{
    const int w = m_content->sizeHint().width();
    return {w, heightForWidth(width() > 0 ? width() : w)};
}

QSize Presence::minimumSizeHint() const
{
    return {m_content->minimumSizeHint().width(), sizeHint().height()};
}

void Presence::placeContent()
{
    m_content->setGeometry(0, m_gap, width(), fullHeight(width()) - m_gap);
}

bool Presence::event(QEvent* event)
{
    // The content has no layout above it but this part: its changes of size come here.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        placeContent();
    }
    return QWidget::event(event);
}

void Presence::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeContent();
}

} // namespace corvantis
