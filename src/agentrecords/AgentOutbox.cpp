/*
 * Keeps hand-off requests in a shared JSON array and a list of peers in a second one. Both
 * operations that change the outbox take the lock, load the array, alter it in memory and put the
 * whole file back, so that two programs cannot lose each other's edits. Elements stay raw JSON
 * values and are decoded only to be compared or returned, which lets an unreadable one survive a
 * rewrite. Reading takes no lock.
 */
#include "agentrecords/AgentOutbox.h"

#include "util/SharedFile.h"
#include "util/StrictJson.h"
#include "util/SupportPaths.h"

#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>

namespace corvantis::AgentOutbox {
namespace {

QString orDefault(const QString& file, const QString& fallback)
{
    return file.isEmpty() ? fallback : file;
}

// The shape is checked first because QUuid::fromString also takes braces and turns a bad text into
// a null id, which would pass for a real one.
std::optional<QUuid> uuid(const QString& text)
{
    static const QRegularExpression shape(QStringLiteral(
        "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    return QUuid::fromString(text);
}

QJsonObject encode(const Request& r)
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), r.id.toString(QUuid::WithoutBraces).toUpper());
    o.insert(QStringLiteral("peerID"), r.peerID);
    o.insert(QStringLiteral("peerName"), r.peerName);
    o.insert(QStringLiteral("title"), r.title);
    // An absent field gets no key at all, which decode reads back as absent.
    if (r.project)
        o.insert(QStringLiteral("project"), *r.project);
    if (r.effort)
        o.insert(QStringLiteral("effort"), *r.effort);
    if (r.priority)
        o.insert(QStringLiteral("priority"), *r.priority);
    if (r.note)
        o.insert(QStringLiteral("note"), *r.note);
    o.insert(QStringLiteral("at"), r.at);
    return o;
}

std::optional<Request> decode(const QJsonValue& v)
{
    if (!v.isObject())
        return std::nullopt;
    StrictJson::Reader j(v.toObject());
    Request r;
    const auto id = uuid(j.text(QStringLiteral("id")));
    r.peerID = j.text(QStringLiteral("peerID"));
    r.peerName = j.text(QStringLiteral("peerName"));
    r.title = j.text(QStringLiteral("title"));
    r.project = j.optionalText(QStringLiteral("project"));
    r.effort = j.optionalText(QStringLiteral("effort"));
    r.priority = j.optionalInteger(QStringLiteral("priority"));
    r.note = j.optionalText(QStringLiteral("note"));
    r.at = j.number(QStringLiteral("at"));
    // The reader is asked once, after every field, so one bad field rejects the whole request. The
    // id needs its own test: a text of the wrong shape is still a text.
    if (!j.ok() || !id)
        return std::nullopt;
    r.id = *id;
    return r;
}

// The outbox as stored: every element, readable or not. Nothing when the file exists but
// its content cannot be trusted to rewrite.
std::optional<QJsonArray> load(const QString& file)
{
    const auto r = SharedFile::read(file);
    if (r.missing())
        return QJsonArray();
    if (!r.ok())
        return std::nullopt;
    // A blank file counts as an empty outbox, like a missing one, so a first request can be queued
    // into either.
    if (r.bytes.trimmed().isEmpty())
        return QJsonArray();
    return StrictJson::array(r.bytes);
}

} // namespace

QString path()
{
    return SupportPaths::home() + QStringLiteral("/.corvantis-mcp-outbox.json");
}

SharedFile::Update queue(const Request& request, const QString& at, int waitMs)
{
    using SharedFile::Update;
    const QString file = orDefault(at, path());
    // The lock has a file of its own because the outbox itself is replaced or deleted while the
    // lock is held.
    const SharedFile::Lock lock(SharedFile::Lock::sidecar(file), waitMs);
    if (!lock.held())
        return lock.busy() ? Update::busy : Update::failed;
    auto list = load(file);
    if (!list)
        return Update::failed;
    list->append(encode(request));
    return SharedFile::replace(file, StrictJson::compact(*list)) ? Update::done : Update::failed;
}

QList<Request> pending(const QString& at)
{
    QList<Request> out;
    // A file that cannot be loaded gives the same empty list as one without requests.
    if (const auto list = load(orDefault(at, path()))) {
        for (const QJsonValue& v : *list)
            if (auto r = decode(v))
                out.append(std::move(*r));
    }
    return out;
}

SharedFile::Update resolve(const QUuid& id, const QString& at, int waitMs)
{
    using SharedFile::Update;
    const QString file = orDefault(at, path());
    const SharedFile::Lock lock(SharedFile::Lock::sidecar(file), waitMs);
    if (!lock.held())
        return lock.busy() ? Update::busy : Update::failed;
    const auto list = load(file);
    if (!list)
        return Update::failed;
    QJsonArray kept;
    for (const QJsonValue& v : *list) {
        const auto r = decode(v);
        // What cannot be decoded has no id to compare and is kept. From A, B, A and an unreadable
        // element, resolving A leaves B and the unreadable one.
        if (!r || r->id != id)
            kept.append(v);
    }
    // No element matched, so the file stays unwritten and resolving the same id twice is still
    // done.
    if (kept.size() == list->size())
        return Update::done;
    // A file that is already gone is the wanted result, even when the removal itself reports
    // failure.
    if (kept.isEmpty())
        return QFile::remove(file) || !QFile::exists(file) ? Update::done : Update::failed;
    return SharedFile::replace(file, StrictJson::compact(kept)) ? Update::done : Update::failed;
}

namespace PeerCache {

QString path()
{
    return SupportPaths::home() + QStringLiteral("/.corvantis-peers.json");
}

void write(const QList<Peer>& peers, const QString& at)
{
    QJsonArray list;
    for (const Peer& p : peers)
        list.append(QJsonObject{{QStringLiteral("id"), p.id}, {QStringLiteral("name"), p.name}});
    SharedFile::replace(orDefault(at, path()), StrictJson::compact(list));
}

QList<Peer> read(const QString& at)
{
    const auto r = SharedFile::read(orDefault(at, path()));
    const auto list = r.ok() ? StrictJson::array(r.bytes) : std::nullopt;
    if (!list)
        return {};
    QList<Peer> peers;
    for (const QJsonValue& v : *list) {
        // Unlike pending, one bad element empties the whole result: a partial list would look
        // complete.
        if (!v.isObject())
            return {};
        StrictJson::Reader j(v.toObject());
        Peer p{j.text(QStringLiteral("id")), j.text(QStringLiteral("name"))};
        if (!j.ok())
            return {};
        peers.append(p);
    }
    return peers;
}

} // namespace PeerCache
} // namespace corvantis::AgentOutbox
