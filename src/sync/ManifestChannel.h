#pragma once

#include "sync/IdentityManifest.h"
#include "sync/SyncTransport.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace corvantis {

// The exchange of identity manifests with the service, one manifest per scope, with the
// manifest's revision for optimistic concurrency. A scope whose exchange goes wrong in a way
// that would only repeat (a manifest that fails the strict decode, a refused shrink, the same
// revisions accepted over and over, three conflicts in a row) is stopped for the rest of the
// run; the documents keep syncing without it.
class ManifestChannel {
public:
    struct Remote {
        qint64 rev = 0;
        QString content; // the manifest's text exactly as the service holds it
        IdentityManifest manifest;
        friend bool operator==(const Remote&, const Remote&) = default;
    };
    struct Fetch {
        enum class Kind { found, missing, unavailable, authDead };
        Kind kind = Kind::unavailable;
        std::optional<Remote> remote; // with `found`
    };
    struct Publish {
        enum class Kind { agreed, deferred, authDead };
        Kind kind = Kind::deferred;
        std::optional<Remote> remote; // with `agreed`
    };
    struct Accepted {
        QList<qint64> documents; // the published files' revisions, by path
        int repeats = 0;
    };
    using Rematch = std::function<std::optional<IdentityManifest>(const IdentityManifest&)>;

    static constexpr int timeoutMs = 15000;

    ManifestChannel(SyncTransport& transport, std::function<QUrl()> base);

    void fetch(const QString& scope, const QString& token, std::function<void(Fetch)> done);
    // `remote` is the service's manifest `manifest` was built against. `onStop` runs once,
    // when this publication stops the scope.
    void publish(const IdentityManifest& manifest, const std::optional<Remote>& remote, const QString& token,
                 Rematch rematch, std::function<void()> onStop, std::function<void(Publish)> done);

    const QSet<QString>& stopped() const { return m_stopped; }
    const QHash<QString, Accepted>& accepted() const { return m_accepted; }

private:
    void attempt(IdentityManifest manifest, std::optional<Remote> remote, QString token, int attempt,
                 Rematch rematch, std::function<void()> onStop, std::function<void(Publish)> done);
    void stop(const QString& scope, const std::function<void()>& onStop);
    QUrl url(const QString& scope) const;

    SyncTransport& m_transport;
    std::function<QUrl()> m_base;
    QSet<QString> m_stopped;
    QHash<QString, Accepted> m_accepted;
};

} // namespace corvantis
