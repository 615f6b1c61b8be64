#pragma once

#include "ui/controls/PressableButton.h"
#include "ui/design/DotFont.h"

#include <QWidget>
#include <functional>

namespace corvantis {

class DotMatrixText;

// The minus or plus of a step dial: a drawn dash or cross on the control surface, 40 by 36.
class DialButton : public PressableButton {
    Q_OBJECT
public:
    DialButton(bool plus, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {40, 36}; }
    bool isPlus() const { return m_plus; }

protected:
    void paintFace(QPainter& painter, bool dark) override;

private:
    bool m_plus;
};

// Sets a whole number inside a closed range with a minus and a plus button; the value belongs
// to the caller, who is told of every change the dial writes.
class StepDial : public QWidget {
    Q_OBJECT
public:
    StepDial(const QString& label, int value, int lower, int upper, int step,
             std::function<QString(int)> format, QWidget* parent = nullptr);

    int value() const { return m_value; }
    // A value written elsewhere; shown, not reported.
    void setValue(int value);
    // The one way the dial changes the value: clamped into the range, nothing when unchanged.
    void change(int amount);
    // Assistive technology's adjustable actions.
    void increment() { change(m_step); }
    void decrement() { change(-m_step); }
    QString accessibleValue() const { return m_format(m_value); }

    DialButton* minusButton() const { return m_minus; }
    DialButton* plusButton() const { return m_plus; }
    DotMatrixText* readout() const { return m_readout; }
    // A dial that is the point of its screen (the walkthrough's capacity) shows its value in the
    // large lettering of titles, centred between its buttons; others keep the compact one.
    void setProminent(bool prominent);

signals:
    // Written and committed: the caller's binding holds `value` already when this arrives.
    void committed(int value);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    DotScale largeScale() const;
    DotScale smallScale() const;

    bool m_prominent = false;
    int m_value;
    int m_lower;
    int m_upper;
    int m_step;
    std::function<QString(int)> m_format;
    DialButton* m_minus;
    DialButton* m_plus;
    DotMatrixText* m_readout;
};

} // namespace corvantis
