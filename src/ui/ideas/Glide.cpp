/*
 * Fades a widget in, with an optional slide upwards, through a helper object that an animator
 * drives. fadeIn() hangs the helper on the widget as a child and fading() finds it there by its
 * object name, so a second fade is not started while one is attached.
 */
#include "ui/ideas/Glide.h"

#include "ui/design/Motion.h"
#include "ui/kit/Animator.h"
#include "ui/kit/ViewEnvironment.h"

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QWidget>

namespace corvantis::Glide {

namespace {

// Lives on the widget for the length of one fade and removes the effect after it: a widget
// drawn through an opacity effect costs an offscreen pass at every paint.
class Fade : public QObject {
public:
    Fade(QWidget* widget, double rise) : QObject(widget), m_widget(widget), m_rise(rise), m_progress(0, this)
    {
        setObjectName(QStringLiteral("glideFade"));
        m_effect = new QGraphicsOpacityEffect(widget);
        m_effect->setOpacity(0);
        widget->setGraphicsEffect(m_effect);
        m_home = widget->pos();
        connect(&m_progress, &Animator::valueChanged, this, [this](double v) { apply(v); });
        connect(&m_progress, &Animator::finished, this, [this] { finish(); });
        m_progress.animateTo(1, Motion::glide());
    }

private:
    void apply(double v)
    {
        if (!m_widget)
            return;
        m_effect->setOpacity(std::clamp(v, 0.0, 1.0));
        // Only the height is animated: x is read afresh, so a sideways move during the fade is
        // kept. With a rise of 8, progress 0.25 puts the widget 6 points below its place.
        if (m_rise != 0)
            m_widget->move(m_widget->x(), m_home.y() + int((1 - v) * m_rise));
    }
    void finish()
    {
        if (m_widget) {
            // Taking the effect off also deletes it, so m_effect must not be used after this.
            m_widget->setGraphicsEffect(nullptr);
            if (m_rise != 0)
                m_widget->move(m_widget->x(), m_home.y());
        }
        // The animator that is signalling is a member of this object, so deletion waits for the
        // event loop.
        deleteLater();
    }

    QPointer<QWidget> m_widget;
    double m_rise;
    Animator m_progress;
    QGraphicsOpacityEffect* m_effect = nullptr;
    QPoint m_home;
};

} // namespace

void fadeIn(QWidget* widget, double rise)
{
    if (!widget || ViewEnvironment::reduceMotionFor(widget) || fading(widget))
        return;
    new Fade(widget, rise);
}

bool fading(const QWidget* widget)
{
    return widget && widget->findChild<QObject*>(QStringLiteral("glideFade"), Qt::FindDirectChildrenOnly);
}

} // namespace corvantis::Glide
