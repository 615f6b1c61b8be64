#include "ui/controls/PressableButton.h"

#include "ui/design/Motion.h"
#include "ui/design/Surface.h"
#include "ui/kit/ViewEnvironment.h"

#include <QPainter>

namespace corvantis {

PressableButton::PressableButton(QWidget* parent) : QAbstractButton(parent), m_scale(1, this)
{
    setFocusPolicy(Qt::TabFocus);
    connect(this, &QAbstractButton::pressed, this,
            [this] { m_scale.animateTo(pressedScale, Motion::snap()); });
    connect(this, &QAbstractButton::released, this,
            [this] { m_scale.animateTo(1, Motion::snap()); });
    connect(&m_scale, &Animator::valueChanged, this, [this](double k) {
        Surface::setScale(this, k);
        update();
    });
}

void PressableButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double k = m_scale.value();
    if (k != 1) {
        const QPointF c = QRectF(rect()).center();
        p.translate(c);
        p.scale(k, k);
        p.translate(-c);
    }
    paintFace(p, ViewEnvironment::isDarkFor(this));
}

} // namespace corvantis
