#pragma once

#include "ui/controls/PressableButton.h"

#include <QDate>
#include <QWidget>
#include <optional>

namespace corvantis {

// The step back or on of a month grid: a drawn chevron on the control surface, 28 by 24.
class MonthStepButton : public PressableButton {
    Q_OBJECT
public:
    MonthStepButton(bool forward, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {28, 24}; }
    bool isForward() const { return m_forward; }

protected:
    void paintFace(QPainter& painter, bool dark) override;

private:
    bool m_forward;
};

// One month of days to pick one from: the month's name with a step back and a step on beside
// it, the weekdays, and the month's days in six weeks' rows, drawn in the design system's tokens. The chosen day
// is the keyboard's cursor too, and the month shown is always the chosen day's: the arrows move
// it by a day or a week, Page Up and Page Down (or the step buttons) by a month, Home and End to
// the month's ends, and Return or a click picks it. Days before the lower limit stay unlit.
class MonthGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int cellWidth = 34;
    static constexpr int cellHeight = 30;
    static constexpr int headerHeight = 32;
    static constexpr int weekdayHeight = 22;

    explicit MonthGrid(QWidget* parent = nullptr);

    QDate selectedDate() const { return m_selected; }
    // Shows the day's month with the day chosen, no earlier than the lower limit; reports nothing.
    void setSelectedDate(QDate date);
    std::optional<QDate> minimumDate() const { return m_minimum; }
    void setMinimumDate(std::optional<QDate> date);
    // Pins the first column's weekday (previews and tests); by default the locale's.
    void setFirstWeekday(Qt::DayOfWeek day);
    Qt::DayOfWeek firstWeekday() const;

    // Moves the chosen day by whole months, as the step buttons and Page Up and Down do.
    void stepMonth(int months);
    int shownYear() const { return m_selected.year(); }
    int shownMonth() const { return m_selected.month(); }
    // "March 2026".
    QString title() const;

    // Geometry, for the keyboard, the mouse and tests.
    QDate firstShownDay() const;
    QRect cellRect(QDate date) const; // empty for a day of another month
    std::optional<QDate> dateAt(QPoint point) const; // the month's day drawn there

    bool isPickable(QDate date) const;
    QRect titleRect() const;
    MonthStepButton* previousButton() const { return m_previous; }
    MonthStepButton* nextButton() const { return m_next; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // A day picked: clicked, or chosen and Return pressed.
    void activated(QDate date);
    // The chosen day moved by the keys or a month step.
    void selectionChanged(QDate date);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void moveTo(QDate date);
    void refreshSteps();
    QDate clamped(QDate date) const;
    int gridTop() const { return headerHeight + weekdayHeight; }

    QDate m_selected;
    std::optional<QDate> m_minimum;
    std::optional<Qt::DayOfWeek> m_firstWeekday;
    std::optional<QDate> m_hovered;
    int m_wheel = 0;
    MonthStepButton* m_previous;
    MonthStepButton* m_next;
};

} // namespace corvantis
