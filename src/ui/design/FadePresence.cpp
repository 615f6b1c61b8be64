#include "ui/design/FadePresence.h"

#include "ui/design/Surface.h"
#include "ui/kit/ViewEnvironment.h"

#include <QWidget>
#include <algorithm>

namespace corvantis {

FadePresence::FadePresence(QWidget* widget, const MotionCurve& curve, PresenceLook look, const QWidget* screen)
    : QObject(widget), m_widget(widget), m_screen(screen), m_curve(curve), m_look(look),
      m_progress(widget->isHidden() ? 0 : 1, this), m_shown(!widget->isHidden())
{
    setObjectName(QStringLiteral("presence"));
    connect(&m_progress, &Animator::valueChanged, this, &FadePresence::apply);
    connect(&m_progress, &Animator::finished, this, &FadePresence::rest);
}

FadePresence* FadePresence::attach(QWidget* widget, const MotionCurve& curve, PresenceLook look, const QWidget* screen)
{
    if (FadePresence* existing = of(widget))
        return existing;
    return new FadePresence(widget, curve, look, screen);
}

bool FadePresence::onScreen() const
{
    // A widget animates only where a person could see it: the screen around it is shown. A view
    // still being built, or put away, changes at once.
    const QWidget* where = m_screen ? m_screen.data() : m_widget->parentWidget();
    return where && where->isVisible() && !ViewEnvironment::reduceMotionFor(m_widget);
}

FadePresence* FadePresence::of(const QWidget* widget)
{
    return widget ? widget->findChild<FadePresence*>(QStringLiteral("presence"), Qt::FindDirectChildrenOnly) : nullptr;
}

const PresenceEffect* FadePresence::effect() const
{
    return m_widget ? qobject_cast<const PresenceEffect*>(m_widget->graphicsEffect()) : nullptr;
}

void FadePresence::setShown(bool shown)
{
    if (!m_widget)
        return;
    if (shown == m_shown && (m_progress.isRunning() || m_widget->isHidden() != shown))
        return;
    m_shown = shown;
    if (!onScreen()) {
        m_progress.jumpTo(shown ? 1 : 0);
        rest();
        return;
    }
    if (shown && m_widget->isHidden()) {
        m_progress.jumpTo(0);
        m_widget->show();
    }
    m_progress.animateTo(shown ? 1 : 0, m_curve);
    if (!m_progress.isRunning())
        rest(); // already there
    else
        apply(m_progress.value());
}

void FadePresence::setShownAtOnce(bool shown)
{
    if (!m_widget)
        return;
    m_shown = shown;
    m_progress.jumpTo(shown ? 1 : 0);
    rest();
}

void FadePresence::apply(double progress)
{
    if (!m_widget)
        return;
    auto* effect = qobject_cast<PresenceEffect*>(m_widget->graphicsEffect());
    if (!effect) {
        if (!m_progress.isRunning())
            return;
        effect = new PresenceEffect(m_widget);
        m_widget->setGraphicsEffect(effect);
    }
    effect->setPresence(progress, m_shown, m_look);
    // A surface is drawn by the widget's parent, outside the effect: it fades along.
    if (Surface::roleOf(m_widget))
        Surface::setOpacity(m_widget, std::clamp(progress, 0.0, 1.0));
}

void FadePresence::rest()
{
    if (!m_widget)
        return;
    // Drawing through an effect costs an offscreen pass at every paint: none is kept at rest.
    if (qobject_cast<PresenceEffect*>(m_widget->graphicsEffect()))
        m_widget->setGraphicsEffect(nullptr);
    if (Surface::roleOf(m_widget))
        Surface::setOpacity(m_widget, 1);
    // A widget not yet placed in a screen is never shown as a window of its own: it is only
    // marked as not hidden, and shows with the screen it joins.
    if (m_shown && !m_widget->parentWidget())
        m_widget->setAttribute(Qt::WA_WState_ExplicitShowHide, false);
    else
        m_widget->setVisible(m_shown);
}

} // namespace corvantis
