/*
 * Fetches and publishes a scope's manifest over a callback-based transport and reports the outcome
 * through `done`. publish() enters attempt(), which sends the manifest with the revision it was
 * built on; on a conflict it takes the service's copy as the new base, has the caller rematch
 * against it and calls itself again with a higher count. `m_stopped` is shared by both directions:
 * once a scope is in it, neither starts a request for it. `m_accepted` outlives a single
 * publication and counts repeated acceptances of the same revisions.
 */
#include "sync/ManifestChannel.h"

#include "service/ServiceBase.h"
#include "sync/SyncLog.h"
#include "util/StrictJson.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace corvantis {

namespace {

struct Wire {
    qint64 rev = 0;
    std::optional<QString> content;
};

// Content stays optional because the answer to an accepted publication is used for its revision
// alone; the fetch and conflict paths test for content themselves.
std::optional<Wire> readWire(const QByteArray& body)
{
    const auto o = StrictJson::object(body);
    if (!o)
        return std::nullopt;
    StrictJson::Reader r(*o);
    Wire w;
    w.rev = r.integer(QStringLiteral("rev"));
    w.content = r.optionalText(QStringLiteral("content"));
    if (!r.ok())
        return std::nullopt;
    return w;
}

// Sorted by path so that two manifests listing the same files in a different order give equal
// lists. Pointers are sorted, which leaves the manifest's own order alone.
QList<qint64> documentRevisions(const IdentityManifest& m)
{
    std::vector<const IdentityManifest::File*> files;
    for (const auto& f : m.files)
        files.push_back(&f);
    std::sort(files.begin(), files.end(), [](auto a, auto b) { return a->path < b->path; });
    QList<qint64> revs;
    for (const auto* f : files)
        revs.append(f->docRev);
    return revs;
}

} // namespace

ManifestChannel::ManifestChannel(SyncTransport& transport, std::function<QUrl()> base)
    : m_transport(transport)
    , m_base(std::move(base))
{
}

QUrl ManifestChannel::url(const QString& scope) const
{
    return ServiceBase::join(m_base(), {QStringLiteral("v1"), QStringLiteral("manifests"), scope});
}

// A scope already stopped, by whichever route, gets no second log line and no `onStop` call.
void ManifestChannel::stop(const QString& scope, const std::function<void()>& onStop)
{
    if (m_stopped.contains(scope))
        return;
    m_stopped.insert(scope);
    qCInfo(lcSync).noquote() << "Corvantis sync: stopped manifest publication for " + scope + "; documents still sync";
    if (onStop)
        onStop();
}

// A stopped scope is answered at once, so `done` can run before fetch() returns.
void ManifestChannel::fetch(const QString& scope, const QString& token, std::function<void(Fetch)> done)
{
    if (m_stopped.contains(scope))
        return done({Fetch::Kind::unavailable, std::nullopt});
    m_transport.get(url(scope), token, timeoutMs, [this, scope, done](const SyncReply& reply) {
        if (reply.status == 404)
            return done({Fetch::Kind::missing, std::nullopt});
        if (reply.status == 401 || reply.status == 410)
            return done({Fetch::Kind::authDead, std::nullopt});
        if (reply.status != 200)
            return done({Fetch::Kind::unavailable, std::nullopt});
        const auto wire = readWire(reply.body);
        if (!wire || !wire->content || wire->rev <= 0)
            return done({Fetch::Kind::unavailable, std::nullopt});
        auto manifest = IdentityManifest::decode(*wire->content, scope);
        if (!manifest) {
            // A manifest this device cannot read would only be refused again every cycle.
            m_stopped.insert(scope);
            return done({Fetch::Kind::unavailable, std::nullopt});
        }
        done({Fetch::Kind::found, Remote{wire->rev, *wire->content, std::move(*manifest)}});
    });
}

void ManifestChannel::publish(const IdentityManifest& manifest, const std::optional<Remote>& remote,
                              const QString& token, Rematch rematch, std::function<void()> onStop,
                              std::function<void(Publish)> done)
{
    attempt(manifest, remote, token, 1, std::move(rematch), std::move(onStop), std::move(done));
}

