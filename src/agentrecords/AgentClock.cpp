/*
 * Keeps a JSON file of timed marks per session and turns it into minutes worked. parse gets a
 * session and a mark from a hook's input; record adds a mark to the file under the folder's lock.
 * events reads the file back, all or nothing. From those events activeSeconds sums the credited
 * stretches, minutesWorked adds credit for a turn already under way at the declaration, and folded
 * writes the total into a line's `ran` value, with fallbackMinutes standing in when there are no
 * events.
 */
#include "agentrecords/AgentClock.h"

#include "records/DurationParser.h"
#include "agentrecords/HookInput.h"
#include "records/RepeatLine.h"
#include "util/SharedFile.h"
#include "util/StrictJson.h"
#include "util/SupportPaths.h"

#include <QFile>
#include <QJsonArray>
#include <algorithm>
#include <cmath>

namespace corvantis::AgentClock {
namespace {

// The unit of Event::at, with milliseconds as the fraction: 1500 ms is 1.5.
double seconds(const QDateTime& t)
{
    return double(t.toMSecsSinceEpoch()) / 1000.0;
}

bool usableSession(const QString& id)
{
    // Anything but ASCII is unusable anyway; its UTF-8 form is only ever refused as well.
    return ClockMarks::usableSession(id.toUtf8().toStdString());
}

QString folderOr(const QString& folder)
{
    return folder.isEmpty() ? directory() : folder;
}

// Clock files serialise on one lock for the whole folder: it is never swept, unlike
// per-file sidecars, and the writes it guards take a moment.
QString lockPath(const QString& folder)
{
    return folder + QStringLiteral("/.lock");
}

// Describes the JSON value in ClockMarks' own terms and leaves the decision to it. For an absent
// field no branch applies and the value keeps its defaults; for a string only the type is passed
// on, not the text.
bool backgroundRunning(const QJsonValue& v)
{
    using Type = ClockMarks::Value::Type;
    ClockMarks::Value value;
    if (v.isArray()) {
        value.type = Type::array;
        value.empty = v.toArray().isEmpty();
    } else if (v.isObject()) {
        value.type = Type::object;
        value.empty = v.toObject().isEmpty();
    } else if (v.isBool()) {
        value.type = Type::boolean;
        value.truth = v.toBool();
    } else if (v.isDouble()) {
        value.type = Type::number;
        value.number = v.toDouble();
    } else if (v.isString()) {
        value.type = Type::text;
    } else if (v.isNull()) {
        value.type = Type::null;
    }
    return ClockMarks::backgroundRunning(value);
}

qint64 roundedMinutes(double secs)
{
    // Halves round away from zero: 89 seconds give 1 minute, 90 give 2, and 29 give 0.
    return qint64(std::round(secs / 60.0));
}

} // namespace

QString word(Mark m)
{
    return QString::fromLatin1(ClockMarks::text(m));
}

std::optional<Mark> markFromWord(QStringView w)
{
    // A mark must be in this list to be read back: events rejects a whole file over one word not
    // found here.
    for (Mark m : {Mark::turn, Mark::beat, Mark::hold, Mark::idle, Mark::end})
        if (word(m) == w)
            return m;
    return std::nullopt;
}

std::optional<Mark> mark(const QString& e, bool backgroundTasks)
{
    return ClockMarks::markFor(e.toUtf8().toStdString(), backgroundTasks);
}

std::optional<HookMark> parse(const QByteArray& input)
{
    const auto hook = HookInput::read(input);
    if (!hook)
        return std::nullopt;
    const auto m = mark(hook->event, backgroundRunning(hook->object.value(QStringLiteral("background_tasks"))));
    if (!m)
        return std::nullopt;
    return HookMark{hook->session, *m};
}

QString directory()
{
    return SupportPaths::supportFolder() + QStringLiteral("/agent-clock");
}

std::optional<QString> file(const QString& session, const QString& folder)
{
    // The session id becomes a file name, so an unusable one gets no path at all. The folder is
    // taken as given; events and record resolve an empty one first.
    if (!usableSession(session))
        return std::nullopt;
    return folder + u'/' + session + QStringLiteral(".json");
}

QList<Event> events(const QString& session, const QString& folder)
{
    const auto path = file(session, folderOr(folder));
    if (!path)
        return {};
    const auto r = SharedFile::read(*path);
    const auto list = r.ok() ? StrictJson::array(r.bytes) : std::nullopt;
    if (!list)
        return {};
    QList<Event> out;
    for (const QJsonValue& v : *list) {
        // One bad entry empties the result, so no time is worked out from part of a history.
        if (!v.isObject())
            return {};
        StrictJson::Reader j(v.toObject());
        const double at = j.number(QStringLiteral("at"));
        const auto m = markFromWord(j.text(QStringLiteral("mark")));
        // The reader is asked once after both fields, so a missing or mistyped one is caught here.
        if (!j.ok() || !m)
            return {};
        out.append(Event{at, *m});
    }
    return out;
}

Recorded record(Mark m, const QString& session, const QDateTime& now, const QString& folder, int waitMs)
{
    const QString dir = folderOr(folder);
    const auto path = file(session, dir);
    if (!path)
        return Recorded::refused;
    bool written = false;
    {
        // Held over both the read and the rewrite: otherwise two hooks running at once could each
        // write a list lacking the other's mark.
        const SharedFile::Lock lock(lockPath(dir), waitMs);
        if (!lock.held())
            return lock.busy() ? Recorded::busy : Recorded::failed;
        const double nowSeconds = seconds(now);
        QJsonArray list;
        // Events older than `retention` are dropped at each write, which keeps the file from
        // growing without end. A file that events cannot parse starts anew with just this mark.
        for (const Event& e : events(session, dir))
            if (e.at >= nowSeconds - retention)
                list.append(QJsonObject{{QStringLiteral("at"), e.at}, {QStringLiteral("mark"), word(e.mark)}});
        list.append(QJsonObject{{QStringLiteral("at"), nowSeconds}, {QStringLiteral("mark"), word(m)}});
        written = SharedFile::replace(*path, StrictJson::compact(list));
    }
    // Runs after the block has released the lock, and only for a turn, so the more frequent marks
    // do not pay for it.
    if (m == Mark::turn)
        sweep(dir, now);
    return written ? Recorded::written : Recorded::failed;
}

void sweep(const QString& folder, const QDateTime& now)
{
    ClockMarks::sweep(QFile::encodeName(folder).constData(), now.toMSecsSinceEpoch());
}

// Each event's stretch lasts until the next event, the last one's until `toTime`. With a window of
// 100 to 200 and a turn at 90, a beat at 130 and an idle at 150, the turn gives 30 seconds and the
// beat 20, so 50, provided `gap` is at least 40.
double activeSeconds(QList<Event> events, const QDateTime& fromTime, const QDateTime& toTime)
{
    const double from = seconds(fromTime);
    const double to = seconds(toTime);
    if (!(to > from))
        return 0;
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.at < b.at; });
    double total = 0;
    for (qsizetype i = 0; i < events.size(); ++i) {
        const Event& e = events[i];
        const double end = i + 1 < events.size() ? events[i + 1].at : to;
        // An event later than `to` would give a negative length; it counts as 0.
        const double length = std::max(end - e.at, 0.0);
        double credited = 0;
        switch (e.mark) {
        case Mark::turn:
        case Mark::beat:
            // A silence longer than `gap` earns nothing at all, not even the part up to `gap`.
            credited = length <= gap ? length : 0;
            break;
        case Mark::hold:
            // A hold, by contrast, keeps its time up to the cap.
            credited = std::min(length, holdCap);
            break;
        case Mark::idle:
        case Mark::end:
            break;
        }
        // Cuts the credited stretch to the window; the result is negative when it lies wholly
        // outside.
        const double clipped = std::min(e.at + credited, to) - std::max(e.at, from);
        if (credited > 0 && clipped > 0)
            total += clipped;
    }
    return total;
}

