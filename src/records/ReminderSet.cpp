/*
 * Works out which notifications fall within a time window: single task reminders and a daily
 * digest of tasks due. factsOf first reduces each raw line to what matters, so a caller can keep
 * those facts and pass them to upcoming again with another time. upcoming then makes one pass over
 * the facts for the task reminders, collecting lines with deadlines on the way, and builds the
 * digests from that collection. The ids depend on content alone, so repeated runs yield the same
 * ones.
 */
#include "records/ReminderSet.h"

#include "util/DateText.h"
#include "util/LocalTime.h"
#include "records/Reminder.h"
#include "records/RepeatLine.h"
#include "util/Text.h"

#include <QSet>
#include <algorithm>
#include <limits>

namespace corvantis::ReminderSet {
namespace {

// The window in milliseconds since 1970, computed without overflow whatever the horizon.
struct Window {
    qint64 from = 0;
    qint64 to = 0;

    bool holds(const QDateTime& t) const
    {
        if (!t.isValid())
            return false;
        const qint64 ms = t.toMSecsSinceEpoch();
        // The start is excluded and the end included: a reminder for exactly now is not planned,
        // one exactly at the horizon is.
        return ms > from && ms <= to;
    }
};

Window windowOf(const QDateTime& now, qint64 horizonSeconds)
{
    Window w;
    w.from = now.toMSecsSinceEpoch();
    qint64 span = 0;
    // A zero or negative horizon leaves from equal to to, and such a window holds nothing.
    if (horizonSeconds <= 0)
        span = 0;
    else if (__builtin_mul_overflow(horizonSeconds, qint64(1000), &span))
        span = std::numeric_limits<qint64>::max();
    if (__builtin_add_overflow(w.from, span, &w.to))
        w.to = std::numeric_limits<qint64>::max();
    return w;
}

QString titleOf(QStringView trimmedLine)
{
    // Both "- [ ] " and "- [x] " are six characters long. After them the title runs to the first "
    // | ", or to the end of the line.
    QStringView rest = trimmedLine.mid(6);
    const qsizetype cut = rest.indexOf(u" | ");
    if (cut >= 0)
        rest = rest.left(cut);
    return Text::trimmed(rest);
}

// The digest of `n` tasks due, of which `titles` holds the first two at least.
DigestText digestOf(qsizetype n, const QStringList& titles)
{
    DigestText d;
    d.title = QString::number(n) + QStringLiteral(" due today");
    d.body = titles.mid(0, 2).join(QStringLiteral(", "));
    // Five tasks give the title "5 due today" and the body "A, B +3".
    if (n > 2)
        d.body += QStringLiteral(" +") + QString::number(n - 2);
    return d;
}

} // namespace

// Lines that are neither open tasks nor finished ones waiting to repeat keep the default kind, and
// upcoming skips them.
LineFacts factsOf(const QString& raw)
{
    LineFacts facts;
    facts.raw = raw;
    const QStringView line = Text::trimmedView(raw);
    if (line.startsWith(u"- [ ] ")) {
        facts.kind = LineFacts::Kind::open;
        if (RepeatLine::mayHold(line, u"deadline")) {
            const auto deadline = RepeatLine::valueView(u"deadline", line);
            if (deadline && RepeatLine::parseDay(*deadline)) {
                // The position counts from the start of the trimmed line, so a reader must trim
                // raw again before slicing. The subtraction needs valueView to return a view into
                // line itself.
                facts.deadlineFrom = deadline->data() - line.data();
                facts.deadlineSize = deadline->size();
            }
        }
    } else if (line.startsWith(u"- [x] ")) {
        // Only a finished repeating task waiting for its next day rings.
        if (!RepeatLine::mayHold(line, u"repeat") || !RepeatLine::mayHold(line, u"defer") || !RepeatLine::rule(line)
            || !RepeatLine::value(u"defer", line))
            return facts;
        facts.kind = LineFacts::Kind::waitingToRepeat;
    } else {
        return facts;
    }
    facts.mayRemind = RepeatLine::mayHold(line, Reminder::key);
    return facts;
}

QList<PlannedReminder> upcoming(const QStringList& todoLines, const QStringList& memoryLines,
                                const WorkHours::Reading& hours, const QDateTime& now, qint64 horizonSeconds)
{
    QList<LineFacts> facts;
    // With an invalid time the other overload returns an empty list anyway, so the lines are not
    // read at all.
    if (now.isValid()) {
        facts.reserve(todoLines.size());
        for (const QString& raw : todoLines)
            facts.append(factsOf(raw));
    }
    return upcoming(facts, memoryLines, hours, now, horizonSeconds);
}

QList<PlannedReminder> upcoming(const QList<LineFacts>& todoLines, const QStringList& memoryLines,
                                const WorkHours::Reading& hours, const QDateTime& now, qint64 horizonSeconds)
{
    QList<PlannedReminder> out;
    if (!now.isValid())
        return out;
    const Window window = windowOf(now, horizonSeconds);
    QSet<QString> planned;
    // The open lines with a readable deadline: the digest looks at no other. What it reads of
    // them is read once for all its days.
    struct Due {
        QStringView line;
        QStringView deadline;
        bool mayRemind;
        std::optional<QString> title;
        // The outer optional tells whether the reminder was looked up yet, the inner one whether
        // there is a day. Without the two levels, lines with no reminder would be read again for
        // each digest day.
        std::optional<std::optional<QString>> remindDay;
    };
    QList<Due> withDeadline;

    for (const LineFacts& facts : todoLines) {
        if (facts.kind == LineFacts::Kind::none)
            continue;
        const QStringView line = Text::trimmedView(facts.raw);
        const bool doneRepeating = facts.kind == LineFacts::Kind::waitingToRepeat;
        // This comes before the mayRemind test because a task with a deadline and no reminder
        // still belongs in the digest.
        if (facts.deadlineFrom >= 0)
            withDeadline.append({line, line.sliced(facts.deadlineFrom, facts.deadlineSize), facts.mayRemind,
                                 std::nullopt, std::nullopt});
        if (!facts.mayRemind)
            continue;
        const auto at = Reminder::at(line);
        if (!at || !window.holds(*at))
            continue;
        // A finished task stays silent until its defer day. The dereference relies on factsOf,
        // which gives this kind only to lines with a defer value.
        if (doneRepeating && DateText::day(at->toLocalTime().date()) < *RepeatLine::value(u"defer", line))
            continue;
        const QString title = titleOf(line);
        const QString reminderId = id(title, Reminder::stamp(*at));
        // Two lines with the same title and reminder time share an id and ring once.
        if (planned.contains(reminderId))
            continue;
        planned.insert(reminderId);
        out.append({reminderId, title, QString(), *at, PlannedReminder::Kind::task});
    }

    if (digestOn(memoryLines) && !hours.peaks.isEmpty()) {
        const int hour = hours.peaks.first();
        const QDate today = now.toLocalTime().date();
        // Tries today and the two days after it; an hour outside 0 to 23 ends the loop at once. At
        // 10:00 with a peak hour of 9 and a horizon of 24 hours, today's digest is already past
        // and tomorrow's is 23 hours away on an ordinary day, so that one alone is planned.
        for (int offset = 0; offset < 3 && hour >= 0 && hour < 24; ++offset) {
            const QDate day = today.addDays(offset);
            const QDateTime fire = LocalTime::resolve(day, QTime(hour, 0));
            if (!window.holds(fire))
                continue;
            const QString dayText = DateText::day(day);
            // The digest names the first two tasks due and counts the rest.
            QStringList due;
            qsizetype dueCount = 0;
            for (Due& task : withDeadline) {
                // Both sides are day texts compared as strings. Tasks from earlier days pass as
                // well, so an overdue task is counted in each digest.
                if (task.deadline > dayText)
                    continue;
                // A task that rings on its own that day is not repeated in the digest.
                if (!task.remindDay) {
                    task.remindDay.emplace();
                    if (task.mayRemind) {
                        if (const auto at = Reminder::at(task.line))
                            task.remindDay->emplace(DateText::day(at->toLocalTime().date()));
                    }
                }
                // An empty optional equals no text, so a task without a reminder day goes on to be
                // counted.
                if (*task.remindDay == dayText)
                    continue;
                // From the third task on only the count grows, and titles that would not be shown
                // are not extracted.
                if (++dueCount > 2)
                    continue;
                if (!task.title)
                    task.title = titleOf(task.line);
                due.append(*task.title);
            }
            if (dueCount == 0)
                continue;
            const DigestText text = digestOf(dueCount, due);
            out.append({id(u"digest", dayText), text.title, text.body, fire, PlannedReminder::Kind::digest});
        }
    }

    std::stable_sort(out.begin(), out.end(), [](const PlannedReminder& a, const PlannedReminder& b) {
        if (a.fireAt != b.fireAt)
            return a.fireAt < b.fireAt;
        // The id settles ties, so reminders at the same moment come out in an order that does not
        // depend on the order of the lines.
        return a.id < b.id;
    });
    return out;
}

// A quick test on a single line that must follow the conditions in factsOf. True means no more
// than that the line is worth reading: its deadline or stamp may still prove unreadable.
bool mayRing(QStringView raw)
{
    // The lines `upcoming` passes over before it reads a piece of them.
    const QStringView line = Text::trimmedView(raw);
    if (line.startsWith(u"- [ ] "))
        return RepeatLine::mayHold(line, u"deadline") || RepeatLine::mayHold(line, Reminder::key);
    if (line.startsWith(u"- [x] "))
        return RepeatLine::mayHold(line, u"repeat") && RepeatLine::mayHold(line, u"defer")
               && RepeatLine::mayHold(line, Reminder::key);
    return false;
}

QString id(QStringView title, QStringView stamp)
{
    // The title is trimmed and put in lower case, so changing its capitals keeps the id, while a
    // new title or stamp changes it.
    QString key = Text::lower(Text::trimmedView(title));
    key.append(u'|').append(stamp);
    quint64 hash = 14695981039346656037ULL;
    for (const char byte : key.toUtf8()) {
        // Going through quint8 keeps bytes above 127 from being sign-extended where char is
        // signed, which would make the id depend on the platform.
        hash ^= quint64(quint8(byte));
        hash *= 1099511628211ULL;
    }
    return QStringLiteral("%1").arg(hash, 16, 16, QChar(u'0'));
}

// The first matching line decides and later ones are ignored. With no such line, or with a value
// other than "off" in any case, the digest is on.
bool digestOn(const QStringList& memoryLines)
{
    for (const QString& raw : memoryLines) {
        const QString line = Text::lower(Text::trimmedView(raw));
        if (!line.startsWith(u"reminder_digest:"))
            continue;
        return Text::trimmedView(QStringView(line).mid(16)) != u"off";
    }
    return true;
}

DigestText digestText(const QStringList& titles)
{
    return digestOf(titles.size(), titles);
}

} // namespace corvantis::ReminderSet
