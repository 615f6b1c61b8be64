/*
 * Builds one network request from a method, address, token and optional body, and hands the
 * outcome to a callback as a plain status and body. Calls share only the network manager, so
 * several may be under way at once, each with its own reply and callback.
 */
#include "sync/SyncTransport.h"

#include "service/ServiceRequest.h"

#include <QNetworkReply>

namespace corvantis {

SyncTransport::SyncTransport(QObject* parent)
    : QObject(parent)
    , m_network(this)
{
}

void SyncTransport::send(const QByteArray& method, const QUrl& url, const QString& token,
                         const std::optional<QByteArray>& body, const SyncHeaders& headers, int timeoutMs,
                         Done done)
{
    // The service's request form already refuses redirects; the empty token still goes out as
    // "Bearer " so the service, not the client, decides what it means.
    QNetworkRequest request = ServiceRequest::make(url, QString(), timeoutMs);
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    QNetworkReply* reply = nullptr;
    if (body) {
        bool typed = false;
        // HTTP field names ignore case, so a caller's "content-type" also counts and keeps the
        // JSON default from replacing it.
        for (const auto& [name, value] : headers) {
            request.setRawHeader(name, value);
            typed = typed || name.compare("Content-Type", Qt::CaseInsensitive) == 0;
        }
        if (!typed)
            request.setRawHeader("Content-Type", "application/json");
        reply = m_network.sendCustomRequest(request, method, *body);
    } else {
        reply = m_network.sendCustomRequest(request, method);
    }
    // Passing this as the context object drops the connection when the transport is destroyed.
    connect(reply, &QNetworkReply::finished, this, [reply, done = std::move(done)] {
        reply->deleteLater();
        SyncReply answer;
        // Without an HTTP reply the attribute is invalid and the status stays 0, which
        // transportFailed() tests for.
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid())
            answer.status = status.toInt();
        answer.body = reply->readAll();
        done(answer);
    });
}

} // namespace corvantis
