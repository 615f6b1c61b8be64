/*
 * Builds the Log page once and then refills it from the store: a streak, the notice line, and
 * either an empty message or the figures, the year, what was learned and the list of days. Four
 * store signals all lead to refresh(), which recomputes everything from the current log and passes
 * each part its new values. Totals, streak and year are taken from the whole log, while the day
 * list uses the subset kept in m_listed. refreshDays() gives the lazy column keys plus functions
 * that create or update a DayPanel by position, so m_listed and m_keys must stay in step.
 */
#include "ui/log/FlightLogView.h"

#include "planning/RitualStreak.h"
#include "records/DurationParser.h"
#include "store/ScheduleStore.h"
#include "ui/design/DotMatrixReadout.h"
#include "ui/design/InkLabel.h"
#include "ui/design/OV.h"
#include "ui/ideas/LazyColumn.h"
#include "ui/ideas/NoticeLine.h"
#include "ui/kit/DebugLaunch.h"
#include "ui/log/DayPanel.h"
#include "ui/log/LearnedPanel.h"
#include "ui/design/ChromePieces.h"
#include "ui/today/StatCardView.h"
#include "util/Clock.h"
#include "util/DateText.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QScrollArea>
#include <QVBoxLayout>

namespace corvantis {

namespace {

const std::vector<DotScale>& titleScales()
{
    // Static because the function returns a reference, which has to outlive the call.
    static const std::vector<DotScale> scales{{3.2, 1.8, 4.4}, {2.2, 1.3, 3.2}};
    return scales;
}

QDate today()
{
    // Asks the app's clock rather than the system's, and converts to local time first so that the
    // date turns at local midnight.
    return Clock::current().now().toLocalTime().date();
}

} // namespace

QString FlightLogView::streakHelp()
{
    return QStringLiteral("Days in a row you closed out \u2014 one missed day a week is forgiven");
}

FlightLogView::FlightLogView(ScheduleStore& store, GitHubService* github, QWidget* parent)
    : QWidget(parent), m_store(store), m_github(github)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_scroll);

    auto* page = new QWidget(m_scroll);
    page->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 20, 24, 0);
    column->setSpacing(0);

    // Title and streak.
    auto* title = new QHBoxLayout;
    title->addWidget(new FittedMatrixReadout(QStringLiteral("LOG"), titleScales(), DotInk::solid(OV::bone()), std::nullopt,
                                             false, 0.45, page),
                     1);
    m_streakTag = new QWidget(page);
    auto* tag = new QHBoxLayout(m_streakTag);
    tag->setContentsMargins(0, 0, 0, 0);
    tag->setSpacing(4);
    m_streakDots = new DotMatrixText(QStringLiteral("0"), DotScale{2.2, 1.3, 3.2}, DotInk::solid(OV::smoke()),
                                     std::nullopt, false, 1, m_streakTag);
    tag->addWidget(m_streakDots, 0, Qt::AlignVCenter);
    tag->addWidget(new StencilLabel(QStringLiteral("day streak"), 9, QFont::Medium, OV::smoke(), m_streakTag), 0,
                   Qt::AlignVCenter);
    m_streakTag->setFixedHeight(30);
    m_streakTag->setToolTip(streakHelp());
    title->addWidget(m_streakTag, 0, Qt::AlignTop);
    column->addLayout(title);

    // The store's notice line: where a refused Reopen says why.
    auto* noticeHolder = new QWidget(page);
    auto* noticeBox = new QVBoxLayout(noticeHolder);
    noticeBox->setContentsMargins(0, 12, 0, 0);
    m_notice = new NoticeLine(m_store, noticeHolder);
    noticeBox->addWidget(m_notice);
    column->addWidget(noticeHolder);
    // Hides the holder rather than just the line, because the holder's 12 pixel top margin would
    // otherwise leave a gap when there is no notice. It also runs once by hand below, as the
    // signal reports only later changes.
    const auto followNotice = [this, noticeHolder] { noticeHolder->setVisible(m_store.vaultNotice().has_value()); };
    connect(&m_store, &ScheduleStore::vaultNoticeChanged, noticeHolder, followNotice);
    followNotice();

    column->addSpacing(20);
    m_empty = new BezelPanel(std::nullopt, OV::carbon(), false, page);
    auto* empty = new QVBoxLayout(m_empty);
    empty->setContentsMargins(12, 12, 12, 12);
    empty->setSpacing(4);
    empty->addWidget(new StencilLabel(QStringLiteral("Nothing logged yet"), 10, QFont::Medium, OV::smoke(), m_empty));
    empty->addWidget(new Hint(QStringLiteral("Complete a task to see it here."), OV::whisper(), m_empty));
    column->addWidget(m_empty);

    m_statsHolder = new QWidget(page);
    auto* statsBox = new QVBoxLayout(m_statsHolder);
    statsBox->setContentsMargins(0, 0, 0, 0);
    statsBox->setSpacing(0);
    m_stats = new QWidget(m_statsHolder);
    new QHBoxLayout(m_stats);
    // The tiles' shadows fall below them; the row keeps room for them.
    m_stats->layout()->setContentsMargins(0, 0, 0, 8);
    m_stats->layout()->setSpacing(12);
    statsBox->addWidget(m_stats);
    statsBox->addSpacing(4);
    m_year = new YearPanel(m_github, m_statsHolder);
    statsBox->addWidget(m_year);
    // A widget instead of layout spacing, so the gap can be hidden together with the learned
    // panel.
    m_learnedGap = new QWidget(m_statsHolder);
    m_learnedGap->setFixedHeight(12);
    statsBox->addWidget(m_learnedGap);
    m_learned = new LearnedPanel(m_statsHolder);
    statsBox->addWidget(m_learned);
    statsBox->addSpacing(12);
    m_days = new LazyColumn(8, m_statsHolder);
    m_days->setEstimate(60);
    statsBox->addWidget(m_days);
    column->addWidget(m_statsHolder);
    column->addSpacing(32);
    column->addStretch(1);
    m_scroll->setWidget(page);
    // The scroll area paints its page's background; the window's page surface shows through.
    page->setAutoFillBackground(false);

    // The page depends on more than the log: the context carries the daily capacity, and a new
    // moment can change which day is today, the week's count and the streak.
    connect(&m_store, &ScheduleStore::doneLogChanged, this, &FlightLogView::refresh);
    connect(&m_store, &ScheduleStore::learnedChanged, this, &FlightLogView::refresh);
    connect(&m_store, &ScheduleStore::contextChanged, this, &FlightLogView::refresh);
    connect(&m_store, &ScheduleStore::nowChanged, this, &FlightLogView::refresh);
    // Has to come last, since refresh() uses the widgets made above without checking them.
    refresh();
}

