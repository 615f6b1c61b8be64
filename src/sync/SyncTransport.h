#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace corvantis {

// What came back for one request to the service.
struct SyncReply {
    int status = 0;  // the HTTP status; 0 when no HTTP reply came (no network, time-out, abort)
    QByteArray body;
    bool transportFailed() const { return status == 0; }
};

using SyncHeaders = QList<QPair<QByteArray, QByteArray>>;

// The one way document sync reaches the service: the bearer token on every request, the
// time-out as a transfer time-out, and redirects never followed, so the token never travels
// to an address the base URL did not name (a 3xx comes back as the status, a failure to every
// caller). It interprets nothing; statuses and bodies are the callers' to judge. Answers
// arrive on the thread that owns the transport, and never after it is gone.
class SyncTransport : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const SyncReply&)>;

    explicit SyncTransport(QObject* parent = nullptr);

    // A body-less request carries only "Authorization"; a request with a body carries the
    // given header fields and "Content-Type: application/json" unless they set their own.
    void send(const QByteArray& method, const QUrl& url, const QString& token,
              const std::optional<QByteArray>& body, const SyncHeaders& headers, int timeoutMs, Done done);

    void get(const QUrl& url, const QString& token, int timeoutMs, Done done)
    {
        send("GET", url, token, std::nullopt, {}, timeoutMs, std::move(done));
    }
    void put(const QUrl& url, const QString& token, const QByteArray& body, int timeoutMs, Done done)
    {
        send("PUT", url, token, body, {}, timeoutMs, std::move(done));
    }

private:
    QNetworkAccessManager m_network;
};

} // namespace corvantis
