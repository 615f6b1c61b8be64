#include "agentrecords/McpEvents.h"

#include "util/SharedFile.h"
#include "util/StrictJson.h"
#include "util/SupportPaths.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <optional>

namespace corvantis::McpEvents {
namespace {

// How long an event waits in the file for the app: far beyond the window it takes them in.
constexpr double keptMs = 10 * 60 * 1000;

// One bad element spoils the whole array: the file is short-lived, so nothing of value is
// lost, and a damaged file is replaced by the next event.
std::optional<QList<Event>> decode(const QByteArray& bytes)
{
    const auto list = StrictJson::array(bytes);
    if (!list)
        return std::nullopt;
    QList<Event> events;
    for (const QJsonValue& v : *list) {
        if (!v.isObject())
            return std::nullopt;
        StrictJson::Reader j(v.toObject());
        Event e{j.text(QStringLiteral("action")), j.text(QStringLiteral("title")), j.number(QStringLiteral("at")),
                j.optionalText(QStringLiteral("agent")).value_or(QString())};
        if (!j.ok())
            return std::nullopt;
        events.append(e);
    }
    return events;
}

} // namespace

QString path()
{
    return SupportPaths::home() + QStringLiteral("/.corvantis-mcp-events.json");
}

SharedFile::Update record(const QString& action, const QString& title, const QDateTime& now, const QString& at,
                          const QString& agent)
{
    return record(Event{action, title, double(now.toMSecsSinceEpoch()), agent}, now, at);
}

SharedFile::Update record(const Event& event, const QDateTime& now, const QString& at, int waitMs)
{
    const QString file = at.isEmpty() ? path() : at;
    const SharedFile::Lock lock(SharedFile::Lock::sidecar(file), waitMs);
    if (!lock.held())
        return lock.busy() ? SharedFile::Update::busy : SharedFile::Update::failed;
    const auto r = SharedFile::read(file);
    QList<Event> events = r.ok() ? decode(r.bytes).value_or(QList<Event>()) : QList<Event>();
    // The app takes only the last seconds' events; while it is not running, every write of
    // every agent would otherwise grow the file, and each record rewrites it whole.
    const double oldest = double(now.toMSecsSinceEpoch()) - keptMs;
    events.removeIf([oldest](const Event& e) { return e.at < oldest; });
    events.append(event);
    QJsonArray list;
    for (const Event& e : events) {
        QJsonObject o{{QStringLiteral("action"), e.action}, {QStringLiteral("title"), e.title}, {QStringLiteral("at"), e.at}};
        // Written only when known, so a file of events without agents reads as it always did.
        if (!e.agent.isEmpty())
            o.insert(QStringLiteral("agent"), e.agent);
        list.append(o);
    }
    return SharedFile::replace(file, StrictJson::compact(list)) ? SharedFile::Update::done : SharedFile::Update::failed;
}

QList<Event> consumeFresh(double windowSeconds, const QDateTime& now, const QString& at, bool* busy, int waitMs)
{
    if (busy)
        *busy = false;
    const QString file = at.isEmpty() ? path() : at;
    if (!QFileInfo::exists(file))
        return {}; // nothing to take, and no lock file left behind for it
    // The app takes events on its main thread, so it waits less than a writer would; taking
    // them unlocked could delete one recorded meanwhile, unseen.
    const SharedFile::Lock lock(SharedFile::Lock::sidecar(file), waitMs);
    if (!lock.held()) {
        if (busy)
            *busy = true;
        return {};
    }
    const auto r = SharedFile::read(file);
    if (!r.ok())
        return {};
    QFile::remove(file);
    const auto events = decode(r.bytes);
    if (!events)
        return {};
    const double nowMs = double(now.toMSecsSinceEpoch());
    QList<Event> fresh;
    for (const Event& e : *events)
        if ((nowMs - e.at) / 1000.0 < windowSeconds)
            fresh.append(e);
    return fresh;
}

} // namespace corvantis::McpEvents
