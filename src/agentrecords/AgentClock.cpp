#include "agentrecords/AgentClock.h"

#include "records/DurationParser.h"
#include "agentrecords/HookInput.h"
#include "records/RepeatLine.h"
#include "util/SharedFile.h"
#include "util/StrictJson.h"
#include "util/SupportPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <algorithm>
#include <cmath>

namespace corvantis::AgentClock {
namespace {

double seconds(const QDateTime& t)
{
    return double(t.toMSecsSinceEpoch()) / 1000.0;
}

bool usableSession(const QString& id)
{
    if (id.isEmpty() || id.size() > 128)
        return false;
    for (QChar c : id) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')
            || u == u'-' || u == u'_';
        if (!ok)
            return false;
    }
    return true;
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

bool backgroundRunning(const QJsonValue& v)
{
    if (v.isArray())
        return !v.toArray().isEmpty();
    if (v.isObject())
        return !v.toObject().isEmpty();
    if (v.isBool())
        return v.toBool();
    if (v.isDouble()) {
        const double d = v.toDouble();
        return std::isfinite(d) && std::trunc(d) > 0;
    }
    return false;
}

qint64 roundedMinutes(double secs)
{
    return qint64(std::round(secs / 60.0));
}

} // namespace

QString word(Mark m)
{
    switch (m) {
    case Mark::turn: return QStringLiteral("turn");
    case Mark::beat: return QStringLiteral("beat");
    case Mark::hold: return QStringLiteral("hold");
    case Mark::idle: return QStringLiteral("idle");
    case Mark::end: return QStringLiteral("end");
    }
    return {};
}

std::optional<Mark> markFromWord(QStringView w)
{
    for (Mark m : {Mark::turn, Mark::beat, Mark::hold, Mark::idle, Mark::end})
        if (word(m) == w)
            return m;
    return std::nullopt;
}

std::optional<Mark> mark(const QString& e, bool backgroundTasks)
{
    if (e == u"UserPromptSubmit")
        return Mark::turn;
    if (e == u"PostToolUse" || e == u"SubagentStop")
        return Mark::beat;
    if (e == u"PreToolUse")
        return Mark::hold;
    if (e == u"Stop")
        return backgroundTasks ? Mark::hold : Mark::idle;
    if (e == u"SessionEnd")
        return Mark::end;
    return std::nullopt;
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
        if (!v.isObject())
            return {};
        StrictJson::Reader j(v.toObject());
        const double at = j.number(QStringLiteral("at"));
        const auto m = markFromWord(j.text(QStringLiteral("mark")));
        if (!j.ok() || !m)
            return {};
        out.append(Event{at, *m});
    }
    return out;
}

bool record(Mark m, const QString& session, const QDateTime& now, const QString& folder, int waitMs)
{
    const QString dir = folderOr(folder);
    const auto path = file(session, dir);
    if (!path)
        return false;
    bool written = false;
    {
        const SharedFile::Lock lock(lockPath(dir), waitMs);
        if (!lock.held())
            return false;
        const double nowSeconds = seconds(now);
        QJsonArray list;
        for (const Event& e : events(session, dir))
            if (e.at >= nowSeconds - retention)
                list.append(QJsonObject{{QStringLiteral("at"), e.at}, {QStringLiteral("mark"), word(e.mark)}});
        list.append(QJsonObject{{QStringLiteral("at"), nowSeconds}, {QStringLiteral("mark"), word(m)}});
        written = SharedFile::replace(*path, StrictJson::compact(list));
    }
    if (m == Mark::turn)
        sweep(dir, now);
    return written;
}

void sweep(const QString& folder, const QDateTime& now)
{
    const QDir dir(folder);
    if (!dir.exists())
        return;
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& info : entries) {
        if (info.suffix() != u"json")
            continue;
        const QDateTime modified = info.lastModified();
        const QDateTime stamp = modified.isValid() ? modified : now;
        if (double(stamp.msecsTo(now)) / 1000.0 > retention)
            QFile::remove(info.filePath());
    }
}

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
        const double length = std::max(end - e.at, 0.0);
        double credited = 0;
        switch (e.mark) {
        case Mark::turn:
        case Mark::beat:
            credited = length <= gap ? length : 0;
            break;
        case Mark::hold:
            credited = std::min(length, holdCap);
            break;
        case Mark::idle:
        case Mark::end:
            break;
        }
        const double clipped = std::min(e.at + credited, to) - std::max(e.at, from);
        if (credited > 0 && clipped > 0)
            total += clipped;
    }
    return total;
}

std::optional<qint64> minutesWorked(const QList<Event>& events, const QDateTime& declaredAt, const QDateTime& now)
{
    if (events.isEmpty())
        return std::nullopt;
    const double declared = seconds(declaredAt);
    const Event* lastTurn = nullptr;
    for (const Event& e : events)
        if (e.mark == Mark::turn && e.at <= declared && (!lastTurn || e.at >= lastTurn->at))
            lastTurn = &e;
    double credit = 0;
    if (lastTurn && declared - lastTurn->at <= turnCredit) {
        const bool stopped = std::any_of(events.begin(), events.end(), [&](const Event& e) {
            return (e.mark == Mark::idle || e.mark == Mark::end) && e.at > lastTurn->at && e.at <= declared;
        });
        if (!stopped)
            credit = declared - lastTurn->at;
    }
    return roundedMinutes(activeSeconds(events, declaredAt, now) + credit);
}

qint64 fallbackMinutes(const QDateTime& declaredAt, const QDateTime& now)
{
    const double x = seconds(now) - seconds(declaredAt);
    if (x < 0)
        return 0;
    return roundedMinutes(std::min(x, fallbackCap));
}

QString folded(const QString& line, const QDateTime& declaredAt, const QList<Event>& events, const QDateTime& now)
{
    qint64 minutes = minutesWorked(events, declaredAt, now).value_or(fallbackMinutes(declaredAt, now));
    if (minutes <= 0)
        return line;
    if (const auto ran = RepeatLine::value(u"ran", line)) {
        if (const auto previous = DurationParser::strictMinutes(*ran))
            minutes = DurationParser::add(minutes, *previous);
    }
    return RepeatLine::setInPlace(line, u"ran", DurationParser::format(minutes));
}

} // namespace corvantis::AgentClock
