#pragma once

#include "planning/WeekLoad.h"
#include "ui/design/Color.h"

#include <QWidget>

namespace corvantis {

// "The week": one narrow load bar per projected day with the day's short name under it, coloured
// by how full the day is. Hovering a day shows its planned titles.
class WeekRow : public QWidget {
    Q_OBJECT
public:
    explicit WeekRow(const WeekLoad& week, QWidget* parent = nullptr);

    void setWeek(const WeekLoad& week);
    const WeekLoad& week() const { return m_week; }

    static const Color& warm();
    // Bone to 80 %, warm to 100 %, ignition beyond.
    static const Color& loadColor(qint64 percent);
    QList<QWidget*> cells() const;

private:
    void rebuild();

    WeekLoad m_week;
};

} // namespace corvantis
