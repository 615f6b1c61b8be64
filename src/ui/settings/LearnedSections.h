#pragma once

#include "records/WorkHours.h"

#include <QWidget>

class QVBoxLayout;

namespace corvantis {

class DotToggle;
class DotMatrixText;
class Hint;
class ScheduleStore;

// "calibration": what the planner learned of the person's pace and the agents', per project,
// from done.md and the pins of memory.md. Read-only.
class CalibrationSection : public QWidget {
    Q_OBJECT
public:
    explicit CalibrationSection(ScheduleStore& store, QWidget* parent = nullptr);
    void refresh();
    // The rows as shown: name, reading, whether it packs the day.
    struct Shown {
        QString name;
        QString reading;
        bool packs = false;
    };
    QList<Shown> shown() const { return m_shown; }

private:
    ScheduleStore& m_store;
    QVBoxLayout* m_rows = nullptr;
    QList<Shown> m_shown;
};

// "reminders": the learned working hours and the morning digest switch.
class RemindersSection : public QWidget {
    Q_OBJECT
public:
    explicit RemindersSection(ScheduleStore& store, QWidget* parent = nullptr);
    void refresh();
    static QString workHoursHint(const WorkHours::Reading& reading);
    static QString hoursText(const QList<int>& peaks);
    // The hour the digest banner comes at: the first peak, else 10.
    static int digestHour(const WorkHours::Reading& reading);

    DotToggle* digestToggle() const { return m_digest; }
    QString shownHours() const;
    QString shownHint() const;

private:
    ScheduleStore& m_store;
    DotMatrixText* m_hours = nullptr;
    Hint* m_hint = nullptr;
    DotToggle* m_digest = nullptr;
};

} // namespace corvantis
