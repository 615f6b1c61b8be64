#pragma once

#include "ui/controls/ChipRow.h"

#include <QDateTime>
#include <optional>

class QCalendarWidget;
class QTimeEdit;

namespace corvantis {

// What the day chip and the moment chip share: the chip face, the picker window it opens under
// itself with a calendar in it, and the date it shows, written the moment it changes.
class CalendarChip : public QWidget {
    Q_OBJECT
public:
    std::optional<QDateTime> date() const { return m_date; }
    void setDate(std::optional<QDateTime> date);
    void setSelected(bool selected);
    bool isPicking() const;
    ChoiceChip* face() const { return m_face; }
    QCalendarWidget* calendar() const { return m_calendar; }
    virtual void open() = 0;

signals:
    void dateWritten(QDateTime date);

protected:
    CalendarChip(std::optional<QDateTime> date, bool selected, const QString& accessibilityName,
                 QWidget* parent);
    // The face anew from the date, the selection and the name.
    virtual void refresh() = 0;
    // Places the picker under the chip and shows it.
    void showPicker();

    std::optional<QDateTime> m_date;
    bool m_selected;
    QString m_name;
    ChoiceChip* m_face;
    QWidget* m_popup;
    QCalendarWidget* m_calendar;
};

// A chip that shows a picked day ("Jan 5", or "Jan 5, 2027" in another year) or "Pick a day",
// and opens a calendar; a pick is written at once and closes the picker, as Escape does.
class DateChip : public CalendarChip {
    Q_OBJECT
public:
    DateChip(std::optional<QDateTime> date, bool selected, const QString& accessibilityName,
             QWidget* parent = nullptr);

    static QString label(const std::optional<QDateTime>& date, const QDateTime& now);

    void open() override;

private:
    void refresh() override;
};

// A chip for a day and a time ("Jan 5 · 14:30" or "Pick a time"); its calendar starts today
// and a time field sits under it, taking the digits typed. Every change is written at once; a
// day picked or Return closes the picker, and Escape closes it alone.
class MomentChip : public CalendarChip {
    Q_OBJECT
public:
    MomentChip(std::optional<QDateTime> date, bool selected, const QString& accessibilityName,
               QWidget* parent = nullptr);

    static QString words(const QDateTime& date);

    QTimeEdit* timeField() const { return m_time; }
    void open() override;

private:
    void refresh() override;
    void write(const QDateTime& value);

    QTimeEdit* m_time;
};

} // namespace corvantis
