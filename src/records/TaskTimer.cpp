/*
 * Keeps a task's time in the tokens of its line: starting writes a stamp, and pausing removes it
 * and adds the elapsed whole minutes to the spent total. Nothing is held in memory between calls;
 * the caller passes in the line and the current time. Starting a timer in a list first stops the
 * timers on the other lines.
 */
#include "records/TaskTimer.h"

#include "util/DateText.h"
#include "records/DurationParser.h"
#include "records/RepeatLine.h"
#include "util/Text.h"

#include <algorithm>

namespace corvantis::TaskTimer {
namespace {

bool isOpenTask(QStringView line)
{
    return Text::trimmedView(line).startsWith(u"- [ ] ");
}

std::optional<qint64> durationOf(QStringView key, QStringView line)
{
    const auto v = RepeatLine::value(key, line);
    if (!v)
        return std::nullopt;
    return DurationParser::strictMinutes(*v);
}

} // namespace

QString stamp(const QDateTime& t)
{
    return DateText::stamp(t);
}

std::optional<QDateTime> parseStamp(QStringView text)
{
    return DateText::parseStamp(text);
}

std::optional<QDateTime> runningSince(QStringView line)
{
    const auto v = RepeatLine::value(timerKey, line);
    if (!v)
        return std::nullopt;
    return parseStamp(*v);
}

std::optional<qint64> spentMinutes(QStringView line)
{
    return durationOf(spentKey, line);
}

std::optional<qint64> ranMinutes(QStringView line)
{
    return durationOf(ranKey, line);
}

qint64 minutes(const QDateTime& from, const QDateTime& to)
{
    if (!from.isValid() || !to.isValid())
        return 0;
    const qint64 ms = from.msecsTo(to);
    if (ms <= 0)
        return 0;
    // Rounds down, so 119 seconds count as 1 minute; each run loses its own remainder.
    return ms / 60000;
}

std::optional<qint64> measured(QStringView line, const QDateTime& now)
{
    const auto spent = spentMinutes(line);
    const auto since = runningSince(line);
    // An unreadable stamp counts as no running timer. With 10 minutes spent and a start 25 minutes
    // ago, the result is 35.
    if (!since)
        return spent;
    return DurationParser::add(spent.value_or(0), minutes(*since, now));
}

QString start(QStringView line, const QDateTime& at)
{
    if (runningSince(line))
        return line.toString();
    // Also reached with an unreadable timer value, which setInPlace then replaces.
    return RepeatLine::setInPlace(line, timerKey, stamp(at));
}

QString pause(QStringView line, const QDateTime& at)
{
    // Reads the raw value instead of calling runningSince, so that a token with an unreadable
    // stamp is removed too.
    const auto timerValue = RepeatLine::value(timerKey, line);
    if (!timerValue)
        return line.toString();
    const QString stopped = RepeatLine::dropping(timerKey, line);
    const auto since = parseStamp(*timerValue);
    if (!since)
        return stopped;
    const qint64 total = DurationParser::add(spentMinutes(line).value_or(0), minutes(*since, at));
    // A pause within the first minute leaves no trace on a line that had no total yet.
    if (total == 0 && !RepeatLine::value(spentKey, line))
        return stopped;
    return RepeatLine::setInPlace(stopped, spentKey, DurationParser::format(total));
}

QList<qsizetype> start(QStringList& lines, qsizetype index, const QDateTime& now)
{
    QList<qsizetype> changed;
    if (index < 0 || index >= lines.size())
        return changed;
    // Skips the target line, so a timer already running there keeps its start.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i == index || !RepeatLine::value(timerKey, lines[i]))
            continue;
        // Only an open task banks its minutes; a stale timer elsewhere is just removed.
        const QString next = isOpenTask(lines[i]) ? pause(lines[i], now)
                                                  : RepeatLine::dropping(timerKey, lines[i]);
        if (next != lines[i]) {
            lines[i] = next;
            changed.append(i);
        }
    }
    const QString started = start(QStringView(lines[index]), now);
    if (started != lines[index]) {
        lines[index] = started;
        changed.append(index);
    }
    std::sort(changed.begin(), changed.end());
    return changed;
}

// Lines with a ticked box or an unreadable stamp don't count, even if they hold a timer token.
QList<qsizetype> running(const QStringList& lines)
{
    QList<qsizetype> out;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (isOpenTask(lines[i]) && runningSince(lines[i]))
            out.append(i);
    return out;
}

} // namespace corvantis::TaskTimer
