/*
 * Builds the sheet's date, reminder and repeat rows and keeps them in step with the values being
 * edited. The flow is the same in each: a control's signal writes the sheet's member, then the
 * row's refresh method sets every control from that member, so the members and not the widgets
 * hold the truth. A value that no ready-made choice covers is shown on the row's date or moment
 * chip instead. The reminder choices depend on the time of day and are therefore rebuilt rather
 * than fixed. The day chips of the custom repeat draw themselves here too.
 */
#include "ui/task/DayChip.h"
#include "ui/task/TaskEditorSheet.h"

#include "store/ScheduleStore.h"
#include "ui/controls/ChipFace.h"
#include "ui/controls/ChipRow.h"
#include "ui/controls/DateChips.h"
#include "ui/controls/FlowLayout.h"
#include "ui/controls/StepDial.h"
#include "ui/design/Casing.h"
#include "ui/design/InkLabel.h"
#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/design/Surface.h"
#include "ui/design/SurfacePainter.h"
#include "ui/design/Color.h"
#include "ui/design/Typeface.h"
#include "ui/kit/ViewEnvironment.h"
#include "util/Clock.h"

#include <QAccessible>
#include <QBoxLayout>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace corvantis {

namespace {

// The day comes from the shared Clock and not from the system date, so these rows agree with the
// rest of the code that asks that clock.
QDate todayDate()
{
    return Clock::current().now().toLocalTime().date();
}

// The first existing moment of a day at a whole hour (a skipped hour gives the next one).
QDateTime atHour(QDate day, int hour)
{
    QDateTime t(day, QTime(hour, 0));
    if (!t.isValid())
        t = QDateTime(day, QTime(hour, 0)).addSecs(3600);
    return t;
}

} // namespace

DayChip::DayChip(const QString& token, bool selected, QWidget* parent)
    : PressableButton(parent), m_token(token), m_look(selected ? 1 : 0, this)
{
    setAccessibleName(QStringLiteral("Repeat on ") + token);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&m_look, &Animator::valueChanged, this, qOverload<>(&QWidget::update));
    // Starting from the opposite state gets the call below past its early return, so the first
    // surface is applied. The chip is not visible yet, so the look jumps and does not animate.
    m_selected = !selected;
    setSelected(selected);
}

void DayChip::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    if (isVisible() && !ViewEnvironment::reduceMotionFor(this))
        m_look.animateTo(selected ? 1 : 0, Motion::snap());
    else
        m_look.jumpTo(selected ? 1 : 0);
    // The chip surface belongs to the unchosen state only; the chosen face is drawn in paintFace()
    // from the look value.
    if (selected)
        Surface::remove(this);
    else
        Surface::apply(this, SurfaceRole::chip, 8.0);
    QAccessible::State changed;
    // This marks which state changed, not its new value, so it is true for switching off as well.
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
    update();
}

QSize DayChip::sizeHint() const
{
    // The width is measured on the same sentence-case text that paintFace() draws, rounded up,
    // with 10 points to spare on each side.
    return {int(std::ceil(QFontMetricsF(ChipFace::font()).horizontalAdvance(Casing::sentence(m_token)))) + 20, 24};
}

void DayChip::paintFace(QPainter& p, bool dark)
{
    // A spring can run past its target, so the look is held between 0 and 1 before it is used for
    // the face.
    ChipFace::paint(p, QRectF(rect()), std::clamp(m_look.value(), 0.0, 1.0), dark);
    p.drawText(QRectF(rect()), Qt::AlignCenter, Casing::sentence(m_token));
}

// Tells whether a date needs the date chip because no ready-made chip stands for it. If today is
// the 10th, a deadline on the 10th or 11th gives false and one on the 12th gives true. In the row
// without a Today chip, the 10th gives true as well.
bool TaskEditorSheet::isCustom(const std::optional<QDate>& date, bool includeToday)
{
    if (!date)
        return false;
    const QDate today = todayDate();
    if (includeToday && *date == today)
        return false;
    return *date != today.addDays(1);
}