std::vector<FlightLogView::Tile> FlightLogView::figures(const QList<DoneDay>& days) const
{
    // There may be no best day; its tile then shows "-" and has no date beneath it. Of the four
    // tiles only the total is lit.
    const auto best = LogStats::bestDay(days);
    return {
        {QString::number(LogStats::totalCompleted(days)), QStringLiteral("total shipped"), std::nullopt, true},
        {QString::number(LogStats::thisWeekCompleted(days, today(), QLocale::system().firstDayOfWeek())),
         QStringLiteral("this week"), std::nullopt, false},
        {best ? QString::number(best->count) : QStringLiteral("-"), QStringLiteral("best day"),
         best ? std::optional<QString>(best->date) : std::nullopt, false},
        {QString::number(LogStats::activeDays(days)), QStringLiteral("active days"), std::nullopt, false},
    };
}

void FlightLogView::refresh()
{
    const QList<DoneDay>& log = m_store.doneLog();
    // The first day of the week comes from the system locale, here and in the "this week" figure,
    // so both split the weeks at the same day.
    m_streak = RitualStreak::compute(log, today(), QLocale::system().firstDayOfWeek());
    m_streakDots->setText(QString::number(m_streak));
    m_streakDots->setInk(m_streak > 0 ? DotInk::burnInk() : DotInk::solid(OV::smoke()));
    m_streakTag->setAccessibleName(QString::number(m_streak) + QStringLiteral(" day streak"));

    m_listed = LogStats::listed(log);
    const bool any = !m_listed.isEmpty();
    m_empty->setVisible(!any);
    m_statsHolder->setVisible(any);
    if (!any) {
        // The rows must go as well as be hidden: the functions given to the column index m_listed,
        // which is now empty. The tiles stay in place, so m_tiles still describes them when
        // entries return.
        m_days->setRows({}, {}, {});
        return;
    }

    std::vector<Tile> tiles = figures(log);
    // The cards are replaced only when a figure differs, so a refresh that merely moves the time
    // leaves them standing.
    if (tiles != m_tiles) {
        m_tiles = std::move(tiles);
        QLayout* row = m_stats->layout();
        while (QLayoutItem* item = row->takeAt(0)) {
            if (QWidget* w = item->widget())
                w->deleteLater();
            delete item;
        }
        // The cast holds because the constructor gives m_stats a QHBoxLayout; QLayout's own
        // addWidget() takes no stretch, and the equal stretch of 1 shares the width evenly.
        for (const Tile& t : m_tiles)
            static_cast<QHBoxLayout*>(row)->addWidget(new StatCardView(t.value, t.label, t.sublabel, t.lit, m_stats), 1);
    }
    m_year->setCleared(LogStats::clearedByDay(log));
    m_learned->setVisible(!m_store.learned().isEmpty());
    m_learnedGap->setVisible(!m_store.learned().isEmpty());
    m_learned->setLearned(m_store.learned());
    refreshDays();
}

