#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace corvantis {

// How full each of the next seven days will be.
struct WeekLoad {
    struct Day {
        QDate date;
        QString name; // "MON" ... "SUN"
        bool isToday = false;
        qint64 plannedMinutes = 0;
        qint64 capacityMinutes = 0;
        int deadlines = 0;
        QStringList titles;

        // "Tue 7 Jan · 3h 30m of 4h · 2 due", or "Mon 6 Jan · nothing planned".
        QString headline() const;
        // The headline, then up to eight titles and "and N more", one per line.
        QString summary() const;

        friend bool operator==(const Day&, const Day&) = default;
    };

    QList<Day> days;

    // Planned over capacity in percent, rounded half away from zero, capped at 999.
    static qint64 percent(qint64 planned, qint64 capacity);
    // "Mon 6 Jan"
    static QString dayLabel(const QDate& date);

    friend bool operator==(const WeekLoad&, const WeekLoad&) = default;
};

} // namespace corvantis
