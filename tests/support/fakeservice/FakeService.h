#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUrlQuery>
#include <functional>
#include <optional>

namespace corvantis::test {

// What the fake service saw of one request, for tests to assert on.
struct FakeRequest {
    QByteArray method;          // "GET", "PUT", ...
    QString path;               // percent-decoded path, "/v1/calls/abc"
    QByteArray rawPath;         // the path as it arrived, still encoded
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;            // inflated when it came gzip-framed
    QByteArray rawBody;         // as it came over the wire
    QString user;               // who the bearer token belongs to; empty when none or unknown
    QString token;              // the bearer token itself, empty when none

    QByteArray header(const QByteArray& name) const;
    QJsonDocument json() const { return QJsonDocument::fromJson(body); }
};

// What a route answers.
struct FakeReply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QList<QPair<QByteArray, QByteArray>> headers;

    static FakeReply json(const QJsonDocument& doc, int status = 200);
    static FakeReply json(const QJsonObject& object, int status = 200);
    static FakeReply json(const QJsonArray& array, int status = 200);
    static FakeReply empty(int status = 204);
    static FakeReply text(int status, const QByteArray& body);
};

// A misbehaviour switched on for one route (or for every route with an empty pattern).
struct FakeFault {
    enum class Kind {
        status,         // answer with `status` and a short error body, the handler never runs
        malformedBody,  // the handler runs; its status is kept, its body replaced by broken JSON
        drop,           // close the connection without an answer
        delay,          // answer only after `delayMs` (past the client's time-out, usually)
        redirect,       // answer 307 to `location`
    };
    Kind kind = Kind::status;
    int status = 500;
    int delayMs = 0;
    QByteArray location;
    int times = -1;     // how many requests it hits; -1 for every one until cleared

    static FakeFault failWith(int status, int times = -1) { return make(Kind::status, status, 0, {}, times); }
    static FakeFault malformed(int times = -1) { return make(Kind::malformedBody, 0, 0, {}, times); }
    static FakeFault dropped(int times = -1) { return make(Kind::drop, 0, 0, {}, times); }
    static FakeFault delayed(int ms, int times = -1) { return make(Kind::delay, 0, ms, {}, times); }
    static FakeFault redirectTo(const QByteArray& url, int times = -1) { return make(Kind::redirect, 307, 0, url, times); }

private:
    static FakeFault make(Kind kind, int status, int delayMs, const QByteArray& location, int times)
    {
        FakeFault f;
        f.kind = kind;
        f.status = status;
        f.delayMs = delayMs;
        f.location = location;
        f.times = times;
        return f;
    }
};

// The service the app talks to, played on 127.0.0.1 for tests. The core knows requests,
// bearer tokens, routes, faults and the request log; each area (accounts, calls, sync,
// co-workers, reminders) keeps its own state in its own class and registers its routes here.
class FakeService : public QAbstractHttpServer {
    Q_OBJECT
public:
    using Args = QMap<QString, QString>;
    using Handler = std::function<FakeReply(const FakeRequest&, const Args&)>;

    explicit FakeService(QObject* parent = nullptr);
    ~FakeService() override;

    // Listens on 127.0.0.1 on a free port; false when it can't.
    bool start();
    QUrl baseUrl() const;
    quint16 port() const { return m_port; }

    // Bearer tokens: a known token names its user; a revoked one answers 410, an unknown one
    // 401 on every route registered with `needsUser`.
    void addUser(const QString& user, const QString& token);
    void revokeToken(const QString& token);
    void forgetToken(const QString& token);
    QString userOf(const QString& token) const { return m_tokens.value(token); }

    // Registers a route. `pattern` is a path whose segments may be "<name>" placeholders,
    // matched against one percent-decoded segment each: "/v1/calls/<id>/resolve".
    void route(const QByteArray& method, const QString& pattern, Handler handler,
               bool needsUser = true);

    // Faults, keyed by method and pattern exactly as registered ("" pattern: every route).
    void setFault(const QByteArray& method, const QString& pattern, const FakeFault& fault);
    void clearFault(const QByteArray& method, const QString& pattern);
    void clearFaults();

    // Called inside a handler: the request is answered later, through the returned function,
    // instead of with what the handler returns (a held long poll). An answer sent after the
    // client went away is dropped.
    std::function<void(const FakeReply&)> holdCurrent();

    QList<FakeRequest> requests() const { return m_log; }
    QList<FakeRequest> requests(const QByteArray& method, const QString& pathPrefix) const;
    void clearRequests() { m_log.clear(); }

signals:
    void requestSeen(const QString& method, const QString& path);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct Route {
        QByteArray method;
        QString pattern;
        QStringList segments;
        Handler handler;
        bool needsUser = true;
    };

    const Route* match(const QByteArray& method, const QStringList& segments, Args& args) const;
    std::optional<FakeFault> takeFault(const QByteArray& method, const QString& pattern);
    void answer(QTcpSocket* socket, const FakeReply& reply);

    quint16 m_port = 0;
    QList<Route> m_routes;
    QHash<QString, QString> m_tokens;
    QSet<QString> m_revoked;
    QHash<QString, FakeFault> m_faults;
    QList<FakeRequest> m_log;
    QTcpSocket* m_current = nullptr;
    bool m_held = false;
};

} // namespace corvantis::test
