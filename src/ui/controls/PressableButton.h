#pragma once

#include "ui/kit/Animator.h"

#include <QAbstractButton>

namespace corvantis {

// The press style of every clickable control: while held down the face (and its surface)
// shrinks to 0.93 about its centre and springs back on release. Subclasses paint the face.
class PressableButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit PressableButton(QWidget* parent = nullptr);
    double pressScale() const { return m_scale.value(); }
    static constexpr double pressedScale = 0.93;

protected:
    void paintEvent(QPaintEvent* event) override;
    virtual void paintFace(QPainter& painter, bool dark) = 0;

private:
    Animator m_scale;
};

} // namespace corvantis
