#include "ui/controls/DateChips.h"

#include "ui/controls/DatePopup.h"
#include "ui/controls/MonthGrid.h"
#include "ui/controls/TimeField.h"
#include "ui/design/Motion.h"
#include "util/Clock.h"

#include <QBoxLayout>
#include <QLocale>
#include <QScrollArea>

namespace corvantis {

CalendarChip::CalendarChip(std::optional<QDateTime> date, bool selected, const QString& name, bool withTime,
                           QWidget* parent)
    : QWidget(parent), m_date(std::move(date)), m_selected(selected), m_name(name)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_face = new ChoiceChip(QString(), selected, std::nullopt, true, this);
    layout->addWidget(m_face);
    m_popup = new DatePopup(withTime, this);
    m_popup->setAccessibleName(name);
    connect(m_face, &QAbstractButton::clicked, this, &CalendarChip::open);
    connect(m_popup, &DatePopup::cancelled, this, &CalendarChip::restore);
}

MonthGrid* CalendarChip::calendar() const
{
    return m_popup->grid();
}

bool CalendarChip::isPicking() const
{
    return m_popup->isVisible();
}

void CalendarChip::setDate(std::optional<QDateTime> date)
{
    m_date = std::move(date);
    refresh();
}

void CalendarChip::setSelected(bool selected)
{
    m_selected = selected;
    refresh();
}

void CalendarChip::showPicker()
{
    m_before = m_date;
    // Opened by the keyboard or assistive technology while scrolled out of its sheet's view,
    // the chip comes into view first: the picker stands beside the chip the person sees.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(w)) {
            area->ensureWidgetVisible(this, 0, 12);
            break;
        }
    }
    m_popup->popUp(this);
}

void CalendarChip::restore()
{
    if (m_date == m_before)
        return;
    m_date = m_before;
    refresh();
    emit dateRestored(m_before);
}

QString DateChip::label(const std::optional<QDateTime>& date, const QDateTime& now)
{
    if (!date)
        return QStringLiteral("Pick a day");
    const QDate d = date->toLocalTime().date();
    if (d.year() == now.toLocalTime().date().year())
        return QLocale::c().toString(d, QStringLiteral("MMM d"));
    return QLocale::c().toString(d, QStringLiteral("MMM d, yyyy"));
}

DateChip::DateChip(std::optional<QDateTime> date, bool selected, const QString& name, QWidget* parent)
    : CalendarChip(std::move(date), selected, name, false, parent)
{
    // A day clicked, or chosen with the keys and Return, is the pick: it is written and the
    // picker closes.
    connect(calendar(), &MonthGrid::activated, this, [this](QDate day) {
        const QTime time = m_date ? m_date->toLocalTime().time() : Clock::current().now().time();
        m_date = QDateTime(day, time);
        refresh();
        m_popup->hide();
        emit dateWritten(*m_date);
    });
    refresh();
}

void DateChip::open()
{
    Haptics::shared().tick();
    calendar()->setSelectedDate((m_date ? *m_date : Clock::current().now()).toLocalTime().date());
    showPicker();
    calendar()->setFocus(Qt::PopupFocusReason);
}

void DateChip::refresh()
{
    const QDateTime now = Clock::current().now();
    m_face->setSelected(m_selected);
    m_face->setText(label(m_selected ? m_date : std::nullopt, now));
    m_face->setAccessibleName(m_name + u' ' + label(m_date, now));
    m_face->updateGeometry();
}

QString MomentChip::words(const QDateTime& date)
{
    return QLocale::c().toString(date.toLocalTime(), QStringLiteral("MMM d \u00B7 HH:mm"));
}

MomentChip::MomentChip(std::optional<QDateTime> date, bool selected, const QString& name, QWidget* parent)
    : CalendarChip(std::move(date), selected, name, true, parent)
{
    // Every change is written at once; a day picked in the grid, or Return in either part of
    // the picker, is the pick that closes it.
    const auto pick = [this](QDate day) {
        write(QDateTime(day, timeField()->time()));
        m_popup->hide();
    };
    connect(calendar(), &MonthGrid::activated, this, pick);
    connect(timeField(), &TimeField::submitted, this, [this, pick] {
        if (isPicking())
            pick(calendar()->selectedDate());
    });
    connect(timeField(), &TimeField::timeEdited, this, [this](QTime time) {
        if (isPicking())
            write(QDateTime(calendar()->selectedDate(), time));
    });
    refresh();
}

TimeField* MomentChip::timeField() const
{
    return m_popup->timeField();
}

void MomentChip::open()
{
    Haptics::shared().tick();
    const QDateTime now = Clock::current().now();
    const QDateTime shown = (m_date ? *m_date : now.addSecs(3600)).toLocalTime();
    // Earlier days cannot be picked; the time field takes any hour and minute.
    calendar()->setMinimumDate(now.toLocalTime().date());
    calendar()->setSelectedDate(shown.date());
    timeField()->setTime(shown.time());
    showPicker();
    // The time is what this picker is for: its hours take the first digits typed.
    timeField()->setFocus(Qt::PopupFocusReason);
}

void MomentChip::write(const QDateTime& value)
{
    m_date = value;
    refresh();
    emit dateWritten(value);
}

void MomentChip::refresh()
{
    m_face->setSelected(m_selected);
    m_face->setText(m_selected && m_date ? words(*m_date) : QStringLiteral("Pick a time"));
    m_face->setAccessibleName(m_name + u' ' + (m_date ? words(*m_date) : QStringLiteral("Pick a time")));
}

} // namespace corvantis
