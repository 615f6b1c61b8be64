#include "ui/design/Presence.h"

#include "ui/design/PresenceEffect.h"
#include "ui/kit/ViewEnvironment.h"

#include <QApplication>
#include <QEvent>
#include <algorithm>
#include <cmath>

namespace corvantis {

namespace {

PresenceEffect* effectOn(QWidget* content)
{
    return qobject_cast<PresenceEffect*>(content->graphicsEffect());
}

} // namespace

Presence::Presence(QWidget* content, const MotionCurve& curve, PresenceLook look, int gap, QWidget* parent)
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
    // The content is drawn through the effect only while the part moves: a widget drawn through
    // an effect costs an offscreen pass at every paint.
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
        effect->setPresence(value, m_shown, m_look);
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
