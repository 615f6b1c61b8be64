/*
 * Turns operations on calls and devices into HTTP requests and folds each reply into a plain
 * value. put, poll, resolve and devices hand a path, an optional JSON body and a status handler to
 * send, which runs the request and gives back a cancel function. The handlers decide by HTTP
 * status and leave the bodies of 200 replies to the static readers, which answer nothing when the
 * JSON does not fit. A flag shared between the reply handler and the cancel function makes sure a
 * cancelled request delivers no result.
 */
#include "calls/CallsClient.h"

#include "service/ServiceBase.h"
#include "service/ServiceRequest.h"
#include "util/StrictJson.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QTimeZone>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <climits>
#include <memory>

namespace corvantis {
namespace {

bool isStatus(int status, std::initializer_list<int> any)
{
    return std::find(any.begin(), any.end(), status) != any.end();
}

} // namespace

// An empty function is replaced here because send calls m_base without a check, and calling an
// empty std::function throws.
CallsAPI::CallsAPI(std::function<QUrl()> base, QObject* parent)
    : QObject(parent)
    , m_base(base ? std::move(base) : std::function<QUrl()>([] { return ServiceBase::url(); }))
{
}

// Starts one request and returns the function that cancels it. `finished` runs from the event loop
// with the HTTP status, or with status 0 and transportFailed true when there was none. The timer
// and the connection both use this object as context, so destroying it drops pending results too.
CallsCancel CallsAPI::send(const QByteArray& verb, const QStringList& path, const QString& query, const QString& token,
                           const std::optional<QByteArray>& json, int timeoutMs, Finished finished)
{
    // True as long as a result may still be delivered; the reply handler and the cancel function
    // each hold a share.
    auto alive = std::make_shared<bool>(true);
    const QUrl base = m_base();
    // The refusal goes through a zero timer so that the caller already has its cancel function
    // when the result comes, as with a real request.
    if (!ServiceBase::isAcceptable(base)) {
        // The token never travels in the clear or to an address that is no service's.
        QTimer::singleShot(0, this, [alive, finished] {
            if (*alive)
                finished(0, {}, true);
        });
        return [alive] { *alive = false; };
    }
    QUrl url = ServiceBase::join(base, path);
    if (!query.isEmpty())
        url.setQuery(QUrlQuery(query));
    const QNetworkRequest request = json ? ServiceRequest::makeJson(url, token, timeoutMs)
                                         : ServiceRequest::make(url, token, timeoutMs);
    QNetworkReply* reply = json ? m_network.sendCustomRequest(request, verb, *json)
                                : m_network.sendCustomRequest(request, verb);
    // The cancel function may outlive the reply, which goes away with m_network when this object
    // is destroyed; the QPointer then reads null.
    QPointer<QNetworkReply> guard(reply);
    connect(reply, &QNetworkReply::finished, this, [reply, alive, finished] {
        // Deletion is deferred because the reply is still emitting its signal, and it comes before
        // the check so that a cancelled reply is freed as well.
        reply->deleteLater();
        // The flag is cleared before the callback runs, so a cancel from inside the callback or
        // later does nothing.
        if (!*alive)
            return;
        *alive = false;
        // The attribute is invalid when no HTTP response arrived, as after a refused connection.
        // An error such as 404 keeps its code and is no transport failure.
        const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const int status = code.isValid() ? code.toInt() : 0;
        finished(status, reply->readAll(), status == 0);
    });
    return [alive, guard] {
        if (!*alive)
            return;
        *alive = false;
        // abort emits finished at once, so the flag has to be false by now: the handler then frees
        // the reply and reports nothing.
        if (guard)
            guard->abort();
    };
}

QByteArray CallsAPI::putBody(const CallRecord& record)
{
    // The id is not in the body, since put sends it in the path. Absent details are written as an
    // explicit null, so the key is present either way.
    QJsonObject body{
        {QStringLiteral("agent"), record.agent},
        {QStringLiteral("kind"), word(record.kind)},
        {QStringLiteral("title"), record.title},
        {QStringLiteral("details"), record.details ? QJsonValue(*record.details) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("urgent"), record.urgent},
        {QStringLiteral("created"), StrictJson::utcSecondsText(record.created)},
        {QStringLiteral("expires"), StrictJson::utcSecondsText(record.expires)},
    };
    return StrictJson::compact(body);
}

// Checks the shape first and the calendar second, then converts: "2024-05-01T12:00:00+02:00"
// becomes 10:00 UTC, while a month 13 fits the pattern and is turned down by isValid.
std::optional<QDateTime> CallsAPI::readInstant(const QString& text)
{
    // A date, "T", a time to the second and a zone: what the service writes. Anything looser
    // (no zone, a bare date) would be read in some local time and land hours off.
    static const QRegularExpression form(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(\\.\\d+)?(Z|[+-]\\d{2}:?\\d{2})$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid())
        return std::nullopt;
    return t.toUTC();
}

std::optional<CallPut> CallsAPI::readPut(const QByteArray& body)
{
    const auto o = StrictJson::object(body);
    if (!o)
        return std::nullopt;
    StrictJson::Reader r(*o);
    const qint64 pushed = r.integer(QStringLiteral("pushed"));
    const std::optional<QString> reason = r.optionalText(QStringLiteral("reason"));
    // The count is read as 64 bits, so its range is checked before the narrowing cast.
    if (!r.ok() || pushed < INT_MIN || pushed > INT_MAX)
        return std::nullopt;
    return CallPut::pushed(int(pushed), reason);
}

std::optional<CallVerdict> CallsAPI::readVerdict(const QByteArray& body)
{
    const auto o = StrictJson::object(body);
    if (!o)
        return std::nullopt;
    StrictJson::Reader r(*o);
    const QString outcome = r.text(QStringLiteral("outcome"));
    const QString on = r.text(QStringLiteral("on"));
    const std::optional<QString> at = r.optionalText(QStringLiteral("resolved_at"));
    const bool won = r.boolean(QStringLiteral("won"));
    if (!r.ok())
        return std::nullopt;
    const auto o2 = callOutcomeFromWord(outcome);
    const auto s = callSurfaceFromWord(on);
    if (!o2 || !s)
        return std::nullopt;
    // An unknown outcome or surface voids the verdict, but an unreadable time just leaves
    // resolvedAt empty.
    return CallVerdict{*o2, *s, at ? readInstant(*at) : std::nullopt, won};
}

std::optional<CallServerState> CallsAPI::readState(const QByteArray& body)
{
    const auto o = StrictJson::object(body);
    if (!o)
        return std::nullopt;
    StrictJson::Reader r(*o);
    const QString state = r.text(QStringLiteral("state"));
    const std::optional<QString> outcome = r.optionalText(QStringLiteral("outcome"));
    const std::optional<QString> on = r.optionalText(QStringLiteral("on"));
    const std::optional<QString> at = r.optionalText(QStringLiteral("resolved_at"));
    if (!r.ok())
        return std::nullopt;
    CallServerState s;
    // Without an "outcome" field the state word itself is tried as the outcome. A word that names
    // no outcome leaves the field empty, which callers read as a call still open.
    s.outcome = callOutcomeFromWord(outcome.value_or(state));
    if (on)
        s.on = callSurfaceFromWord(*on);
    if (at)
        s.resolvedAt = readInstant(*at);
    return s;
}

std::optional<int> CallsAPI::readDevices(const QByteArray& body)
{
    const auto o = StrictJson::object(body);
    if (!o)
        return std::nullopt;
    StrictJson::Reader r(*o);
    const qint64 ios = r.integer(QStringLiteral("ios"));
    // Zero is a valid answer and differs from nothing, which means the count is unknown.
    if (!r.ok() || ios < 0 || ios > INT_MAX)
        return std::nullopt;
    return int(ios);
}

CallsCancel CallsAPI::put(const CallRecord& record, const QString& token, std::function<void(CallPut)> done)
{
    return send("PUT", {QStringLiteral("v1"), QStringLiteral("calls"), record.id}, {}, token, putBody(record),
                shortTimeoutMs, [done](int status, const QByteArray& body, bool) {
                    if (status == 200) {
                        // A 200 whose body cannot be read counts as unreachable, not as pushed.
                        done(readPut(body).value_or(CallPut::unreachable()));
                    } else if (isStatus(status, {401, 410})) {
                        done(CallPut::signedOut());
                    } else if (status == 422) {
                        done(CallPut::rejected());
                    } else {
                        done(CallPut::unreachable());
                    }
                });
}

CallsCancel CallsAPI::poll(const QString& id, const QString& token,
                           std::function<void(std::optional<CallServerState>)> done)
{
    // The long poll gets 40000 ms where the other requests get 15000, as its reply may be held
    // back.
    return send("GET", {QStringLiteral("v1"), QStringLiteral("calls"), id}, QStringLiteral("wait=25"), token,
                std::nullopt, longPollTimeoutMs, [done](int status, const QByteArray& body, bool) {
                    if (status != 200 || body.isEmpty())
                        done(std::nullopt);
                    else
                        done(readState(body));
                });
}

CallsCancel CallsAPI::resolve(const QString& id, CallOutcome outcome, CallSurface on, const QString& token,
                              std::function<void(CallResolveReply)> done)
{
    const QByteArray body = StrictJson::compact(QJsonObject{{QStringLiteral("outcome"), word(outcome)},
                                                            {QStringLiteral("on"), word(on)}});
    return send("POST", {QStringLiteral("v1"), QStringLiteral("calls"), id, QStringLiteral("resolve")}, {}, token,
                body, shortTimeoutMs, [done](int status, const QByteArray& reply, bool) {
                    if (status == 200 && !reply.isEmpty()) {
                        const auto verdict = readVerdict(reply);
                        // A 200 with an unreadable body is not final, so the caller may report
                        // again; an empty one ends the same way below.
                        done({verdict, verdict.has_value()});
                        return;
                    }
                    // The service does not hold the call, or will never take this report:
                    // asking again cannot help. Anything else may pass later.
                    done({std::nullopt, isStatus(status, {400, 404, 422})});
                });
}

CallsCancel CallsAPI::devices(const QString& token, std::function<void(std::optional<int>)> done)
{
    return send("GET", {QStringLiteral("v1"), QStringLiteral("devices")}, {}, token, std::nullopt, shortTimeoutMs,
                [done](int status, const QByteArray& body, bool) {
                    // Every failure, a refused token included, comes out as nothing.
                    if (status != 200 || body.isEmpty())
                        done(std::nullopt);
                    else
                        done(readDevices(body));
                });
}

} // namespace corvantis