void FlightLogView::refreshDays()
{
    // Two sections may carry one heading: each keeps its own panel by its place among them.
    QHash<QString, int> seen;
    m_keys.clear();
    // The counter starts at 0 for each id, so ids A, A, B become A#0, A#1, B#0. The keys stay the
    // same across refreshes as long as sections with one id keep their order.
    for (const DoneDay& day : std::as_const(m_listed))
        m_keys << day.id + u'#' + QString::number(seen[day.id]++);
    const QString todayText = DateText::day(today());
    const int capacity = DurationParser::toInt(m_store.context().dailyCapacityMinutes);
    // Only the first listed day can be today, so a later section with the same date is neither lit
    // nor opened. The list is not empty here, because refresh() returns before this when it is.
    // The date text is copied in, as the column keeps using the function after this call.
    const auto isToday = [this, todayText](int position) {
        return position == 0 && m_listed.first().date == todayText;
    };
    m_days->setRows(
        m_keys,
        [this, isToday, capacity](int position) -> QWidget* {
            // Read from m_listed when the row is built, not when the functions are handed over, so
            // a row built late still gets the current day.
            const DoneDay& day = m_listed[position];
            const bool current = isToday(position);
            QSet<QString> openNotes;
            // With this launch argument, today's panel starts with the notes of its first entry
            // that has any unfolded; entries without notes are passed over.
            if (current && DebugLaunch::isPresent(QStringLiteral("-cv-log-open-first"))) {
                for (const DoneEntry& entry : day.entries) {
                    if (!entry.notes.isEmpty()) {
                        openNotes.insert(entry.logKey());
                        break;
                    }
                }
            }
            // `current` is passed twice, for being today and for starting open, so the other days
            // start folded and build no rows until opened.
            return new DayPanel(m_store, day, capacity, current, current, openNotes);
        },
        [this, isToday, capacity](QWidget* row, int position) {
            // The cast relies on the function above creating nothing but DayPanels. setDay()
            // leaves the folds alone, so a panel that stops being today loses its light but stays
            // open.
            static_cast<DayPanel*>(row)->setDay(m_listed[position], capacity, isToday(position));
        });
}

bool FlightLogView::emptyStateShown() const
{
    // Asks whether the panel would show if this view did, so the answer is right even while the
    // window itself is hidden.
    return m_empty->isVisibleTo(this);
}

DayPanel* FlightLogView::dayPanel(int position) const
{
    // Goes through build() so that a day the column has not made yet can be asked for too.
    return static_cast<DayPanel*>(m_days->build(position));
}

} // namespace corvantis
