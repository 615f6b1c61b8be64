#pragma once

#include <QList>
#include <QRect>
#include <QWidget>

namespace corvantis {

class MonthGrid;
class TimeField;

// The window a date or time chip opens: a month grid, and for a moment a time field under it,
// on the page ground with a hairline edge. It opens beside its chip where it stays whole on the
// screen and leaves the window's marked action rows in view. Escape reports a cancel and closes
// it alone: a sheet's Escape shortcut would otherwise reach through it and close the sheet.
class DatePopup : public QWidget {
    Q_OBJECT
public:
    DatePopup(bool withTime, QWidget* owner);

    MonthGrid* grid() const { return m_grid; }
    TimeField* timeField() const { return m_time; }

    // Sizes the popup and shows it beside `anchor`.
    void popUp(const QWidget* anchor);

    // Marks a row a picker opened in the same window must leave in view (a sheet's Save and
    // Cancel); a visible marked widget is kept clear of every picker.
    static void keepInView(QWidget* widget);
    // Where a popup of `size` stands beside `anchor` (global coordinates): below it, else above,
    // else to its right, else to its left, the first place whole inside `bounds` that covers
    // none of `keepClear`; failing all, the place inside `bounds` that covers the least of them.
    static QRect placement(const QRect& anchor, const QSize& size, const QRect& bounds,
                           const QList<QRect>& keepClear);
    static constexpr int gap = 6;

signals:
    // Escape: whatever the person did in the popup is to be taken back.
    void cancelled();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    MonthGrid* m_grid;
    TimeField* m_time = nullptr;
};

} // namespace corvantis
