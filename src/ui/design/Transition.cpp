#include "ui/design/Transition.h"

#include "ui/design/PresenceEffect.h"
#include "ui/kit/Animator.h"
#include "ui/kit/ViewEnvironment.h"

#include <QPainter>
#include <QPointer>
#include <algorithm>

namespace corvantis {

namespace {

const QString kEntering = QStringLiteral("transitionEnter");

// Lives on the widget for the length of its entrance and takes the effect away after it: a
// widget drawn through an effect costs an offscreen pass at every paint.
class Entering : public QObject {
public:
    Entering(QWidget* widget, const MotionCurve& curve, QPointF from)
        : QObject(widget), m_widget(widget), m_from(from), m_progress(0, this)
    {
        setObjectName(kEntering);
        // An effect moves only the drawing, so the layouts that place the widget never fight the
        // animation.
        m_effect = new PresenceEffect(widget);
        widget->setGraphicsEffect(m_effect);
        connect(&m_progress, &Animator::valueChanged, this, [this](double v) { apply(v); });
        connect(&m_progress, &Animator::finished, this, [this] { finish(); });
        m_progress.animateTo(1, curve);
        apply(m_progress.value());
    }

private:
    void apply(double v)
    {
        if (m_widget && m_widget->graphicsEffect() == m_effect)
            m_effect->setPresence(v, true, PresenceLook{m_from.y(), m_from.x(), 1});
    }
    void finish()
    {
        if (m_widget && m_widget->graphicsEffect() == m_effect)
            m_widget->setGraphicsEffect(nullptr);
        // Over from now on, though the object itself goes only when the event loop lets it.
        setObjectName(QString());
        deleteLater();
    }

    QPointer<QWidget> m_widget;
    QPointF m_from;
    Animator m_progress;
    PresenceEffect* m_effect = nullptr;
};

// Runs a ghost from whole to gone and removes it.
void fadeGhost(TransitionGhost* ghost, const MotionCurve& curve, double scale, QPointF towards = {})
{
    auto* progress = new Animator(0, ghost);
    QObject::connect(progress, &Animator::valueChanged, ghost, [ghost, scale, towards](double v) {
        const double p = std::clamp(v, 0.0, 1.0);
        ghost->setLook(1 - p, 1 - (1 - scale) * p, towards * v);
    });
    QObject::connect(progress, &Animator::finished, ghost, [ghost] {
        ghost->hide();
        ghost->deleteLater();
    });
    progress->animateTo(1, curve);
}

} // namespace

TransitionGhost::TransitionGhost(const QPixmap& picture, const QRect& geometry, QWidget* parent)
    : QWidget(parent), m_picture(picture)
{
    setObjectName(QStringLiteral("transitionGhost"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(geometry);
}

void TransitionGhost::setLook(double opacity, double scale, QPointF shift)
{
    m_opacity = opacity;
    m_scale = scale;
    m_shift = shift;
    update();
}

void TransitionGhost::paintEvent(QPaintEvent*)
{
    // Drawn as a going widget is drawn, within its own place.
    QPainter p(this);
    PresenceEffect::paint(&p, m_picture, QPointF(0, 0), rect(), m_opacity, m_scale, m_shift);
}

namespace Transition {

void enter(QWidget* widget, const MotionCurve& curve, QPointF from)
{
    // A widget already drawn through an effect of its own (a card fading as it is ticked off)
    // keeps it; it simply appears.
    if (!widget || ViewEnvironment::reduceMotionFor(widget) || entering(widget) || widget->graphicsEffect())
        return;
    new Entering(widget, curve, from);
}

void leave(QWidget* widget, const MotionCurve& curve, double scale, QPointF towards)
{
    if (!widget)
        return;
    QWidget* parent = widget->parentWidget();
    const bool shown = widget->isVisible() && !widget->size().isEmpty();
    if (!parent || !shown || ViewEnvironment::reduceMotionFor(widget)) {
        widget->hide();
        return;
    }
    const QPixmap picture = widget->grab();
    widget->hide();
    auto* ghost = new TransitionGhost(picture, widget->geometry(), parent);
    ghost->stackUnder(widget);
    ghost->show();
    fadeGhost(ghost, curve, scale, towards);
}

void setShown(QWidget* widget, bool shown, const MotionCurve& curve, QPointF from, double scale)
{
    if (!widget || shown == !widget->isHidden())
        return;
    if (shown) {
        widget->show();
        if (widget->isVisible())
            enter(widget, curve, from);
    } else {
        leave(widget, curve, scale);
    }
}

void crossFade(QWidget* area, const MotionCurve& curve)
{
    if (!area)
        return;
    QWidget* parent = area->parentWidget();
    if (!parent || !area->isVisible() || area->size().isEmpty() || ViewEnvironment::reduceMotionFor(area))
        return;
    auto* ghost = new TransitionGhost(parent->grab(area->geometry()), area->geometry(), parent);
    ghost->raise();
    ghost->show();
    fadeGhost(ghost, curve, 1);
}

void swap(QWidget* going, QWidget* coming, const MotionCurve& curve)
{
    if (going && !going->isHidden()) {
        QWidget* parent = going->parentWidget();
        if (parent && going->isVisible() && !going->size().isEmpty() && !ViewEnvironment::reduceMotionFor(going)) {
            // Only what the widget draws itself: a window background under it would show as a
            // patch over the piece coming in.
            const qreal ratio = going->devicePixelRatioF();
            QPixmap drawn(going->size() * ratio);
            drawn.setDevicePixelRatio(ratio);
            drawn.fill(Qt::transparent);
            going->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
            auto* ghost = new TransitionGhost(drawn, going->geometry(), parent);
            ghost->raise();
            ghost->show();
            fadeGhost(ghost, curve, 1);
        }
        going->hide();
    }
    if (coming) {
        coming->show();
        // A piece put up while its screen is away simply stands there when the screen shows.
        if (coming->isVisible())
            enter(coming, curve);
    }
}

bool entering(const QWidget* widget)
{
    return widget && widget->findChild<QObject*>(kEntering, Qt::FindDirectChildrenOnly);
}

QList<QWidget*> fading(const QWidget* parent)
{
    QList<QWidget*> out;
    if (!parent)
        return out;
    for (TransitionGhost* g : parent->findChildren<TransitionGhost*>(Qt::FindDirectChildrenOnly))
        out << g;
    return out;
}

} // namespace Transition

} // namespace corvantis
