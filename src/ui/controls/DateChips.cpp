#include "ui/controls/DateChips.h"

#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/kit/ViewEnvironment.h"
#include "util/Clock.h"

#include <QBoxLayout>
#include <QCalendarWidget>
#include <QLocale>
#include <QTimeEdit>

namespace corvantis {

namespace {

const QLocale& posix()
{
    static const QLocale l(QLocale::English, QLocale::UnitedStates);
    return l;
}

QWidget* makePopup(QWidget* owner)
{
    auto* popup = new QWidget(owner, Qt::Popup);
    auto* layout = new QVBoxLayout(popup);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    return popup;
}

void showBelow(QWidget* popup, QWidget* chip)
{
    // The picker's accents take the app's orange.
    QPalette pal = popup->palette();
    pal.setColor(QPalette::Highlight,
                 OV::afterburner().resolve(ViewEnvironment::isDarkFor(chip)));
    popup->setPalette(pal);
    popup->adjustSize();
    popup->move(chip->mapToGlobal(QPoint(0, chip->height())));
    popup->show();
}

} // namespace

QString DateChip::label(const std::optional<QDateTime>& date, const QDateTime& now)
{
    if (!date)
        return QStringLiteral("Pick a day");
    const QDate d = date->toLocalTime().date();
    if (d.year() == now.toLocalTime().date().year())
        return posix().toString(d, QStringLiteral("MMM d"));
    return posix().toString(d, QStringLiteral("MMM d, yyyy"));
}

DateChip::DateChip(std::optional<QDateTime> date, bool selected, const QString& name,
                   QWidget* parent)
    : QWidget(parent), m_date(std::move(date)), m_selected(selected), m_name(name)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_face = new ChoiceChip(QString(), selected, std::nullopt, true, this);
    layout->addWidget(m_face);
    m_popup = makePopup(this);
    m_calendar = new QCalendarWidget(m_popup);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_popup->layout()->addWidget(m_calendar);
    connect(m_calendar, &QCalendarWidget::clicked, this, [this](QDate day) {
        const QTime time = m_date ? m_date->toLocalTime().time() : Clock::current().now().time();
        m_date = QDateTime(day, time);
        refresh();
        emit dateWritten(*m_date);
    });
    connect(m_face, &QAbstractButton::clicked, this, &DateChip::open);
    refresh();
}

void DateChip::open()
{
    Haptics::shared().tick();
    m_calendar->setSelectedDate(
        (m_date ? *m_date : Clock::current().now()).toLocalTime().date());
    showBelow(m_popup, this);
}

bool DateChip::isPicking() const
{
    return m_popup->isVisible();
}

void DateChip::setDate(std::optional<QDateTime> date)
{
    m_date = std::move(date);
    refresh();
}

void DateChip::setSelected(bool selected)
{
    m_selected = selected;
    refresh();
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
    return posix().toString(date.toLocalTime(), QStringLiteral("MMM d \u00B7 HH:mm"));
}

MomentChip::MomentChip(std::optional<QDateTime> date, bool selected, const QString& name,
                       QWidget* parent)
    : QWidget(parent), m_date(std::move(date)), m_selected(selected), m_name(name)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_face = new ChoiceChip(QString(), selected, std::nullopt, true, this);
    layout->addWidget(m_face);
    m_popup = makePopup(this);
    m_calendar = new QCalendarWidget(m_popup);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_time = new QTimeEdit(m_popup);
    m_time->setDisplayFormat(QStringLiteral("HH:mm"));
    m_popup->layout()->addWidget(m_calendar);
    m_popup->layout()->addWidget(m_time);
    connect(m_calendar, &QCalendarWidget::clicked, this,
            [this](QDate day) { write(QDateTime(day, m_time->time())); });
    connect(m_time, &QTimeEdit::timeChanged, this, [this](QTime time) {
        if (isPicking())
            write(QDateTime(m_calendar->selectedDate(), time));
    });
    connect(m_face, &QAbstractButton::clicked, this, &MomentChip::open);
    refresh();
}

void MomentChip::open()
{
    Haptics::shared().tick();
    const QDateTime now = Clock::current().now();
    const QDateTime shown = (m_date ? *m_date : now.addSecs(3600)).toLocalTime();
    // Earlier days cannot be picked; the time field takes any hour and minute.
    m_calendar->setMinimumDate(now.toLocalTime().date());
    m_calendar->setSelectedDate(shown.date());
    {
        const QSignalBlocker quiet(m_time);
        m_time->setTime(shown.time());
    }
    showBelow(m_popup, this);
}

void MomentChip::write(const QDateTime& value)
{
    m_date = value;
    refresh();
    emit dateWritten(value);
}

bool MomentChip::isPicking() const
{
    return m_popup->isVisible();
}

void MomentChip::setDate(std::optional<QDateTime> date)
{
    m_date = std::move(date);
    refresh();
}

void MomentChip::setSelected(bool selected)
{
    m_selected = selected;
    refresh();
}

void MomentChip::refresh()
{
    m_face->setSelected(m_selected);
    m_face->setText(m_selected && m_date ? words(*m_date) : QStringLiteral("Pick a time"));
    m_face->setAccessibleName(m_name + u' ' +
                              (m_date ? words(*m_date) : QStringLiteral("Pick a time")));
}

} // namespace corvantis
