/*
 * Plays an HTTP service on the loopback interface for tests. Each request becomes a FakeRequest,
 * is logged, then goes through route matching, fault lookup, the token check and the route's
 * handler, and its reply is written by hand onto the socket. Routes, tokens and faults are plain
 * tables that tests fill beforehand, and start() has to succeed before baseUrl() names a usable
 * port. A handler may postpone its answer with holdCurrent(), which works through the socket that
 * handleRequest() parks in m_current for the length of the handler call.
 */
#include "fakeservice/FakeService.h"

#include <QHostAddress>
#include <QHttpServerRequest>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <zlib.h>

namespace corvantis::test {

namespace {

// Setting, clearing and taking a fault all build the key here, so they agree on its form: "GET
// /v1/sync" for one route, "GET " for every GET route, a lone space for every request.
QString faultKey(const QByteArray& method, const QString& pattern)
{
    return QString::fromLatin1(method) + u' ' + pattern;
}

QByteArray methodName(QHttpServerRequest::Method m)
{
    switch (m) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    case QHttpServerRequest::Method::Connect: return "CONNECT";
    case QHttpServerRequest::Method::Trace: return "TRACE";
    default: return "UNKNOWN";
    }
}

// Inflates a gzip (or zlib) framed body; empty when it isn't one.
QByteArray inflate(const QByteArray& in)
{
    z_stream zs{};
    // 15 is zlib's largest window; adding 32 makes it detect a gzip or zlib header by itself.
    if (inflateInit2(&zs, 15 + 32) != Z_OK)
        return {};
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    zs.avail_in = static_cast<uInt>(in.size());
    QByteArray out;
    char buffer[16384];
    int rc = Z_OK;
    // Each pass offers an empty buffer and keeps only what was filled: 40000 inflated bytes arrive
    // as 16384, 16384 and 7232. Input that is cut short stops making progress, which zlib reports
    // as an error, and that ends the loop.
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef*>(buffer);
        zs.avail_out = sizeof buffer;
        rc = ::inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END)
            break;
        out.append(buffer, static_cast<qsizetype>(sizeof buffer - zs.avail_out));
    }
    inflateEnd(&zs);
    // Only a stream that reached its end counts; partial output is thrown away.
    return rc == Z_STREAM_END ? out : QByteArray();
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 413: return "Payload Too Large";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

QByteArray errorBody(int status)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("error"), QString::fromLatin1(reasonPhrase(status))}})
        .toJson(QJsonDocument::Compact);
}

} // namespace

