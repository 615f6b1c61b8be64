#pragma once

#include "ui/design/Color.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QWidget>
#include <optional>

namespace corvantis {

// A year of daily counts as a contribution calendar: a column per week, a row per weekday,
// month names above, weekday names beside, a total and hover readout, and a legend.
class YearGrid : public QWidget {
    Q_OBJECT
public:
    enum class Feed { corvantis, github };
    static QString unit(Feed feed, int n);
    static QString totalWord(Feed feed);
    static Color ink(Feed feed);
    // The opacity of the feed's ink for a count; none for the unlit shade of 0.
    static std::optional<double> shade(int count);

    struct Day {
        QDate date;
        QString key;
        int count = 0;
        friend bool operator==(const Day&, const Day&) = default;
    };
    struct Month {
        int column = 0;
        QDate date;
        friend bool operator==(const Month&, const Month&) = default;
    };

    // The grid's arithmetic, for a given today and first weekday.
    struct Layout {
        QDate today;
        Qt::DayOfWeek firstWeekday = Qt::Sunday;
        int weeks = 0;
        QDate origin() const;
        std::optional<Day> dayAt(int column, int row, const QHash<QString, int>& counts) const;
        int total(const QHash<QString, int>& counts) const;
        QList<Month> months() const;
        // Row labels: three-letter weekday names on rows 1, 3 and 5, empty otherwise.
        QString weekdayLabel(int row) const;
    };

    YearGrid(QHash<QString, int> counts, Feed feed, int weeks, double cell, double kerf,
             QWidget* parent = nullptr);

    // Pins the grid's today and first weekday (previews and tests); by default both come from
    // the app clock and the locale at every paint.
    void setCalendar(QDate today, Qt::DayOfWeek firstWeekday);
    Layout layout() const;
    double pitch() const { return m_cell * (1 + m_kerf); }
    std::optional<Day> hovered() const { return m_hovered; }
    QString headerTotal() const;
    QString hoverText() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QRectF gridRect() const;

    QHash<QString, int> m_counts;
    Feed m_feed;
    int m_weeks;
    double m_cell;
    double m_kerf;
    std::optional<QDate> m_today;
    std::optional<Qt::DayOfWeek> m_firstWeekday;
    std::optional<Day> m_hovered;
};

} // namespace corvantis
