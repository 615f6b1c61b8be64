/*
 * Turns a task into the row of chips on its card in two stages. of() decides which facts earn a
 * chip and stores them as raw values in display order; makeView() then builds a widget for one
 * chip. Step, note and agent chips get widgets of their own, while the other kinds pass through
 * look(), which settles words, ink and help without touching a widget. The current time is handed
 * in as an argument throughout, so the same task and time give the same chips.
 */
#include "ui/task/CardChips.h"
#include "ui/kit/PlainText.h"

#include "ui/task/DayDots.h"
#include "records/DurationParser.h"
#include "records/TaskSteps.h"
#include "ui/controls/MetaTags.h"
#include "ui/design/DotMatrixText.h"
#include "ui/design/OV.h"
#include "ui/design/PixelIcon.h"
#include "ui/design/ProjectInk.h"
#include "ui/design/TechChip.h"

#include <QLocale>
#include <QPainter>
#include "ui/kit/ViewEnvironment.h"
#include <cmath>
#include <algorithm>

namespace corvantis {

namespace {

// The C locale keeps month and weekday names in English whatever the system language, matching the
// fixed English words around them. It is built on first use and shared by the three formatters
// below.
const QLocale& posix()
{
    static const QLocale c = QLocale::c();
    return c;
}

QString monthDay(QDate date)
{
    return posix().toString(date, QStringLiteral("MMM d"));
}

// Converts to local time first, so a moment stored in UTC still shows the hour on the user's
// clock.
QString clock(const QDateTime& t)
{
    return posix().toString(t.toLocalTime().time(), QStringLiteral("HH:mm"));
}

QString weekday(QDate date)
{
    return posix().toString(date, QStringLiteral("ddd"));
}

// An empty string counts as absent, so a blank name gives no chip.
bool hasText(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}

// "2/5" in dots, centred in an 18-point frame; one element that says "2 of 5 steps done".
class StepReading : public QWidget {
public:
    // Text, ink and spoken name are fixed here, so a changed count needs a new widget. The burn
    // ink marks a finished list, such as 5/5; 2/5 stays in smoke.
    StepReading(qint64 done, qint64 total, QWidget* parent)
        : QWidget(parent), m_text(QStringLiteral("%1/%2").arg(done).arg(total)),
          m_ink(done == total ? DotInk::burnInk() : DotInk::solid(OV::smoke()))
    {
        setAccessibleName(QStringLiteral("%1 of %2 steps done").arg(done).arg(total));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        // Rounded up because a fractional dot width cut down to an int would clip the last column.
        return {int(std::ceil(DotMatrix::size(m_text, DayDots::micro()).width())), 18};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const double y = (height() - DayDots::micro().glyphHeight()) / 2;
        DotMatrix::paint(p, QPointF(0, y), m_text, DayDots::micro(), m_ink, std::nullopt, false,
                         ViewEnvironment::isDarkFor(this), 1);
    }

private:
    QString m_text;
    DotInk m_ink;
};

} // namespace

namespace CardChips {

namespace {
CardChip chipOf(CardChip::Kind kind)
{
    CardChip c;
    c.kind = kind;
    return c;
}
} // namespace

QList<CardChip> of(const TodoItem& task, const QDateTime& now)
{
    QList<CardChip> out;
    // Gates the reminder and started chips, which only concern a task still to be done. The
    // deadline, priority and other chips stay on a completed task.
    const bool open = !task.isCompleted;
    if (task.project) {
        CardChip c = chipOf(CardChip::Kind::project);
        c.text = *task.project;
        out << c;
    }
    if (task.priority) {
        CardChip c = chipOf(CardChip::Kind::priority);
        c.number = *task.priority;
        out << c;
    }
    if (task.deadline) {
        CardChip c = chipOf(CardChip::Kind::deadline);
        c.date = *task.deadline;
        out << c;
    }
    if (task.block) {
        CardChip c = chipOf(CardChip::Kind::block);
        c.block = task.block;
        out << c;
    }
    // The moment must lie strictly ahead of now; a reminder due exactly now gets no chip.
    if (open && task.remindAt() && *task.remindAt() > now) {
        CardChip c = chipOf(CardChip::Kind::remind);
        c.moment = *task.remindAt();
        out << c;
    }
    if (task.repeatRule()) {
        CardChip c = chipOf(CardChip::Kind::repeats);
        c.rule = task.repeatRule();
        out << c;
        // A completed repeating task names the day it comes back. Nesting this in the repeat
        // branch puts the date right after the repeat chip and keeps it off tasks that were merely
        // deferred.
        if (task.isCompleted && task.deferUntil) {
            CardChip next = chipOf(CardChip::Kind::nextDate);
            next.date = *task.deferUntil;
            out << next;
        }
    }
    if (const auto progress = TaskSteps::progress(task.notes)) {
        CardChip c = chipOf(CardChip::Kind::steps);
        c.number = progress->done;
        c.total = progress->total;
        out << c;
    }
    if (!task.attachments().isEmpty()) {
        CardChip c = chipOf(CardChip::Kind::attach);
        c.number = task.attachments().size();
        out << c;
    }
    // Steps are stored among the notes, so they are subtracted to avoid counting them twice: 5
    // notes of which 2 are steps give a count of 3, and notes made up of steps alone give no chip.
    const qsizetype plain = task.notes.size() - TaskSteps::steps(task.notes).size();
    if (plain > 0) {
        CardChip c = chipOf(CardChip::Kind::notes);
        c.number = plain;
        out << c;
    }
    if (hasText(task.addedBy())) {
        CardChip c = chipOf(CardChip::Kind::agent);
        c.text = *task.addedBy();
        out << c;
    }
    // One or two moves go unmentioned; the chip starts at the third.
    if (task.carried() >= 3) {
        CardChip c = chipOf(CardChip::Kind::carried);
        c.number = task.carried();
        out << c;
    }
    if (open && task.startedOn()) {
        CardChip c = chipOf(CardChip::Kind::started);
        c.date = *task.startedOn();
        out << c;
    }
    return out;
}

// Compares whole calendar days, so both dates must already be in the same zone. Anything more than
// a day away on either side gets month and day without a year; look() adds the alarm ink for past
// dates.
QString deadlineText(QDate date, QDate today)
{
    if (date == today)
        return QStringLiteral("today");
    if (date == today.addDays(1))
        return QStringLiteral("tmrw");
    if (date == today.addDays(-1))
        return QStringLiteral("yest");
    return monthDay(date);
}

QString remindText(const QDateTime& at, const QDateTime& now)
{
    // Both times go to local before their dates are compared, because "today" and "tomorrow" mean
    // the user's calendar days, not UTC ones.
    const QDateTime local = at.toLocalTime();
    const QDateTime here = now.toLocalTime();
    const QString time = clock(local);
    const QDate day = local.date();
    if (day == here.date())
        return QStringLiteral("Remind ") + time;
    if (day == here.date().addDays(1))
        return QStringLiteral("Remind tomorrow ") + time;
    // The weekday form ends at the midnight that opens the sixth day from today. If today is
    // Monday the 2nd, the limit is the 8th at 00:00: Saturday the 7th at 23:59 still reads "Sat",
    // and Sunday the 8th gets its date. A weekday name therefore never points at today's own
    // weekday a week on.
    const QDateTime sixDays = QDateTime(here.date().addDays(6), QTime(0, 0));
    if (local < sixDays)
        return QStringLiteral("Remind ") + weekday(day) + u' ' + time;
    return QStringLiteral("Remind ") + monthDay(day) + u' ' + time;
}

QString measuredHelp(const MeasuredSpan& span, bool running)
{
    QString text = running ? QStringLiteral("Running \u2014 ") : QStringLiteral("Paused \u2014 ");
    text += DurationParser::format(span.measured) + QStringLiteral(" measured");
    if (span.estimate) {
        const QString estimate = DurationParser::format(*span.estimate);
        // Only a strictly smaller estimate reads as over; measured time equal to the estimate
        // still says "of".
        if (*span.estimate < span.measured)
            text += QStringLiteral(", over the ") + estimate + QStringLiteral(" estimate");
        else
            text += QStringLiteral(" of ") + estimate;
    }
    return text;
}

Look look(const CardChip& chip, const QDateTime& now, const ProjectPalette& palette)
{
    const QDate today = now.toLocalTime().date();
    Look l;
    switch (chip.kind) {
    case CardChip::Kind::project:
        l.text = chip.text;
        l.verbatim = true;
        l.dotSlot = palette.index(chip.text);
        break;
    case CardChip::Kind::priority:
        // The label is held to P1 through P3, so a stored 5 reads "P3".
        l.text = QStringLiteral("P%1").arg(std::clamp<qint64>(chip.number, 1, 3));
        l.alarm = chip.number == 1;
        break;
    case CardChip::Kind::deadline:
        l.text = deadlineText(chip.date, today);
        // A deadline falling today is not yet late; the alarm starts the day after.
        l.alarm = chip.date < today;
        break;
    case CardChip::Kind::block:
        l.text = chip.block ? rawValue(*chip.block) : QString();
        break;
    case CardChip::Kind::repeats:
        l.text = chip.rule ? chip.rule->shortLabel() : QString();
        l.repeatIcon = true;
        // Reuses the label set just above, so the text has to be assigned first.
        l.help = QStringLiteral("Repeats ") + l.text;
        break;
    case CardChip::Kind::nextDate:
        l.text = QStringLiteral("next ") + weekday(chip.date);
        l.help = QStringLiteral("Back on ") + monthDay(chip.date);
        break;
    case CardChip::Kind::remind: {
        l.text = remindText(chip.moment, now);
        l.verbatim = true;
        const QDateTime local = chip.moment.toLocalTime();
        l.help = QStringLiteral("Corvantis reminds you ") + monthDay(local.date()) + QStringLiteral(" at ")
                 + clock(local);
        break;
    }
    case CardChip::Kind::attach:
        l.text = QStringLiteral("%1 file%2").arg(chip.number).arg(chip.number == 1 ? "" : "s");
        break;
    case CardChip::Kind::carried:
        l.text = QStringLiteral("moved %1\u00D7").arg(chip.number);
        l.verbatim = true;
        l.moved = true;
        l.help = QStringLiteral("Moved to a later day %1 times").arg(chip.number);
        break;
    case CardChip::Kind::started:
        // Work begun on any other day than today is shown as lingering, with the alarm ink and a
        // help text that says it is still open.
        if (chip.date == today) {
            l.text = QStringLiteral("started today");
            l.help = QStringLiteral("An agent started this today");
        } else {
            l.text = QStringLiteral("started ") + monthDay(chip.date);
            l.alarm = true;
            l.help = QStringLiteral("An agent started this on ") + monthDay(chip.date)
                     + QStringLiteral(" and hasn't closed it");
        }
        break;
    // makeView() handles these kinds before it calls look(), so they return a default Look with
    // empty text. Naming them instead of using a default case lets the compiler warn when a new
    // kind is added but not handled.
    case CardChip::Kind::steps:
    case CardChip::Kind::notes:
    case CardChip::Kind::agent:
        break;
    }
    return l;
}

// The new widget belongs to the parent through Qt; with a null parent the caller has to delete it.
QWidget* makeView(const CardChip& chip, const QDateTime& now, const ProjectPalette& palette,
                  QWidget* parent)
{
    switch (chip.kind) {
    case CardChip::Kind::steps:
        return new StepReading(chip.number, chip.total, parent);
    case CardChip::Kind::notes: {
        auto* tag = new NoteCountTag(int(chip.number), OV::whisper(), parent);
        tag->setAccessibleName(NoteCountTag::spoken(int(chip.number)));
        return tag;
    }
    case CardChip::Kind::agent: {
        auto* tag = new ProvenanceTag(chip.text, parent);
        tag->setAccessibleName(QStringLiteral("Added by ") + chip.text);
        return tag;
    }
    default:
        break;
    }
    const Look l = look(chip, now, palette);
    // Alarm outranks moved when both are set, and whisper is the ink for everything else.
    const Color ink = l.alarm ? OV::ignition() : l.moved ? OV::moved() : OV::whisper();
    std::optional<Color> dot;
    // The slot is clamped to 0 through 6 before it indexes the ink table, so a slot of 9 takes the
    // last of those inks instead of reading past them. Chips without a slot get no dot.
    if (l.dotSlot)
        dot = OV::projectInks()[std::size_t(std::clamp(*l.dotSlot, 0, 6))];
    std::optional<PixelIcon> icon;
    if (l.repeatIcon)
        icon = PixelIcon::repeatMark();
    auto* view = new TechChip(l.text, ink, OV::ash(), false, icon, dot, l.verbatim, parent);
    // The spoken name is asked of the chip after it is built, so it follows the text the chip
    // reports as shown, not the raw label.
    view->setAccessibleName(view->shownText());
    if (!l.help.isEmpty())
        view->setToolTip(PlainText::toolTip(l.help));
    return view;
}

} // namespace CardChips
} // namespace corvantis
