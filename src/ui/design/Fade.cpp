/*
 * Fades widgets in through a temporary opacity effect, and fades them out as a snapshot placed
 * over them. For a cross-fade, the snapshot must be taken while the old widget is still visible;
 * the new one can then fade in beneath it. Both paths run on an Animator and clear up after
 * themselves when it finishes.
 */
#include "ui/design/Fade.h"

#include "ui/kit/Animator.h"
#include "ui/kit/ViewEnvironment.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <algorithm>

namespace corvantis::Fade {

namespace {

const QString kFadeIn = QStringLiteral("fadeIn");

// The null test comes first because the other two use the widget.
bool still(const QWidget* widget)
{
    return !widget || ViewEnvironment::reduceMotionFor(widget) || !widget->isVisible();
}

// A picture of a widget that has gone, fading out where it stood.
class Ghost : public QWidget {
public:
    Ghost(const QPixmap& picture, const MotionCurve& curve, QWidget* parent)
        : QWidget(parent), m_picture(picture), m_fade(1, this)
    {
        setObjectName(QStringLiteral("ghost"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        connect(&m_fade, &Animator::valueChanged, this, qOverload<>(&QWidget::update));
        connect(&m_fade, &Animator::finished, this, [this] {
            // Deletion is deferred because this runs inside a signal from the ghost's own
            // animator.
            hide();
            deleteLater();
        });
        m_fade.animateTo(0, curve);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setOpacity(std::clamp(m_fade.value(), 0.0, 1.0));
        p.drawPixmap(0, 0, m_picture);
    }

private:
    QPixmap m_picture;
    Animator m_fade;
};

} // namespace

void in(QWidget* widget, const MotionCurve& curve)
{
    if (still(widget))
        return;
    // A second call steers the existing fade to the new curve instead of stacking another. Only
    // direct children are searched, so a fade on a nested widget is not mistaken for this one.
    if (auto* running = widget->findChild<Animator*>(kFadeIn, Qt::FindDirectChildrenOnly)) {
        running->animateTo(1, curve);
        return;
    }
    // A widget holds one graphics effect, and setting another would delete the one it has.
    if (widget->graphicsEffect())
        return;
    // The effect goes once the widget is whole, so it draws straight onto its window again.
    auto* effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(0);
    widget->setGraphicsEffect(effect);
    auto* fade = new Animator(0, widget);
    fade->setObjectName(kFadeIn);
    // The widget deletes the effect if someone replaces it during the fade, so the callbacks hold
    // it weakly.
    const QPointer<QGraphicsOpacityEffect> guard(effect);
    QObject::connect(fade, &Animator::valueChanged, widget, [guard](double v) {
        if (guard)
            guard->setOpacity(std::clamp(v, 0.0, 1.0));
    });
    QObject::connect(fade, &Animator::finished, widget, [widget, fade, guard] {
        // Removes the effect only if it is still the one set here.
        if (guard && widget->graphicsEffect() == guard)
            widget->setGraphicsEffect(nullptr);
        fade->deleteLater();
    });
    fade->animateTo(1, curve);
}

QWidget* ghost(QWidget* widget, const MotionCurve& curve)
{
    if (still(widget) || !widget->parentWidget() || widget->size().isEmpty())
        return nullptr;
    // Only what the widget draws itself: a window background under it would show as a patch.
    const qreal ratio = widget->devicePixelRatioF();
    // Sized in device pixels to stay sharp: a 100 by 40 widget at ratio 2 gets 200 by 80 pixels.
    QPixmap drawn(widget->size() * ratio);
    drawn.setDevicePixelRatio(ratio);
    drawn.fill(Qt::transparent);
    widget->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
    auto* picture = new Ghost(drawn, curve, widget->parentWidget());
    picture->setGeometry(widget->geometry());
    picture->show();
    picture->raise();
    return picture;
}

bool fadingIn(const QWidget* widget)
{
    // The animator can outlast its run until its deferred deletion, so finding it is not enough.
    const auto* fade = widget ? widget->findChild<Animator*>(kFadeIn, Qt::FindDirectChildrenOnly) : nullptr;
    return fade && fade->isRunning();
}

} // namespace corvantis::Fade
