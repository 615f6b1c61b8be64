/*
 * Fills two settings sections from the schedule store: one row per calibration entry, and the
 * working hours with the morning digest switch. Each constructor builds the lasting widgets and
 * then calls refresh, which reads the store and shows its values. CalibrationSection throws its
 * rows away and builds new ones on each refresh, while RemindersSection keeps its widgets and
 * changes what they show. Neither section connects to the store's signals, so its owner has to
 * call refresh after a change made elsewhere.
 */
#include "ui/settings/LearnedSections.h"

#include "planning/CalibrationPanel.h"
#include "store/ScheduleStore.h"
#include "ui/calls/AgentHookupControl.h"
#include "ui/design/DotMatrixText.h"
#include "ui/design/InkLabel.h"
#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/design/Typeface.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace corvantis {

namespace {

const DotScale kReadingScale{1.4, 0.6, 2};

// The fixed width makes whatever follows the name start at the same x in each row, however long
// the name is.
InkLabel* rowName(const QString& text, QWidget* parent)
{
    auto* name = new InkLabel(text, OV::chalk(), parent);
    name->setFont(Typeface::system(12, QFont::Medium));
    name->setFixedWidth(128);
    return name;
}

} // namespace

CalibrationSection::CalibrationSection(ScheduleStore& store, QWidget* parent) : QWidget(parent), m_store(store)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(12);
    column->addLayout(m_rows);
    column->addWidget(new Hint(QStringLiteral("Worked out from done.md each time Corvantis reads it, never written "
                                              "back. To pin a project, add a line like \u201C- Atlas: 1.2\u201D under "
                                              "## Calibration in memory.md, or ask your agent."),
                               OV::whisper(), this));
    // Needs m_rows to exist and be in the layout, so it comes last.
    refresh();
}

void CalibrationSection::refresh()
{
    // takeAt hands the layout item to the caller but does not delete the widget in it, so both are
    // released here. The widget is read from the item before the item is deleted, and it goes
    // through deleteLater so that events still pending for it can finish first.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    // Cleared and refilled along with the widgets, so that shown() lists the same rows in the same
    // order as the screen.
    m_shown.clear();
    for (const CalibrationPanel::Row& r : CalibrationPanel::rows(m_store.context())) {
        auto* row = new QWidget(this);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(rowName(r.name, row), 0, Qt::AlignVCenter);
        // The ink tells the two kinds of row apart: burn ink for a row that packs the day, plain
        // smoke for one that does not.
        auto* reading = new DotMatrixText(r.reading, kReadingScale,
                                          r.packs ? DotInk::burnInk() : DotInk::solid(OV::smoke()), std::nullopt,
                                          false, 1, row);
        // The reading sits in a box of fixed width so the hints line up: 128 for the name, 8 of
        // space, 48 for the box and 8 more put each hint at x = 192.
        auto* readingBox = new QWidget(row);
        readingBox->setFixedWidth(48);
        auto* rb = new QHBoxLayout(readingBox);
        rb->setContentsMargins(0, 0, 0, 0);
        rb->addWidget(reading, 0, Qt::AlignLeft | Qt::AlignVCenter);
        line->addWidget(readingBox, 0, Qt::AlignVCenter);
        line->addWidget(new Hint(r.hint, OV::smoke(), row), 1, Qt::AlignVCenter);
        m_rows->addWidget(row);
        m_shown.append({r.name, r.reading, r.packs});
    }
}

RemindersSection::RemindersSection(ScheduleStore& store, QWidget* parent) : QWidget(parent), m_store(store)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* hoursRow = new QHBoxLayout;
    hoursRow->setSpacing(8);
    hoursRow->addWidget(rowName(QStringLiteral("Working hours"), this), 0, Qt::AlignVCenter);
    // Starts empty, as the hint and the digest detail do; the refresh at the end of the
    // constructor supplies the text.
    m_hours = new DotMatrixText(QString(), kReadingScale, DotInk::solid(OV::smoke()), std::nullopt, false, 1, this);
    hoursRow->addWidget(m_hours, 0, Qt::AlignVCenter);
    hoursRow->addStretch(1);
    column->addLayout(hoursRow);
    m_hint = new Hint(QString(), OV::whisper(), this);
    column->addWidget(m_hint);
    m_digest = new DotToggle(QStringLiteral("morning digest"), QString(), this);
    column->addWidget(m_digest);
    column->addWidget(new Hint(QStringLiteral("A task rings only when it carries a reminder \u2014 you set one in the "
                                              "task, or your agent does when a task is time-sensitive. This computer "
                                              "shows it first; your iPhone rings if you're away from it."),
                               OV::whisper(), this));
    connect(m_digest, &QAbstractButton::clicked, this, [this] {
        Haptics::shared().tick();
        Haptics::shared().tick();
        // The switch shows what memory.md holds: a refused write leaves it where it was, and
        // the store's notice says why.
        m_store.setReminderDigest(!m_store.reminderDigest());
        refresh();
    });
    // refresh uses m_hours, m_hint and m_digest without a null check, so it can run only after all
    // three are made.
    refresh();
}

// Explains where the hours came from. The learned text takes the window in days first and the
// number of moments second, so the order of the arg calls matters; the other two name the number
// of closed tasks needed before learning starts.
QString RemindersSection::workHoursHint(const WorkHours::Reading& reading)
{
    switch (reading.source) {
    case WorkHours::Source::learned:
        return QStringLiteral("When work gets closed most \u2014 your own ticks and your agents' \u2014 over the last %1 "
                              "days (%2 moments). Agents place reminders here.")
            .arg(WorkHours::window)
            .arg(reading.count);
    case WorkHours::Source::deepWork:
        return QStringLiteral("From your deep-work setting until there are %1 closed tasks to learn from.")
            .arg(WorkHours::minimum);
    case WorkHours::Source::fallback:
        return QStringLiteral("A default until there are %1 closed tasks to learn from.").arg(WorkHours::minimum);
    }
    // A source with no case above gives an empty hint.
    return {};
}

// Peaks 9 and 14 give "09:00 14:00"; an empty list gives an empty string. The order is the list's
// own, with no sorting.
QString RemindersSection::hoursText(const QList<int>& peaks)
{
    QStringList parts;
    for (int h : peaks)
        parts << QString::asprintf("%02d:00", h);
    return parts.join(u' ');
}

// Takes the first peak as listed, not the earliest: 14 followed by 9 gives 14. The empty check has
// to come first, since first() needs an element.
int RemindersSection::digestHour(const WorkHours::Reading& reading)
{
    return reading.peaks.isEmpty() ? 10 : reading.peaks.first();
}

QString RemindersSection::shownHours() const
{
    return m_hours->text();
}

QString RemindersSection::shownHint() const
{
    return m_hint->text();
}

// Hours, hint and digest detail all come from one reading, so they agree with each other. Peaks 9
// and 14 show both hours and promise the banner at 09:00. With no peaks the hours are blank, yet
// the detail still names 10:00.
void RemindersSection::refresh()
{
    const WorkHours::Reading& reading = m_store.workHours();
    m_hours->setText(hoursText(reading.peaks));
    m_hint->setText(workHoursHint(reading));
    const QString detail = QStringLiteral("On a day something is due, one banner at ") +
                           QString::asprintf("%02d:00", digestHour(reading)) + QStringLiteral(" with what it is");
    m_digest->setDetail(detail);
    // The switch is set from the store and not from the click, so it shows the stored setting
    // after each refresh.
    m_digest->setOn(m_store.reminderDigest());
}

} // namespace corvantis
