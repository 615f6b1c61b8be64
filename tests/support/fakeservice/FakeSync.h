#pragma once

#include "fakeservice/FakeService.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <optional>

namespace corvantis::test {

// The service's side of document sync: per user, each document's text under a revision that
// rises with every accepted push, the list that leaves out the text of documents the client
// says it already holds at their revision, pushes refused with 409 and the current text when
// their base revision is not the current one, and one identity manifest per scope with its own
// revision (409 with the current manifest, 422 "manifest shrank" when asked to).
class FakeSync : public QObject {
    Q_OBJECT
public:
    struct Doc {
        qint64 rev = 0;
        QString content;
    };
    struct Manifest {
        qint64 rev = 0;
        QString content;
        qint64 entries = 0;
    };

    // Registers GET /v1/sync, PUT /v1/sync/<name>, GET and PUT /v1/manifests/<scope> and, with
    // `serveMe`, GET /v1/me (whose "manifests" member says whether the account uses manifests).
    explicit FakeSync(FakeService& service, bool serveMe = true, QObject* parent = nullptr);

    // Stores a text as another device's accepted push would.
    qint64 setDocument(const QString& user, const QString& name, const QString& content);
    std::optional<Doc> document(const QString& user, const QString& name) const;
    std::optional<Manifest> manifest(const QString& scope) const;

    void setManifestsEnabled(bool on) { m_manifestsOn = on; }
    // A gzip-framed push is refused with 422, as a service that can't read the frame does.
    void setRefusesGzip(bool refuse) { m_refuseGzip = refuse; }
    // A manifest with fewer entries than the stored one is refused with 422 "manifest shrank".
    void setRefusesShrink(bool refuse) { m_refuseShrink = refuse; }
    int pushes() const { return m_pushes; }

private:
    FakeService& m_service;
    QHash<QString, QHash<QString, Doc>> m_docs;
    QHash<QString, Manifest> m_manifests;
    bool m_manifestsOn = false;
    bool m_refuseGzip = false;
    bool m_refuseShrink = false;
    int m_pushes = 0;
};

} // namespace corvantis::test
