#pragma once

#include "ui/controls/ChipRow.h"

#include <QDateTime>
#include <optional>

class QCalendarWidget;
class QTimeEdit;

namespace corvantis {

// A chip that shows a picked day ("Jan 5", or "Jan 5, 2027" in another year) or "Pick a day",
// and opens a calendar; a pick is written at once and closes the picker, as Escape does.
class DateChip : public QWidget {
    Q_OBJECT
public:
    DateChip(std::optional<QDateTime> date, bool selected, const QString& accessibilityName,
             QWidget* parent = nullptr);

    static QString label(const std::optional<QDateTime>& date, const QDateTime& now);

    std::optional<QDateTime> date() const { return m_date; }
    void setDate(std::optional<QDateTime> date);
    void setSelected(bool selected);
    bool isPicking() const;
    ChoiceChip* face() const { return m_face; }
    QCalendarWidget* calendar() const { return m_calendar; }
    void open();

signals:
    void dateWritten(QDateTime date);

private:
    void refresh();

    std::optional<QDateTime> m_date;
    bool m_selected;
    QString m_name;
    ChoiceChip* m_face;
    QWidget* m_popup;
    QCalendarWidget* m_calendar;
};

// A chip for a day and a time ("Jan 5 · 14:30" or "Pick a time"); its calendar starts today
// and a time field sits under it, taking the digits typed. Every change is written at once; a
// day picked or Return closes the picker, and Escape closes it alone.
class MomentChip : public QWidget {
    Q_OBJECT
public:
    MomentChip(std::optional<QDateTime> date, bool selected, const QString& accessibilityName,
               QWidget* parent = nullptr);

    static QString words(const QDateTime& date);

    std::optional<QDateTime> date() const { return m_date; }
    void setDate(std::optional<QDateTime> date);
    void setSelected(bool selected);
    bool isPicking() const;
    ChoiceChip* face() const { return m_face; }
    QCalendarWidget* calendar() const { return m_calendar; }
    QTimeEdit* timeField() const { return m_time; }
    void open();

signals:
    void dateWritten(QDateTime date);

private:
    void refresh();
    void write(const QDateTime& value);

    std::optional<QDateTime> m_date;
    bool m_selected;
    QString m_name;
    ChoiceChip* m_face;
    QWidget* m_popup;
    QCalendarWidget* m_calendar;
    QTimeEdit* m_time;
};

} // namespace corvantis
