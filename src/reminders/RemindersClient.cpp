/*
 * Turns each reminder call into one HTTP request and its status into an answer. The public calls
 * choose verb and path and leave the rest to send, which checks the base address, adds the token
 * and reports the status later from the event loop. An upload maps that status to one of three
 * results, while seen and ring drop it. Nothing here puts requests in order, so a caller that
 * needs one upload to land before the next has to wait for its callback.
 */
#include "reminders/RemindersClient.h"

#include "service/ServiceBase.h"
#include "service/ServiceRequest.h"
#include "util/StrictJson.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <QNetworkReply>
#include <QTimer>

namespace corvantis {
namespace {

Q_LOGGING_CATEGORY(lcRemindersClient, "corvantis.reminders.client")

} // namespace

RemindersClient::RemindersClient(QUrl base, int timeout, QObject* parent)
    : QObject(parent), m_base(base.isEmpty() ? ServiceBase::url() : std::move(base)), m_timeoutMs(timeout)
{
}

QJsonObject RemindersClient::body(const QList<PlannedReminder>& reminders, qint64 todosRev, qint64 memoryRev)
{
    QJsonArray items;
    for (const PlannedReminder& r : reminders) {
        const bool digest = r.kind == PlannedReminder::Kind::digest;
        // Only a digest sends its body text; for a task the field is present but empty.
        items.append(QJsonObject{
            {QStringLiteral("id"), r.id},
            {QStringLiteral("title"), r.title},
            {QStringLiteral("body"), digest ? r.body : QString()},
            {QStringLiteral("kind"), digest ? QStringLiteral("digest") : QStringLiteral("task")},
            {QStringLiteral("fire_at"), StrictJson::utcSecondsText(r.fireAt)},
        });
    }
    return QJsonObject{
        {QStringLiteral("todos_rev"), todosRev},
        {QStringLiteral("memory_rev"), memoryRev},
        {QStringLiteral("reminders"), items},
    };
}

void RemindersClient::upload(const QList<PlannedReminder>& reminders, qint64 todosRev, qint64 memoryRev,
                             const QString& token, std::function<void(ReminderUpload)> done)
{
    const QByteArray json = StrictJson::compact(body(reminders, todosRev, memoryRev));
    // Status 0, meaning no HTTP answer, ends up as failed like any other code not named here.
    send("PUT", {QStringLiteral("v1"), QStringLiteral("reminders")}, token, json, [done](int status) {
        if (status == 200 || status == 204)
            done(ReminderUpload::accepted);
        else if (status == 409)
            done(ReminderUpload::conflict);
        else
            done(ReminderUpload::failed);
    });
}

void RemindersClient::seen(const QString& id, const QString& token, std::function<void()> done)
{
    send("POST", {QStringLiteral("v1"), QStringLiteral("reminders"), id, QStringLiteral("seen")}, token, std::nullopt,
         [done](int) { done(); });
}

void RemindersClient::ring(const QString& id, const QString& token, std::function<void()> done)
{
    send("POST", {QStringLiteral("v1"), QStringLiteral("reminders"), id, QStringLiteral("ring")}, token, std::nullopt,
         [done](int) { done(); });
}

void RemindersClient::send(const QByteArray& verb, const QStringList& path, const QString& token,
                           const std::optional<QByteArray>& json, std::function<void(int status)> done)
{
    // Checked before a request is built, so a refused address never gets the token.
    if (!ServiceBase::isAcceptable(m_base)) {
        // The bearer token travels only over https, or to this machine.
        qCWarning(lcRemindersClient) << "service base refused:" << m_base.toDisplayString();
        // The zero timer keeps the promise that results never arrive from within the call. With
        // this object as its context, it does not fire once the client is destroyed.
        QTimer::singleShot(0, this, [done] { done(0); });
        return;
    }
    const QUrl url = ServiceBase::join(m_base, path);
    // Without JSON the request goes out with no body at all, as seen and ring do.
    QNetworkReply* reply = json ? m_network.sendCustomRequest(ServiceRequest::makeJson(url, token, m_timeoutMs), verb, *json)
                                : m_network.sendCustomRequest(ServiceRequest::make(url, token, m_timeoutMs), verb);
    connect(reply, &QNetworkReply::finished, this, [reply, done] {
        // The reply is still emitting its signal here, so it is deleted later from the event loop,
        // not at once.
        reply->deleteLater();
        // The body is never read: the status is the whole answer.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Without an HTTP response the attribute is unset and reads as 0, the same value a refused
        // address gives.
        done(status);
    });
}

} // namespace corvantis
