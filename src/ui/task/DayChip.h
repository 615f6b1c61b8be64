#pragma once

#include "ui/controls/PressableButton.h"
#include "ui/kit/Animator.h"

#include <QString>

namespace corvantis {

// One weekday toggle of a custom repeat: the day's token in sentence case on a small rounded
// face, bone when chosen, the chip surface otherwise.
class DayChip : public PressableButton {
    Q_OBJECT
public:
    DayChip(const QString& token, bool selected, QWidget* parent = nullptr);

    QString token() const { return m_token; }
    bool isSelected() const { return m_selected; }
    // A change made while the chip is shown springs on the snap preset (at once under reduced
    // motion): the bone face fades in or out and the letters turn with it.
    void setSelected(bool selected);
    // How far the chip shows as chosen now: 0 not, 1 fully.
    double look() const { return m_look.value(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintFace(QPainter& painter, bool dark) override;

private:
    QString m_token;
    bool m_selected = false;
    Animator m_look;
};

} // namespace corvantis