void ManifestChannel::attempt(IdentityManifest manifest, std::optional<Remote> remote, QString token, int count,
                              Rematch rematch, std::function<void()> onStop, std::function<void(Publish)> done)
{
    const QString scope = manifest.scope;
    // Tested on every attempt, since another exchange may have stopped the scope while a request
    // was under way.
    if (m_stopped.contains(scope))
        return done({Publish::Kind::deferred, std::nullopt});
    const auto encoded = manifest.encoded();
    if (!encoded)
        return done({Publish::Kind::deferred, std::nullopt});
    // The service already holds this exact text, so nothing is sent, and the run of repeated
    // acceptances ends here.
    if (remote && remote->content == *encoded) {
        m_accepted.remove(scope);
        return done({Publish::Kind::agreed, remote});
    }
    // With no known remote the base revision is 0, the same number a conflict reply carries for a
    // scope that has no manifest.
    const QJsonObject body{{QStringLiteral("content"), *encoded},
                           {QStringLiteral("base_rev"), remote ? remote->rev : 0},
                           {QStringLiteral("entries"), qint64(manifest.entries())}};
    // The handler copies the arguments because it can run after this call has returned. It also
    // uses `this`, so the channel has to exist until the reply has come.
    m_transport.put(url(scope), token, StrictJson::compact(body), timeoutMs,
                    [=, this](const SyncReply& reply) {
        if (reply.status == 401 || reply.status == 410)
            return done({Publish::Kind::authDead, std::nullopt});
        if (reply.transportFailed())
            return done({Publish::Kind::deferred, std::nullopt});
        if (reply.status == 200) {
            const auto wire = readWire(reply.body);
            if (!wire || wire->rev <= 0)
                return done({Publish::Kind::deferred, std::nullopt});
            const QList<qint64> documents = documentRevisions(manifest);
            Accepted& a = m_accepted[scope];
            // Counts acceptances of one revision list: [4, 7] three times gives 1, 2, 3 and stops
            // the scope, while [4, 8] after the second starts again at 1. The third is still
            // reported as agreed, because the service did take it.
            a.repeats = a.documents == documents && a.repeats > 0 ? a.repeats + 1 : 1;
            a.documents = documents;
            if (a.repeats >= 3)
                stop(scope, onStop);
            return done({Publish::Kind::agreed, Remote{wire->rev, *encoded, manifest}});
        }
        if (reply.status == 409) {
            const auto wire = readWire(reply.body);
            if (!wire || !wire->content)
                return done({Publish::Kind::deferred, std::nullopt});
            std::optional<Remote> next;
            IdentityManifest nextManifest = manifest;
            if (wire->rev == 0 && wire->content->isEmpty()) {
                next = std::nullopt; // the service holds none: publish the same one afresh
            } else {
                if (wire->rev < 1)
                    return done({Publish::Kind::deferred, std::nullopt});
                auto theirs = IdentityManifest::decode(*wire->content, scope);
                if (!theirs)
                    return done({Publish::Kind::deferred, std::nullopt});
                // The old manifest is not resent over a different one: without a rematched version
                // the publication is put off.
                auto mine = rematch ? rematch(*theirs) : std::nullopt;
                if (!mine)
                    return done({Publish::Kind::deferred, std::nullopt});
                const Remote service{wire->rev, *wire->content, *theirs};
                // Compared before the count is tested, so even a third conflict ends in agreement
                // when the rematch reproduces the service's text.
                if (mine->encoded() == *wire->content)
                    return done({Publish::Kind::agreed, service});
                next = service;
                nextManifest = std::move(*mine);
            }
            // Counting starts at 1, so conflicts on attempts 1 and 2 lead to another try and one
            // on attempt 3 stops the scope.
            if (count >= 3) {
                stop(scope, onStop);
                return done({Publish::Kind::deferred, std::nullopt});
            }
            return attempt(std::move(nextManifest), std::move(next), token, count + 1, rematch, onStop, done);
        }
        if (reply.status == 422) {
            // Only this one detail stops the scope; a body that is no object or has another detail
            // falls through to deferred, as other statuses do.
            const auto o = StrictJson::object(reply.body);
            if (o && o->value(QStringLiteral("detail")).toString() == QStringLiteral("manifest shrank"))
                stop(scope, onStop);
        }
        done({Publish::Kind::deferred, std::nullopt});
    });
}

} // namespace corvantis