std::optional<qint64> minutesWorked(const QList<Event>& events, const QDateTime& declaredAt, const QDateTime& now)
{
    // No events means nothing is known, which differs from 0 minutes: only the former makes folded
    // use the fallback.
    if (events.isEmpty())
        return std::nullopt;
    const double declared = seconds(declaredAt);
    const Event* lastTurn = nullptr;
    // Finds the latest turn at or before the declaration without relying on the list's order.
    for (const Event& e : events)
        if (e.mark == Mark::turn && e.at <= declared && (!lastTurn || e.at >= lastTurn->at))
            lastTurn = &e;
    double credit = 0;
    if (lastTurn && declared - lastTurn->at <= turnCredit) {
        // An idle or end between that turn and the declaration means the turn was over, so it
        // earns no credit.
        const bool stopped = std::any_of(events.begin(), events.end(), [&](const Event& e) {
            return (e.mark == Mark::idle || e.mark == Mark::end) && e.at > lastTurn->at && e.at <= declared;
        });
        if (!stopped)
            credit = declared - lastTurn->at;
    }
    // activeSeconds cuts off everything before `declaredAt`, so the credit is not counted twice. A
    // turn 120 seconds before the declaration and 180 seconds of active time after it make 300
    // seconds, or 5 minutes, if `turnCredit` allows the 120.
    return roundedMinutes(activeSeconds(events, declaredAt, now) + credit);
}

qint64 fallbackMinutes(const QDateTime& declaredAt, const QDateTime& now)
{
    const double x = seconds(now) - seconds(declaredAt);
    // The clock may have been set back since the declaration; that counts as no time.
    if (x < 0)
        return 0;
    return roundedMinutes(std::min(x, fallbackCap));
}

QString folded(const QString& line, const QDateTime& declaredAt, const QList<Event>& events, const QDateTime& now)
{
    qint64 minutes = minutesWorked(events, declaredAt, now).value_or(fallbackMinutes(declaredAt, now));
    // With nothing to add the line stays exactly as it was, including any `ran` it holds.
    if (minutes <= 0)
        return line;
    if (const auto ran = RepeatLine::value(u"ran", line)) {
        // A previous value that strictMinutes cannot read is not added; the new minutes then take
        // its place.
        if (const auto previous = DurationParser::strictMinutes(*ran))
            minutes = DurationParser::add(minutes, *previous);
    }
    return RepeatLine::setInPlace(line, u"ran", DurationParser::format(minutes));
}

} // namespace corvantis::AgentClock