QWidget* TaskEditorSheet::buildDateRow(const QString& label, bool includeToday)
{
    // The two date rows differ in having a Today choice, so that flag also decides which members
    // this row reads and writes.
    const bool deadline = includeToday;
    auto* row = new QWidget(this);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    line->setAlignment(Qt::AlignBottom | Qt::AlignLeft);
    ChipRow::Config config;
    config.label = label;
    config.options << ChipRow::Option{int(DatePick::none), QStringLiteral("None")};
    if (includeToday)
        config.options << ChipRow::Option{int(DatePick::today), QStringLiteral("Today")};
    config.options << ChipRow::Option{int(DatePick::tomorrow), QStringLiteral("Tomorrow")};
    config.clearable = false;
    config.emptyText = QStringLiteral("none");
    config.wraps = true; // three chips never wrap; the row keeps its natural width
    auto* chips = new ChipRow(config, std::nullopt, row);
    chips->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    const std::optional<QDate>& value = deadline ? m_deadline : m_deferUntil;
    // A plain date is handed to the chip as local midnight; the handlers below take the local date
    // back out, so the time of day is never kept.
    auto* chip = new DateChip(value ? std::optional<QDateTime>(QDateTime(*value, QTime(0, 0))) : std::nullopt, false,
                              label, row);
    line->addWidget(chips, 0, Qt::AlignBottom);
    line->addWidget(chip, 0, Qt::AlignBottom);
    line->addStretch(1);
    (deadline ? m_deadlineRow : m_snoozeRow) = chips;
    (deadline ? m_deadlineChip : m_snoozeChip) = chip;
    // The date is worked out at the click and not when the row is built, so Today stays right in a
    // sheet left open past midnight.
    connect(chips, &ChipRow::selectionWritten, this, [this, deadline](std::optional<QVariant> v) {
        std::optional<QDate>& date = deadline ? m_deadline : m_deferUntil;
        switch (DatePick(v ? v->toInt() : 0)) {
        case DatePick::none: date.reset(); break;
        case DatePick::today: date = todayDate(); break;
        case DatePick::tomorrow: date = todayDate().addDays(1); break;
        }
        refreshDateRow(deadline);
    });
    connect(chip, &DateChip::dateWritten, this, [this, deadline](const QDateTime& picked) {
        (deadline ? m_deadline : m_deferUntil) = picked.toLocalTime().date();
        refreshDateRow(deadline);
    });
    connect(chip, &DateChip::dateRestored, this, [this, deadline](const std::optional<QDateTime>& before) {
        (deadline ? m_deadline : m_deferUntil) =
            before ? std::optional<QDate>(before->toLocalTime().date()) : std::nullopt;
        refreshDateRow(deadline);
    });
    // The chip row starts without a selection; this sets it from the stored date, and it works
    // only once the row's members are assigned above.
    refreshDateRow(deadline);
    return row;
}

void TaskEditorSheet::refreshDateRow(bool deadline)
{
    ChipRow* chips = deadline ? m_deadlineRow : m_snoozeRow;
    DateChip* chip = deadline ? m_deadlineChip : m_snoozeChip;
    // The row may not have been built yet.
    if (!chips || !chip)
        return;
    const std::optional<QDate>& date = deadline ? m_deadline : m_deferUntil;
    const QDate today = todayDate();
    // Stays empty for a date that none of the chips stands for. This follows the same cases as
    // isCustom(), so either one of the chips or the date chip is marked, not both.
    std::optional<QVariant> shown;
    if (!date)
        shown = int(DatePick::none);
    else if (deadline && *date == today)
        shown = int(DatePick::today);
    else if (*date == today.addDays(1))
        shown = int(DatePick::tomorrow);
    chips->setSelection(shown);
    chip->setDate(date ? std::optional<QDateTime>(QDateTime(*date, QTime(0, 0))) : std::nullopt);
    chip->setSelected(isCustom(date, deadline));
}

