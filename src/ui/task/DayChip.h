#pragma once

#include "ui/controls/PressableButton.h"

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
    void setSelected(bool selected);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintFace(QPainter& painter, bool dark) override;

private:
    QString m_token;
    bool m_selected = false;
};

} // namespace corvantis
