/*
 * Serves document and manifest sync from memory through handlers registered on a FakeService. A
 * write names the revision it was based on and succeeds only if that is still the stored one,
 * which then rises by one; otherwise the current state comes back with 409. The handlers capture
 * this object and the service offers no way to remove a route, so it must stay alive as long as
 * requests can arrive. Tests can change documents directly to stage a conflict and read back what
 * was stored.
 */
#include "fakeservice/FakeSync.h"

#include <QJsonArray>
#include <QJsonObject>

namespace corvantis::test {

FakeSync::FakeSync(FakeService& service, bool serveMe, QObject* parent)
    : QObject(parent)
    , m_service(service)
{
    service.route("GET", QStringLiteral("/v1/sync"), [this](const FakeRequest& r, const FakeService::Args&) {
        QHash<QString, qint64> held;
        for (const QString& item : r.query.queryItemValue(QStringLiteral("state")).split(u',', Qt::SkipEmptyParts)) {
            const qsizetype colon = item.lastIndexOf(u':');
            held.insert(item.left(colon), item.mid(colon + 1).toLongLong());
        }
        QJsonArray docs;
        const auto& mine = m_docs[r.user];
        // The documents come out of a hash, so their order in the answer is not fixed.
        for (auto it = mine.begin(); it != mine.end(); ++it) {
            QJsonObject doc{{QStringLiteral("name"), it.key()}, {QStringLiteral("rev"), it->rev}};
            // Revisions start at 0, so -1 stands for "not held" and never matches. At stored
            // revision 4, a client holding 3 gets the text and one holding 4 gets just name and
            // revision.
            if (held.value(it.key(), -1) != it->rev)
                doc.insert(QStringLiteral("content"), it->content);
            docs.append(doc);
        }
        return FakeReply::json(QJsonObject{{QStringLiteral("docs"), docs}});
    });

    service.route("PUT", QStringLiteral("/v1/sync/<name>"), [this](const FakeRequest& r, const FakeService::Args& a) {
        // FakeService has already inflated the body, so the header is what still shows how it was
        // sent.
        if (m_refuseGzip && r.header("Content-Encoding") == "gzip")
            return FakeReply::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("unreadable body")}}, 422);
        const QJsonObject body = r.json().object();
        if (!body.value(QStringLiteral("content")).isString() || !body.value(QStringLiteral("base_rev")).isDouble())
            return FakeReply::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("bad body")}}, 400);
        // A new name starts at revision 0 with empty text, so its first push must carry base_rev
        // 0.
        Doc& doc = m_docs[r.user][a.value(QStringLiteral("name"))];
        // With revision 3 stored, a push based on 2 gets 409 and one based on 3 is stored as 4.
        if (body.value(QStringLiteral("base_rev")).toInteger() != doc.rev)
            return FakeReply::json(QJsonObject{{QStringLiteral("rev"), doc.rev}, {QStringLiteral("content"), doc.content}}, 409);
        // Counts accepted pushes only; refused ones have returned, and setDocument() does not
        // count.
        ++m_pushes;
        doc.content = body.value(QStringLiteral("content")).toString();
        ++doc.rev;
        return FakeReply::json(QJsonObject{{QStringLiteral("rev"), doc.rev}});
    });

    // Without it the path stays free for another class to register.
    if (serveMe) {
        service.route("GET", QStringLiteral("/v1/me"), [this](const FakeRequest& r, const FakeService::Args&) {
            return FakeReply::json(QJsonObject{{QStringLiteral("user_id"), r.user}, {QStringLiteral("manifests"), m_manifestsOn}});
        });
    }

    service.route("GET", QStringLiteral("/v1/manifests/<scope>"), [this](const FakeRequest& r, const FakeService::Args& a) {
        const QString scope = a.value(QStringLiteral("scope"));
        // The user name is lowercased but the scope is not, so user "U1" reaches "u:u1" and no
        // other scope.
        if (scope != QStringLiteral("u:") + r.user.toLower())
            return FakeReply::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("not yours")}}, 403);
        const auto it = m_manifests.constFind(scope);
        if (it == m_manifests.constEnd())
            return FakeReply::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("none")}}, 404);
        return FakeReply::json(QJsonObject{{QStringLiteral("rev"), it->rev}, {QStringLiteral("content"), it->content}});
    });

    service.route("PUT", QStringLiteral("/v1/manifests/<scope>"), [this](const FakeRequest& r, const FakeService::Args& a) {
        const QString scope = a.value(QStringLiteral("scope"));
        if (scope != QStringLiteral("u:") + r.user.toLower())
            return FakeReply::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("not yours")}}, 403);
        const QJsonObject body = r.json().object();
        // Works on a copy, so a refused push stores nothing and a scope without a manifest keeps
        // answering 404.
        Manifest m = m_manifests.value(scope);
        if (body.value(QStringLiteral("base_rev")).toInteger() != m.rev)
            return FakeReply::json(QJsonObject{{QStringLiteral("rev"), m.rev}, {QStringLiteral("content"), m.content}}, 409);
        const qint64 entries = body.value(QStringLiteral("entries")).toInteger();
        // Checked after the revision, so a stale push gets 409 even if it also shrank. From 5
        // stored entries, 4 is refused and 5 passes.
        if (m_refuseShrink && m.rev > 0 && entries < m.entries)
            return FakeReply::json(QJsonObject{{QStringLiteral("detail"), QStringLiteral("manifest shrank")}}, 422);
        m.content = body.value(QStringLiteral("content")).toString();
        m.entries = entries;
        ++m.rev;
        m_manifests.insert(scope, m);
        return FakeReply::json(QJsonObject{{QStringLiteral("rev"), m.rev}});
    });
}

qint64 FakeSync::setDocument(const QString& user, const QString& name, const QString& content)
{
    Doc& doc = m_docs[user][name];
    doc.content = content;
    // No base revision is asked for, so a client still on the old revision gets 409 on its next
    // push.
    return ++doc.rev;
}

std::optional<FakeSync::Doc> FakeSync::document(const QString& user, const QString& name) const
{
    // Looked up without operator[], so asking about an unknown user adds no entry.
    const auto docs = m_docs.constFind(user);
    if (docs == m_docs.constEnd() || !docs->contains(name))
        return std::nullopt;
    return docs->value(name);
}

std::optional<FakeSync::Manifest> FakeSync::manifest(const QString& scope) const
{
    const auto it = m_manifests.constFind(scope);
    return it == m_manifests.constEnd() ? std::nullopt : std::optional<Manifest>(*it);
}

} // namespace corvantis::test