// Lists None, then each peak hour still to come today, then the first peak of tomorrow. With peaks
// 9 and 14 at 10:30 this gives None, Today 14:00 and Tomorrow 09:00. Without peak hours only None
// is left.
QList<TaskEditorSheet::RemindPick> TaskEditorSheet::remindPicks() const
{
    QList<RemindPick> picks{{std::nullopt, QStringLiteral("None")}};
    const QList<int> peaks = m_store.workHours().peaks;
    if (peaks.isEmpty())
        return picks;
    // One reading of the clock serves both the day and the comparison, so midnight cannot fall
    // between them.
    const QDateTime now = Clock::current().now();
    const QDate today = now.toLocalTime().date();
    for (int hour : peaks) {
        const QDateTime at = atHour(today, hour);
        // A peak that is exactly now is already left out.
        if (at > now)
            picks << RemindPick{at, QStringLiteral("Today %1:00").arg(hour, 2, 10, QChar(u'0'))};
    }
    const QDateTime tomorrow = atHour(now.toLocalTime().addDays(1).date(), peaks.first());
    if (tomorrow.isValid())
        picks << RemindPick{tomorrow, QStringLiteral("Tomorrow %1:00").arg(peaks.first(), 2, 10, QChar(u'0'))};
    return picks;
}

QWidget* TaskEditorSheet::buildRemindRow()
{
    m_remindHolder = new QWidget(this);
    auto* line = new QHBoxLayout(m_remindHolder);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    line->setAlignment(Qt::AlignBottom | Qt::AlignLeft);
    // The chip has to exist before rebuildRemindChoices() below, which ends in refreshRemindRow(),
    // and that uses the chip without a check.
    m_remindChip = new MomentChip(m_remindAt, false, QStringLiteral("Remind"), m_remindHolder);
    connect(m_remindChip, &MomentChip::dateWritten, this, [this](const QDateTime& at) {
        m_remindAt = at;
        refreshRemindRow();
    });
    // Escape in the picker: the reminder the sheet held when the picker opened, none included.
    connect(m_remindChip, &MomentChip::dateRestored, this, [this](const std::optional<QDateTime>& before) {
        m_remindAt = before;
        refreshRemindRow();
    });
    line->addWidget(m_remindChip, 0, Qt::AlignBottom);
    line->addStretch(1);
    rebuildRemindChoices();
    return m_remindHolder;
}

void TaskEditorSheet::rebuildRemindChoices()
{
    if (!m_remindHolder)
        return;
    // The choices change as peak hours pass. When dates and texts are the same as those on show,
    // the existing row is kept and only its selection is refreshed.
    const QList<RemindPick> picks = remindPicks();
    if (m_remindRow && picks.size() == m_shownPicks.size()) {
        bool same = true;
        for (int i = 0; i < picks.size(); ++i)
            same = same && picks[i] == m_shownPicks[i] && picks[i].text == m_shownPicks[i].text;
        if (same) {
            refreshRemindRow();
            return;
        }
    }
    // The option ids below are positions in this list, so it must be replaced together with the
    // row.
    m_shownPicks = picks;
    ChipRow::Config config;
    config.label = QStringLiteral("Remind");
    for (int i = 0; i < picks.size(); ++i)
        config.options << ChipRow::Option{i, picks[i].text};
    config.clearable = false;
    config.emptyText = QStringLiteral("none");
    config.wraps = true; // at most three chips: one line at its natural width
    config.verbatim = true;
    auto* row = new ChipRow(config, std::nullopt, m_remindHolder);
    row->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    connect(row, &ChipRow::selectionWritten, this, [this](std::optional<QVariant> v) {
        if (!v)
            return;
        const int i = v->toInt();
        // The id is checked against the list as it is now before it is used as an index.
        if (i >= 0 && i < m_shownPicks.size())
            m_remindAt = m_shownPicks[i].date;
        refreshRemindRow();
    });
    // The cast relies on buildRemindRow() having given the holder a horizontal layout.
    auto* line = static_cast<QHBoxLayout*>(m_remindHolder->layout());
    if (m_remindRow) {
        line->replaceWidget(m_remindRow, row);
        // Deletion waits for the event loop, so the old row stays valid if one of its own signals
        // led here.
        m_remindRow->deleteLater();
    } else {
        line->insertWidget(0, row, 0, Qt::AlignBottom);
    }
    // Set before the refresh, which works on whatever row this points to.
    m_remindRow = row;
    refreshRemindRow();
}

