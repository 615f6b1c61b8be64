#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <functional>

namespace corvantis {

// How one request ended.
struct HttpResult {
    bool answered = false;  // an HTTP status came back; false: no connection, time-out, cut off
    int status = 0;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;

    bool is(int code) const { return answered && status == code; }
    bool serverError() const { return answered && status >= 500; }
};

// One request with its answer handed to `done` on the main thread, unless `context` is gone by
// then. Bodies larger than `maxBytes` are cut off and count as no answer.
namespace HttpCall {

constexpr qint64 defaultMaxBytes = 4 * 1024 * 1024;

QNetworkReply* send(QNetworkAccessManager& network, const QByteArray& verb, const QNetworkRequest& request,
                    const QByteArray& body, QObject* context, std::function<void(const HttpResult&)> done,
                    qint64 maxBytes = defaultMaxBytes);

// A short description of a failed transfer for the log and for people. Qt's own errorString()
// quotes the request's address, which for sign-in and token requests must never be shown or
// logged, so it is never used.
QString describe(const HttpResult& result);

} // namespace HttpCall

} // namespace corvantis
