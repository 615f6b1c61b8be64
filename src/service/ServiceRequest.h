#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

namespace corvantis::ServiceRequest {

// A request to the service: "Authorization: Bearer <token>" when a token is given, the time-out
// as a transfer time-out, and redirects never followed: a 3xx comes back as the answer, which
// every client reads as a failure, so the token never travels to another address.
QNetworkRequest make(const QUrl& url, const QString& token, int timeoutMs);

// The same with "Content-Type: application/json" for requests that carry a JSON body.
QNetworkRequest makeJson(const QUrl& url, const QString& token, int timeoutMs);

} // namespace corvantis::ServiceRequest