void TaskEditorSheet::refreshRemindRow()
{
    if (!m_remindRow)
        return;
    // Holds the position of the first choice with exactly the stored moment. No reminder matches
    // the None choice at position 0, as both are empty.
    std::optional<int> match;
    for (int i = 0; i < m_shownPicks.size() && !match; ++i) {
        if (m_shownPicks[i].date == m_remindAt)
            match = i;
    }
    m_remindRow->setSelection(match ? std::optional<QVariant>(*match) : std::nullopt);
    m_remindChip->setDate(m_remindAt);
    // This asks whether there was a match, not whether its position is 0. A reminder for 14:00 is
    // marked on its own choice until that hour passes and the choices are rebuilt; from then on
    // the moment chip shows it.
    m_remindChip->setSelected(!match);
}

std::optional<RepeatRule> TaskEditorSheet::ruleOf(RepeatMode mode, const QSet<Weekday>& days, int every)
{
    switch (mode) {
    case RepeatMode::none: return std::nullopt;
    case RepeatMode::daily: return RepeatRule::daily();
    case RepeatMode::weekdays: return RepeatRule::weekdays();
    case RepeatMode::weekly: return RepeatRule::weekly();
    case RepeatMode::monthly: return RepeatRule::monthly();
    case RepeatMode::custom:
        break;
    }
    // A day count wins over chosen weekdays: 3 gives "every 3d" whatever the set holds.
    if (every > 0)
        return RepeatRule::fromToken(QStringLiteral("every %1d").arg(every));
    // Custom with neither a count nor a day is no rule at all, the same result as Never.
    if (days.isEmpty())
        return std::nullopt;
    QStringList tokens;
    // A QSet has no fixed order, so the days are collected in week order; the same choice then
    // gives the same token however it was clicked together.
    for (Weekday d : weekOrder()) {
        if (days.contains(d))
            tokens << weekdayToken(d);
    }
    return RepeatRule::fromToken(tokens.join(u','));
}

std::optional<RepeatRule> TaskEditorSheet::repeatRule() const
{
    return ruleOf(m_repeatMode, m_repeatDays, m_repeatEvery);
}

// Returns only the end of the sentence that refreshRepeatRow() begins and closes with a full stop,
// so a step of 3 reads "brings the task back 3 days later."
QString TaskEditorSheet::nextSentence(const RepeatRule& rule)
{
    switch (rule.kind) {
    case RepeatRule::Kind::everyDays: return QStringLiteral("%1 days later").arg(rule.step);
    case RepeatRule::Kind::days: {
        QStringList tokens;
        for (Weekday d : rule.dayList)
            tokens << weekdayToken(d);
        return QStringLiteral("on the next ") + tokens.join(QStringLiteral(", "));
    }
    case RepeatRule::Kind::daily: return QStringLiteral("the next day");
    case RepeatRule::Kind::weekdays: return QStringLiteral("on the next weekday");
    case RepeatRule::Kind::weekly: return QStringLiteral("a week later");
    case RepeatRule::Kind::monthly: return QStringLiteral("a month later");
    }
    return QString();
}

