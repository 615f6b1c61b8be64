#pragma once

#include "ui/controls/ChipRow.h"

#include <QDateTime>
#include <optional>

namespace corvantis {

class DatePopup;
class MonthGrid;
class TimeField;

// What the day chip and the moment chip share: the chip face, the picker it opens beside itself
// with a month grid in it, and the date it shows, written the moment it changes. Escape in the
// picker takes back what was done since it opened: the date from before is put back and told.
class CalendarChip : public QWidget {
    Q_OBJECT
public:
    std::optional<QDateTime> date() const { return m_date; }
    void setDate(std::optional<QDateTime> date);
    void setSelected(bool selected);
    bool isPicking() const;
    ChoiceChip* face() const { return m_face; }
    DatePopup* popup() const { return m_popup; }
    MonthGrid* calendar() const;
    virtual void open() = 0;

signals:
    void dateWritten(QDateTime date);
    // Escape put back the date the chip held when its picker opened (none when it held none).
    void dateRestored(std::optional<QDateTime> date);

protected:
    CalendarChip(std::optional<QDateTime> date, bool selected, const QString& accessibilityName,
                 bool withTime, QWidget* parent);
    // The face anew from the date, the selection and the name.
    virtual void refresh() = 0;
    // Notes the date to go back to, places the picker beside the chip and shows it.
    void showPicker();

    std::optional<QDateTime> m_date;
    bool m_selected;
    QString m_name;
    ChoiceChip* m_face;
    DatePopup* m_popup;

private:
    void restore();

    std::optional<QDateTime> m_before;
};

// A chip that shows a picked day ("Jan 5", or "Jan 5, 2027" in another year) or "Pick a day",
// and opens a month grid; a pick is written at once and closes the picker, as Escape does.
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

// A chip for a day and a time ("Jan 5 · 14:30" or "Pick a time"); its month grid starts today
// and a time field sits under it, taking the digits typed. Every change is written at once; a
// day picked or Return closes the picker, and Escape closes it with the moment from before.
class MomentChip : public CalendarChip {
    Q_OBJECT
public:
    MomentChip(std::optional<QDateTime> date, bool selected, const QString& accessibilityName,
               QWidget* parent = nullptr);

    static QString words(const QDateTime& date);

    TimeField* timeField() const;
    void open() override;

private:
    void refresh() override;
    void write(const QDateTime& value);
};

} // namespace corvantis
