/*
 * Chooses at most one short remark about the user's day. pick() runs seven checks in a fixed order
 * and returns the first note it gets, so earlier checks outrank later ones. Each check reads the
 * log, the queue or the memory and returns nothing below its own threshold. The log's days are
 * matched to today by their date text, as DateText::day() writes it. Kinds are turned into text
 * and back through one shared name table.
 */
#include "planning/DayNotes.h"

#include "planning/RitualStreak.h"
#include "records/CalibrationSummary.h"
#include "util/DateText.h"
#include "util/Text.h"

#include <QTextBoundaryFinder>

#include <cmath>

namespace corvantis {

namespace {

// Indexed by the numeric value of DayNote::Kind in both directions, so the order must match the
// enum and a new kind needs its name at the same position.
const char* const kKindNames[] = {"backAfterGap", "learnedPace", "personalBest", "carried",
                                  "calibration", "streak", "lateFinisher"};

} // namespace

QString toText(DayNote::Kind kind)
{
    return QString::fromLatin1(kKindNames[int(kind)]);
}

// The match is exact, including case; unknown text gives nullopt.
std::optional<DayNote::Kind> dayNoteKindFromText(QStringView text)
{
    for (int i = 0; i < int(std::size(kKindNames)); ++i)
        if (text == QLatin1String(kKindNames[i]))
            return DayNote::Kind(i);
    return std::nullopt;
}

namespace DayNotes {

namespace {

using Kind = DayNote::Kind;

QList<QDate> loggedDays(const QList<DoneDay>& done)
{
    QList<QDate> out;
    for (const DoneDay& day : done) {
        // A day that is present but has no entries does not count as logged, and one whose date
        // cannot be parsed is skipped.
        if (day.entries.isEmpty())
            continue;
        if (const auto date = DateText::parseDay(day.date))
            out << *date;
    }
    return out;
}

qsizetype loggedToday(const QList<DoneDay>& done, const QString& key)
{
    for (const DoneDay& day : done)
        if (day.date == key)
            return day.entries.size();
    return 0;
}

// Measures from the latest logged day before today, ignoring today and any future dates. Last
// logged on the 10th, the 13th has a gap of 3 and gets a note; the 12th, with 2, does not.
std::optional<DayNote> backAfterGap(const QList<DoneDay>& done, const QDateTime& now)
{
    const QDate today = now.date();
    std::optional<QDate> latest;
    for (const QDate& d : loggedDays(done))
        if (d < today && (!latest || d > *latest))
            latest = d;
    if (!latest)
        return std::nullopt;
    const qint64 gap = latest->daysTo(today);
    if (gap < 3)
        return std::nullopt;
    // Today's entries change only the wording, not the gap, so the note stays for the rest of the
    // day after the first entry.
    if (loggedToday(done, DateText::day(today)) < 1)
        return DayNote {Kind::backAfterGap, QStringLiteral("Nothing logged for %1 days.").arg(gap)};
    return DayNote {Kind::backAfterGap, QStringLiteral("First thing logged in %1 days.").arg(gap)};
}

// Speaks only on the day a pace was learned, because learnedOn must equal today's key. The user's
// own pace goes before any project's; among projects the first in sortedKeys() order wins, even if
// several were learned today.
std::optional<DayNote> learnedPace(const MemoryContext& memory, const QDateTime& now)
{
    const Calibration::Reading& reading = memory.learned;
    const QString key = DateText::day(now.date());
    const QString tail = QStringLiteral(" your estimates, from %1 timed tasks.");
    if (reading.yours && reading.yours->learnedOn == key)
        return DayNote {Kind::learnedPace, QStringLiteral("Corvantis learned your pace today: ")
                                               + Calibration::formatMultiplier(reading.yours->multiplier)
                                               + tail.arg(reading.yours->samples)};
    for (const QString& project : Calibration::sortedKeys(reading.projects.keys())) {
        const Calibration::Pace& pace = reading.projects[project];
        if (pace.learnedOn == key)
            return DayNote {Kind::learnedPace, Calibration::capitalized(reading.displayName(project))
                                                   + QStringLiteral(" has its own pace now: ")
                                                   + Calibration::formatMultiplier(pace.multiplier) + tail.arg(pace.samples)};
    }
    return std::nullopt;
}

// Needs at least 3 entries today, at least 3 other days in the log, and more entries than each of
// them. Five today against 4, 2 and 3 gives a note; one other day with 5 is a tie and rules it
// out.
std::optional<DayNote> personalBest(const QList<DoneDay>& done, const QDateTime& now)
{
    const QString key = DateText::day(now.date());
    const DoneDay* today = nullptr;
    for (const DoneDay& day : done) {
        if (day.date == key) {
            today = &day;
            break;
        }
    }
    if (!today)
        return std::nullopt;
    const qsizetype count = today->entries.size();
    if (count < 3)
        return std::nullopt;
    int others = 0;
    for (const DoneDay& day : done) {
        if (day.date == key)
            continue;
        // Days without entries count here too, unlike in loggedDays().
        ++others;
        if (day.entries.size() >= count)
            return std::nullopt;
    }
    if (others < 3)
        return std::nullopt;
    return DayNote {Kind::personalBest, QStringLiteral("%1 done \u2014 more than any day you've logged.").arg(count)};
}

// Counts grapheme clusters, not UTF-16 units, so the cut never splits an emoji or a letter from
// its accent. A title of 34 clusters stays whole; one of 35 keeps its first 34 and gets an
// ellipsis.
QString quoted(const QString& title)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, title);
    int count = 0;
    qsizetype cut = 0;
    while (graphemes.toNextBoundary() >= 0) {
        // Each boundary found closes one cluster, so count ends as the title's length, and cut is
        // the position just after the 34th.
        ++count;
        if (count == 34)
            cut = graphemes.position();
    }
    if (count < 35)
        return QStringLiteral("\u201C") + title + QStringLiteral("\u201D");
    QStringView head = QStringView(title).left(cut);
    // Only a shortened title is trimmed; this keeps a space from standing right before the
    // ellipsis.
    while (!head.isEmpty() && (head.front() == u' ' || head.front() == u'\t'))
        head = head.mid(1);
    while (!head.isEmpty() && (head.back() == u' ' || head.back() == u'\t'))
        head.chop(1);
    return QStringLiteral("\u201C") + head.toString() + QStringLiteral("\u2026\u201D");
}

std::optional<DayNote> carried(const DayQueue& queue)
{
    // The plan hands its tasks out as values: the one carried most is kept, not pointed at.
    std::optional<TodoItem> most;
    for (const PlannedTasks* list : {&queue.today, &queue.tomorrow, &queue.backlog})
        for (const TodoItem& t : *list)
            if (!most || t.carried() > most->carried())
                most = t;
    if (!most || most->carried() < 3)
        return std::nullopt;
    return DayNote {Kind::carried, QStringLiteral("You've moved ") + quoted(most->title) + QStringLiteral(" %1 times.").arg(most->carried())};
}

// Looks at the projects of today's tasks only and reports the one with the highest multiplier,
// from 1.4 upwards. A pace of 1.3 stays unmentioned.
std::optional<DayNote> calibration(const DayQueue& queue, const MemoryContext& memory)
{
    QStringList projects;
    for (const TodoItem& t : queue.today)
        if (t.project && !projects.contains(*t.project))
            projects << *t.project;
    std::optional<QString> best;
    Calibration::Multiplier bestMultiplier;
    for (const QString& project : Calibration::sortedKeys(projects)) {
        const Calibration::Multiplier m = Calibration::multiplier(project, memory.calibration, memory.learned);
        // The strict comparison gives a tie to the project that comes first in sortedKeys() order.
        if (m.value >= 1.4 && (!best || m.value > bestMultiplier.value)) {
            best = project;
            bestMultiplier = m;
        }
    }
    if (!best)
        return std::nullopt;
    const QString times = Calibration::formatMultiplier(bestMultiplier.value);
    const QString name = Calibration::capitalized(*best);
    using SourceKind = Calibration::Source::Kind;
    // The sentence follows where the multiplier came from. For one taken from the user's overall
    // pace it leaves out the project's name, since the samples are not that project's own.
    switch (bestMultiplier.source.kind) {
    case SourceKind::project:
        return DayNote {Kind::calibration, name + QStringLiteral(" has run ") + times
                                               + QStringLiteral(" your estimates over its last %1 timed tasks.").arg(bestMultiplier.source.samples)};
    case SourceKind::yours:
        return DayNote {Kind::calibration, QStringLiteral("Your last %1 timed tasks ran ").arg(bestMultiplier.source.samples) + times
                                               + QStringLiteral(" their estimates.")};
    case SourceKind::pinned:
        return DayNote {Kind::calibration, name + QStringLiteral(" is set to ") + times + QStringLiteral(" your estimates in memory.md.")};
    case SourceKind::none:
        break;
    }
    return std::nullopt;
}

// RitualStreak does the counting, including how the first day of the week matters; fewer than 3
// days give no note.
std::optional<DayNote> streak(const QList<DoneDay>& done, const QDateTime& now, Qt::DayOfWeek firstDay)
{
    const int count = RitualStreak::compute(done, now.date(), firstDay);
    if (count < 3)
        return std::nullopt;
    return DayNote {Kind::streak, QStringLiteral("%1 days closed in a row.").arg(count)};
}

// The hour of an `at` text: its first two characters as a signed decimal number ("09", "+9")
// followed by ":"; a negative number ("-1") or one past 23 is no hour.
std::optional<int> hourOf(QStringView at)
{
    // The colon must be the third character, so "9:05" without a leading zero is not accepted.
    if (at.size() < 3 || at[2] != u':')
        return std::nullopt;
    const auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    const QChar a = at[0];
    const QChar b = at[1];
    if (!digit(b))
        return std::nullopt;
    // Starts from the second digit and lets the first character add tens or set the sign: "21:30"
    // gives 1 + 20 = 21. "-0:" still passes as hour 0, while "24:" fails the range check.
    int h = b.unicode() - u'0';
    if (digit(a))
        h += (a.unicode() - u'0') * 10;
    else if (a == u'-')
        h = -h;
    else if (a != u'+')
        return std::nullopt;
    if (h < 0 || h > 23)
        return std::nullopt;
    return h;
}

// Gives the share of finished entries whose hour is 21 or later. It needs 12 readable hours and 5
// days with times, so that a few late evenings are not taken for a habit. With 7 late out of 12
// the share is 0.583, shown as 58%; 5 out of 12 is below half and gives nothing.
std::optional<DayNote> lateFinisher(const QList<DoneDay>& done)
{
    qint64 hours = 0;
    qint64 late = 0;
    int timedDays = 0;
    for (const DoneDay& day : done) {
        bool timed = false;
        for (const DoneEntry& entry : day.entries) {
            if (!entry.at)
                continue;
            // Set before the hour is read, so a day whose times are all unreadable still counts as
            // timed but adds nothing to hours.
            timed = true;
            const std::optional<int> hour = hourOf(*entry.at);
            if (!hour)
                continue;
            ++hours;
            if (*hour >= 21)
                ++late;
        }
        if (timed)
            ++timedDays;
    }
    if (hours < 12 || timedDays < 5)
        return std::nullopt;
    const double share = double(late) / double(hours);
    if (share < 0.5)
        return std::nullopt;
    return DayNote {Kind::lateFinisher, QStringLiteral("%1% of what you finish lands after 21:00.").arg(qint64(std::round(share * 100)))};
}

} // namespace

std::optional<DayNote> pick(const DayQueue& queue, const QList<DoneDay>& done, const MemoryContext& memory,
                            const QDateTime& now, Qt::DayOfWeek firstDayOfWeek)
{
    // The order is the ranking: after a gap of 4 days, a task moved 5 times goes unmentioned.
    if (auto n = backAfterGap(done, now))
        return n;
    if (auto n = learnedPace(memory, now))
        return n;
    if (auto n = personalBest(done, now))
        return n;
    if (auto n = carried(queue))
        return n;
    if (auto n = calibration(queue, memory))
        return n;
    if (auto n = streak(done, now, firstDayOfWeek))
        return n;
    // The last check's answer is returned as it is, so nullopt here means there is nothing to say
    // today.
    return lateFinisher(done);
}

} // namespace DayNotes

} // namespace corvantis