QWidget* TaskEditorSheet::buildRepeatRow()
{
    auto* row = new QWidget(this);
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    ChipRow::Config config;
    config.label = QStringLiteral("Repeat");
    const std::pair<RepeatMode, const char*> modes[] = {
        {RepeatMode::none, "Never"},       {RepeatMode::daily, "Daily"},     {RepeatMode::weekdays, "Weekdays"},
        {RepeatMode::weekly, "Weekly"},    {RepeatMode::monthly, "Monthly"}, {RepeatMode::custom, "Custom"}};
    for (const auto& [mode, text] : modes)
        config.options << ChipRow::Option{int(mode), QString::fromLatin1(text)};
    config.clearable = false;
    config.emptyText = QStringLiteral("none");
    config.wraps = true;
    // The mode's number is the option id, and the handler below casts it back. Changing the mode
    // leaves the days and the count untouched, so they are there again on returning to Custom.
    m_repeatRow = new ChipRow(config, QVariant(int(m_repeatMode)), row);
    connect(m_repeatRow, &ChipRow::selectionWritten, this, [this](std::optional<QVariant> v) {
        if (v)
            m_repeatMode = RepeatMode(v->toInt());
        refreshRepeatRow();
    });
    column->addWidget(m_repeatRow);

    m_customBox = new QWidget(row);
    auto* custom = new QVBoxLayout(m_customBox);
    custom->setContentsMargins(0, 0, 0, 0);
    custom->setSpacing(8);
    auto* days = new QWidget(m_customBox);
    auto* flow = new FlowLayout(6, std::nullopt, days);
    // The chips are added in week order, and refreshRepeatRow() relies on that to pair chip i with
    // day i.
    for (Weekday d : weekOrder()) {
        auto* chip = new DayChip(weekdayToken(d), false, days);
        connect(chip, &QAbstractButton::clicked, this, [this, d] {
            Haptics::shared().tick();
            // Weekdays and a day count exclude each other: choosing a day drops the count, and
            // committing the dial below clears the days.
            m_repeatEvery = 0;
            if (m_repeatDays.contains(d))
                m_repeatDays.remove(d);
            else
                m_repeatDays.insert(d);
            refreshRepeatRow();
        });
        flow->addWidget(chip);
        m_dayChips << chip;
    }
    custom->addWidget(days);
    // The dial cannot show "no count", so a stored 0 starts it at its lowest value, 2, while
    // m_repeatEvery stays 0 until a value is committed.
    m_dial = new StepDial(QStringLiteral("or every"), std::max(2, m_repeatEvery), 2, 90, 1,
                          [](int v) { return QStringLiteral("%1d").arg(v); }, m_customBox);
    m_dial->setAccessibleName(QStringLiteral("Repeat every"));
    connect(m_dial, &StepDial::committed, this, [this](int value) {
        m_repeatEvery = value;
        m_repeatDays.clear();
        refreshRepeatRow();
    });
    // Installed only so that refreshRepeatRow() can dim the dial by changing the opacity.
    m_dial->setGraphicsEffect(new QGraphicsOpacityEffect(m_dial));
    custom->addWidget(m_dial);
    column->addWidget(m_customBox);

    m_repeatHint = new Hint(QString(), OV::whisper(), row);
    column->addWidget(m_repeatHint);
    // Touches the chips, the dial, the hint and the custom box without checking them, so it comes
    // after all of them are made.
    refreshRepeatRow();
    return row;
}

void TaskEditorSheet::refreshRepeatRow()
{
    m_repeatRow->setSelection(QVariant(int(m_repeatMode)));
    m_customBox->setVisible(m_repeatMode == RepeatMode::custom);
    const QList<Weekday>& order = weekOrder();
    // While a count is set no day is marked, even if the set still holds some, which matches the
    // order of precedence in ruleOf().
    for (int i = 0; i < m_dayChips.size(); ++i)
        static_cast<DayChip*>(m_dayChips[i])->setSelected(m_repeatEvery == 0 && m_repeatDays.contains(order[i]));
    // A count read from the line can lie outside the dial's range; the dial shows it as read.
    m_dial->setValue(m_repeatEvery < 3 ? 2 : m_repeatEvery);
    // Full strength means the count is the rule in force. At 0.55 the dial only looks dimmed; it
    // still takes input.
    if (auto* fade = qobject_cast<QGraphicsOpacityEffect*>(m_dial->graphicsEffect()))
        fade->setOpacity(m_repeatEvery > 0 ? 1.0 : 0.55);
    // Asked through the same ruleOf() path, so the hint describes the rule built from the current
    // choices. It is hidden for Never and for Custom with nothing chosen.
    const auto rule = repeatRule();
    m_repeatHint->setVisible(rule.has_value());
    if (rule)
        m_repeatHint->setText(QStringLiteral("Ticking it off logs the completion and brings the task back ")
                              + nextSentence(*rule) + u'.');
}

} // namespace corvantis
