#include "ui/controls/DateChips.h"

#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/kit/ViewEnvironment.h"
#include "util/Clock.h"

#include <QBoxLayout>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QTimeEdit>
#include <functional>

namespace corvantis {

namespace {

const QLocale& posix()
{
    static const QLocale l(QLocale::English, QLocale::UnitedStates);
    return l;
}

// The picker's window. Escape closes it alone: a sheet's Escape shortcut reaches through a popup
// to its owner's window, and would close the sheet with every edit in it instead.
class PickerPopup : public QWidget {
public:
    explicit PickerPopup(QWidget* owner) : QWidget(owner, Qt::Popup)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 12, 12, 12);
        layout->setSpacing(8);
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::ShortcutOverride &&
            static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cancel)) {
            event->accept();
            return true;
        }
        return QWidget::event(event);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->matches(QKeySequence::Cancel)) {
            hide();
            return;
        }
        QWidget::keyPressEvent(event);
    }
};

// Hours and minutes typed as on a clock's face: a click selects the part under it, so the
// digits typed next replace it (a stock time field puts a caret there and refuses the digits
// beside the old ones), and Return takes the time.
class TimeField : public QTimeEdit {
public:
    explicit TimeField(QWidget* parent) : QTimeEdit(parent)
    {
        setDisplayFormat(QStringLiteral("HH:mm"));
        lineEdit()->installEventFilter(this);
    }
    std::function<void()> onReturn;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease && !lineEdit()->hasSelectedText()) {
            // The caret sits where the click put it; the part it is in is the one meant.
            const int colon = lineEdit()->text().indexOf(u':');
            setSelectedSection(colon >= 0 && lineEdit()->cursorPosition() > colon ? MinuteSection : HourSection);
        }
        return QTimeEdit::eventFilter(watched, event);
    }
    void focusInEvent(QFocusEvent* event) override
    {
        QTimeEdit::focusInEvent(event);
        if (event->reason() != Qt::MouseFocusReason)
            setSelectedSection(HourSection);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        const bool commit = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        QTimeEdit::keyPressEvent(event);
        if (commit && onReturn)
            onReturn();
    }
};

} // namespace

CalendarChip::CalendarChip(std::optional<QDateTime> date, bool selected, const QString& name,
                           QWidget* parent)
    : QWidget(parent), m_date(std::move(date)), m_selected(selected), m_name(name)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_face = new ChoiceChip(QString(), selected, std::nullopt, true, this);
    layout->addWidget(m_face);
    m_popup = new PickerPopup(this);
    m_calendar = new QCalendarWidget(m_popup);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_popup->layout()->addWidget(m_calendar);
    connect(m_face, &QAbstractButton::clicked, this, &CalendarChip::open);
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
    // The picker's accents take the app's orange.
    QPalette pal = m_popup->palette();
    pal.setColor(QPalette::Highlight,
                 OV::afterburner().resolve(ViewEnvironment::isDarkFor(this)));
    m_popup->setPalette(pal);
    m_popup->adjustSize();
    m_popup->move(mapToGlobal(QPoint(0, height())));
    m_popup->show();
}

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
    : CalendarChip(std::move(date), selected, name, parent)
{
    // A day clicked, or chosen with the keys and Return, is the pick: it is written and the
    // picker closes.
    const auto pick = [this](QDate day) {
        const QTime time = m_date ? m_date->toLocalTime().time() : Clock::current().now().time();
        m_date = QDateTime(day, time);
        refresh();
        m_popup->hide();
        emit dateWritten(*m_date);
    };
    connect(m_calendar, &QCalendarWidget::clicked, this, pick);
    connect(m_calendar, &QCalendarWidget::activated, this, pick);
    refresh();
}

void DateChip::open()
{
    Haptics::shared().tick();
    m_calendar->setSelectedDate(
        (m_date ? *m_date : Clock::current().now()).toLocalTime().date());
    showPicker();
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
    : CalendarChip(std::move(date), selected, name, parent)
{
    auto* time = new TimeField(m_popup);
    m_time = time;
    m_popup->layout()->addWidget(m_time);
    // Every change is written at once; a day picked in the calendar, or Return in either
    // picker, is the pick that closes it.
    const auto pick = [this](QDate day) {
        write(QDateTime(day, m_time->time()));
        m_popup->hide();
    };
    connect(m_calendar, &QCalendarWidget::clicked, this, pick);
    connect(m_calendar, &QCalendarWidget::activated, this, pick);
    time->onReturn = [this, pick] {
        if (isPicking())
            pick(m_calendar->selectedDate());
    };
    connect(m_time, &QTimeEdit::timeChanged, this, [this](QTime time) {
        if (isPicking())
            write(QDateTime(m_calendar->selectedDate(), time));
    });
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
    showPicker();
    // The time is what this picker is for: its hours take the first digits typed.
    m_time->setFocus(Qt::PopupFocusReason);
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
    m_face->setAccessibleName(m_name + u' ' +
                              (m_date ? words(*m_date) : QStringLiteral("Pick a time")));
}

} // namespace corvantis