QByteArray FakeRequest::header(const QByteArray& name) const
{
    // With a repeated header the first one wins.
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

FakeReply FakeReply::json(const QJsonDocument& doc, int status)
{
    return FakeReply{status, doc.toJson(QJsonDocument::Compact), "application/json", {}};
}

FakeReply FakeReply::json(const QJsonObject& object, int status)
{
    return json(QJsonDocument(object), status);
}

FakeReply FakeReply::json(const QJsonArray& array, int status)
{
    return json(QJsonDocument(array), status);
}

FakeReply FakeReply::empty(int status)
{
    // The content type is emptied on purpose: left out, it would default to "application/json",
    // while answer() skips the header line when it is empty.
    return FakeReply{status, {}, {}, {}};
}

FakeReply FakeReply::text(int status, const QByteArray& body)
{
    return FakeReply{status, body, "text/plain", {}};
}

FakeService::FakeService(QObject* parent) : QAbstractHttpServer(parent) {}

FakeService::~FakeService() = default;

bool FakeService::start()
{
    // Port 0 lets the system pick a free port, and listen() returns the one it got, or 0 on
    // failure.
    m_port = listen(QHostAddress::LocalHost, 0);
    return m_port != 0;
}

QUrl FakeService::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

void FakeService::addUser(const QString& user, const QString& token)
{
    m_tokens.insert(token, user);
    // Adding a revoked token again makes it valid.
    m_revoked.remove(token);
}

void FakeService::revokeToken(const QString& token)
{
    // The token stays in m_tokens, so userOf() still names its user; handleRequest() is what
    // refuses it.
    m_revoked.insert(token);
}

void FakeService::forgetToken(const QString& token)
{
    m_tokens.remove(token);
    // With the revocation gone too, the token becomes unknown and answers 401 instead of 410.
    m_revoked.remove(token);
}

void FakeService::route(const QByteArray& method, const QString& pattern, Handler handler,
                        bool needsUser)
{
    Route r;
    r.method = method;
    r.pattern = pattern;
    // Split once here so match() can compare segment by segment: "/v1/calls/<id>" becomes "v1",
    // "calls", "<id>".
    r.segments = pattern.split(u'/', Qt::SkipEmptyParts);
    r.handler = std::move(handler);
    r.needsUser = needsUser;
    m_routes.append(std::move(r));
}

void FakeService::setFault(const QByteArray& method, const QString& pattern, const FakeFault& fault)
{
    m_faults.insert(faultKey(method, pattern), fault);
}

void FakeService::clearFault(const QByteArray& method, const QString& pattern)
{
    m_faults.remove(faultKey(method, pattern));
}

void FakeService::clearFaults()
{
    m_faults.clear();
}

QList<FakeRequest> FakeService::requests(const QByteArray& method, const QString& pathPrefix) const
{
    QList<FakeRequest> out;
    for (const FakeRequest& r : m_log) {
        if ((method.isEmpty() || r.method == method) && r.path.startsWith(pathPrefix))
            out.append(r);
    }
    return out;
}

const FakeService::Route* FakeService::match(const QByteArray& method, const QStringList& segments,
                                             Args& args) const
{
    // Routes are tried in the order they were registered and the first fit wins, so a literal path
    // must be registered before a placeholder pattern that would also accept it. The returned
    // pointer refers into m_routes and holds only until that list changes.
    for (const Route& r : m_routes) {
        if (r.method != method || r.segments.size() != segments.size())
            continue;
        Args found;
        bool ok = true;
        for (qsizetype i = 0; i < segments.size() && ok; ++i) {
            const QString& want = r.segments.at(i);
            if (want.startsWith(u'<') && want.endsWith(u'>'))
                found.insert(want.mid(1, want.size() - 2), segments.at(i));
            else
                ok = want == segments.at(i);
        }
        if (ok) {
            // Placeholders are handed over only on a full match, so a route that fails halfway
            // leaves nothing in `args`.
            args = found;
            return &r;
        }
    }
    return nullptr;
}

std::optional<FakeFault> FakeService::takeFault(const QByteArray& method, const QString& pattern)
{
    // The most specific key goes first: this route, then the method, then everything. One request
    // uses up at most one fault.
    for (const QString& key : {faultKey(method, pattern), faultKey(method, QString()),
                               faultKey(QByteArray(), QString())}) {
        auto it = m_faults.find(key);
        if (it == m_faults.end())
            continue;
        // Copied before the count changes, because erasing the entry ends the iterator. With
        // `times` 2 the first hit leaves 1 and the second removes the fault; -1 is never counted
        // down.
        FakeFault fault = it.value();
        if (it->times > 0 && --it->times == 0)
            m_faults.erase(it);
        return fault;
    }
    return std::nullopt;
}

bool FakeService::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    FakeRequest seen;
    seen.method = methodName(request.method());
    seen.rawPath = request.url().path(QUrl::FullyEncoded).toUtf8();
    seen.query = QUrlQuery(request.url());
    seen.headers = request.headers();
    seen.rawBody = request.body();
    seen.body = seen.rawBody;
    if (seen.header("Content-Encoding").trimmed().toLower() == "gzip")
        seen.body = inflate(seen.rawBody);

    // Each segment is decoded on its own, so an encoded "/" stays inside its segment.
    QStringList segments;
    for (const QByteArray& raw : seen.rawPath.split('/')) {
        if (!raw.isEmpty())
            segments.append(QUrl::fromPercentEncoding(raw));
    }
    // For "/v1/calls/a%2Fb" this reads "/v1/calls/a/b", though matching still sees three segments.
    // Doubled and trailing slashes disappear.
    seen.path = u'/' + segments.join(u'/');

    const QByteArray auth = seen.header("Authorization");
    if (auth.startsWith("Bearer ")) {
        seen.token = QString::fromUtf8(auth.mid(7));
        // A revoked token leaves the user empty but stays in `seen.token`, which later tells 410
        // from 401.
        if (!m_revoked.contains(seen.token))
            seen.user = m_tokens.value(seen.token);
    }
    // Logged before any routing, so requests that are refused, dropped or unrouted show up too,
    // and a slot on requestSeen() already finds the entry.
    m_log.append(seen);
    emit requestSeen(QString::fromLatin1(seen.method), seen.path);

    Args args;
    const Route* r = match(seen.method, segments, args);
    if (!r) {
        answer(socket, FakeReply::json(QJsonObject{{QStringLiteral("error"), QStringLiteral("not found")}}, 404));
        return true;
    }

    // Taken before the token check, so a limited fault is also spent by a request that ends in
    // 401. A path without a route has returned by now and spends none.
    const std::optional<FakeFault> fault = takeFault(seen.method, r->pattern);
    if (fault) {
        switch (fault->kind) {
        case FakeFault::Kind::status:
            answer(socket, FakeReply{fault->status, errorBody(fault->status), "application/json", {}});
            return true;
        case FakeFault::Kind::drop:
            socket->abort();
            return true;
        case FakeFault::Kind::redirect:
            answer(socket, FakeReply{307, {}, {}, {{"Location", fault->location}}});
            return true;
        // These two act on the finished reply, so the handler still has to run.
        case FakeFault::Kind::delay:
        case FakeFault::Kind::malformedBody:
            break;
        }
    }

    FakeReply reply;
    if (r->needsUser && seen.user.isEmpty()) {
        const int status = !seen.token.isEmpty() && m_revoked.contains(seen.token) ? 410 : 401;
        reply = FakeReply{status, errorBody(status), "application/json", {}};
    } else {
        // holdCurrent() reads the socket and raises the flag, so both are set afresh for each
        // handler call.
        m_current = socket;
        m_held = false;
        reply = r->handler(seen, args);
        m_current = nullptr;
        // The handler's return value is ignored here, and a delay or broken-body fault does not
        // touch the held answer.
        if (m_held)
            return true;
    }
    // answer() computes the length from this text, so the client receives a complete HTTP message
    // and fails only when parsing the JSON.
    if (fault && fault->kind == FakeFault::Kind::malformedBody)
        reply.body = "{\"broken\": [1, 2";

    if (fault && fault->kind == FakeFault::Kind::delay) {
        // The client may hang up during the wait; the guard turns null if the socket is destroyed.
        // Having `this` as context cancels the timer when the service goes away.
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(fault->delayMs, this, [this, guard, reply] {
            if (guard && guard->state() == QAbstractSocket::ConnectedState)
                answer(guard, reply);
        });
        return true;
    }
    answer(socket, reply);
    return true;
}

std::function<void(const FakeReply&)> FakeService::holdCurrent()
{
    m_held = true;
    // The returned function can outlive both the socket and the service, so it checks both before
    // writing.
    QPointer<QTcpSocket> guard(m_current);
    QPointer<FakeService> self(this);
    return [self, guard](const FakeReply& reply) {
        if (self && guard && guard->state() == QAbstractSocket::ConnectedState)
            self->answer(guard, reply);
    };
}

void FakeService::missingHandler(const QHttpServerRequest&, QTcpSocket* socket)
{
    answer(socket, FakeReply::text(404, "not found"));
}

// Answers are written straight onto the socket: a delayed answer must not depend on
// objects that live only as long as the request being handled.
void FakeService::answer(QTcpSocket* socket, const FakeReply& reply)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    if (!reply.contentType.isEmpty())
        out += "Content-Type: " + reply.contentType + "\r\n";
    for (const auto& [key, value] : reply.headers)
        out += key + ": " + value + "\r\n";
    // The connection stays open, so the length in bytes is how the client knows where the body
    // ends.
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    out += "Connection: keep-alive\r\n\r\n";
    out += reply.body;
    socket->write(out);
}

} // namespace corvantis::test
