/*
 * Places calls, reads their state and closes them for an agent, with the calls folder as the only
 * shared state. A new call is cleaned up, admitted and written under the folder's lock, and then
 * announced to the other programs. Looking at a call is not purely a read: once it has expired,
 * answerExpired stores the timeout before anything is reported. Closing a call does that step
 * first too, so a late request can't replace a timeout. Each tool turns the result into one text
 * reply.
 */
#include "mcp/CallTools.h"

#include "mcp/CallText.h"
#include "mcp/ServerValues.h"
#include "mcp/Tools.h"
#include "mcp/VaultAccess.h"
#include "util/Clock.h"
#include "util/Text.h"

#include <QDir>
#include <algorithm>
#include <cmath>
#include <QFileInfo>

namespace corvantis::mcp {
namespace {

QString kindList()
{
    QStringList words;
    for (CallKind k : allCallKinds)
        words.append(word(k));
    return words.join(QStringLiteral(", "));
}

// Drops the fraction, so 12:00:00.900 becomes 12:00:00. The creation time, and the expiry computed
// from it, then start on a whole second.
QDateTime wholeSecond(const QDateTime& t)
{
    return QDateTime::fromSecsSinceEpoch(t.toSecsSinceEpoch());
}

// The id names a file in the calls folder: only a plain name may reach the file system.
std::optional<QString> callID(const QJsonObject& args)
{
    const QString id = Text::trimmed(args.value(QLatin1String("id")).toString());
    if (id.isEmpty())
        return std::nullopt;
    return id;
}

const QString kNeedID = QStringLiteral("Error: id is required — the call id call_user returned");

QString noCall(const QString& id)
{
    return QStringLiteral("Error: no call ") + id + QStringLiteral(". Use the id call_user returned.");
}

// The usability test must come before the lookup, since the id comes from the agent and is used to
// find a file. A bad id and an unknown one look the same to the caller.
std::optional<CallRecord> readRecord(const CallBox& box, const QString& id)
{
    if (!CallBox::isUsableID(id))
        return std::nullopt;
    return box.record(id);
}

} // namespace

// Unset, unparsable, zero, negative and infinite values all fall back to 60 seconds, so a call
// can't expire at once or never because of a bad setting.
double callMinute()
{
    bool ok = false;
    const double v = qEnvironmentVariable("CORVANTIS_CALL_MINUTE_SECONDS").toDouble(&ok);
    return ok && v > 0 && std::isfinite(v) ? v : 60.0;
}

std::optional<QString> callProject(const QProcessEnvironment& environment)
{
    QString dir = environment.value(QStringLiteral("CLAUDE_PROJECT_DIR"));
    if (dir.isEmpty())
        dir = QDir::currentPath();
    // cleanPath removes a trailing slash, which would otherwise leave the file name empty:
    // "/home/me/demo/" gives "demo". The root folder has no name and yields no project.
    const QString name = QFileInfo(QDir::cleanPath(dir)).fileName();
    if (name.isEmpty() || name == u"/")
        return std::nullopt;
    return name;
}

CallAnswer standing(const CallResolution& resolution, const CallAnswer& given)
{
    return resolution.answer ? *resolution.answer : given;
}

QString callsBusy()
{
    return QStringLiteral("Error: the calls folder is busy — another program is writing it; nothing is ringing, retry shortly");
}

QString answerBusy()
{
    return QStringLiteral("Error: the calls folder is busy — another program is writing it; nothing was answered, retry shortly");
}

// The lock is held from before the folder is read until the function returns, so admission, the
// write and the notification all happen under it. Only a created result has written anything;
// every other kind leaves the folder as it was.
CallStart startCall(CallRequest request, const std::optional<QString>& project, const CallBox& box, int waitMs)
{
    // Titles and details show on a lock screen and end up in the day log's call line: each
    // must stay one line whatever the agent sent.
    request.title = Text::singleLine(request.title);
    if (request.details)
        request.details = Text::singleLine(*request.details);
    // Two agents deciding on the same snapshot would both place the call: the folder is read
    // and written under its lock, and without the lock nothing is placed.
    const SharedFile::Lock lock(box.lockPath(), waitMs);
    if (!lock.held())
        return {lock.busy() ? CallStart::Kind::busy : CallStart::Kind::failed, std::nullopt, lock.error()};
    // Read after the lock was obtained, so time spent waiting for it doesn't count against the
    // call's time-out.
    const QDateTime now = wholeSecond(Clock::current().now());
    const CallAdmission admission = CallRules::admit(request, box.all(), now);
    // Attaching hands back the earlier call's record and drops this request's own title, details
    // and time-out. The record is looked up again by id, and a call that can't be read any more is
    // reported as failed.
    if (admission.kind == CallAdmission::Kind::attach) {
        if (auto record = box.record(admission.value))
            return {CallStart::Kind::attached, record, {}};
        return {CallStart::Kind::failed, std::nullopt, QStringLiteral("call ") + admission.value + QStringLiteral(" is gone")};
    }
    if (admission.kind == CallAdmission::Kind::refuse)
        return {CallStart::Kind::refused, std::nullopt, admission.value};
    CallRecord record;
    record.id = CallRecord::newID();
    record.agent = request.agent;
    record.session = request.session;
    record.project = project;
    record.kind = request.kind;
    record.title = request.title.trimmed();
    record.details = request.details;
    record.app = request.app;
    record.urgent = request.urgent;
    record.created = now;
    // The product is in milliseconds: 30 minutes at the normal 60 seconds gives 1,800,000 ms, and
    // at a test minute of 0.5 seconds gives 15,000 ms.
    record.expires = now.addMSecs(static_cast<qint64>(std::llround(callMinute() * 1000.0 * request.timeoutMinutes)));
    QString error;
    if (!box.write(record, &error))
        return {CallStart::Kind::failed, std::nullopt, error};
    // Announced only after the write succeeded, so a reader woken by it finds the record.
    CallBox::postChanged();
    return {CallStart::Kind::created, record, {}};
}

// A stored answer is returned even before expiry, and it also wins over a timeout when the time is
// already up. The caller passes in the time so that this test and its own text agree on one
// moment.
std::optional<CallAnswer> answerExpired(const CallRecord& record, const CallBox& box, const QDateTime& now)
{
    if (auto answer = box.answer(record.id))
        return answer;
    if (now < record.expires)
        return std::nullopt;
    // Stamped with the expiry time, not with now. A call first looked at an hour late still reads
    // as having timed out when it was due.
    const CallAnswer timeout{CallOutcome::timeout, CallSurface::mac, record.expires};
    // Somebody may answer between the look above and this write. The resolution then carries that
    // earlier answer, and standing prefers it to the timeout.
    const CallResolution r = box.resolve(record.id, timeout, values().lockWaitMs);
    // Only a newly stored answer is news: waking the desk for nothing costs every reader a pass.
    if (r.stored())
        CallBox::postChanged();
    return standing(r, timeout);
}

// Only a bad kind is rejected here. The other arguments fall back to defaults or stay empty, and
// startCall's admission decides whether the request is acceptable.
QJsonObject toolCallUser(const QJsonObject& args)
{
    CallRequest request;
    const QJsonValue kindValue = args.value(QLatin1String("kind"));
    // A kind that is missing, blank or not a string keeps the request's default; only a word that
    // is present but unknown is an error.
    const QString kindText = kindValue.isString() ? Text::trimmed(kindValue.toString()) : QString();
    if (!kindText.isEmpty()) {
        const auto kind = callKindFromWord(Text::lower(kindText));
        if (!kind)
            return textContent(QStringLiteral("Error: kind must be one of ") + kindList() + QStringLiteral(" — nothing is ringing"));
        request.kind = *kind;
    }
    request.timeoutMinutes = CallRules::defaultTimeoutMinutes;
    const QJsonValue timeout = args.value(QLatin1String("timeout_minutes"));
    if (timeout.isDouble()) {
        const double t = timeout.toDouble();
        // The fraction is cut, so 2.9 becomes 2. The clamp comes before the cast because
        // converting a double outside the range of qint64 is undefined behaviour.
        request.timeoutMinutes = std::isfinite(t) ? static_cast<qint64>(std::clamp(std::trunc(t), -1e15, 1e15)) : 30;
    } else if (timeout.isString()) {
        bool ok = false;
        const QString s = timeout.toString();
        const qint64 t = s.toLongLong(&ok, 10);
        // toLongLong tolerates surrounding spaces, so the comparison is what makes this strict:
        // "5" is taken, while "5 " and "five" keep the default.
        if (ok && s == s.trimmed())
            request.timeoutMinutes = t;
    }
    request.title = args.value(QLatin1String("title")).toString();
    const QString details = args.value(QLatin1String("details")).toString().trimmed();
    if (!details.isEmpty())
        request.details = details;
    const QString app = Text::trimmed(args.value(QLatin1String("app")).toString());
    if (!app.isEmpty())
        request.app = app;
    request.urgent = args.value(QLatin1String("urgent")).toBool(false);
    request.agent = values().agentName;
    request.session = values().agentSession.id;

    const CallBox box(CallBox::defaultDirectory());
    const CallStart start = startCall(request, callProject(QProcessEnvironment::systemEnvironment()), box, values().lockWaitMs);
    switch (start.kind) {
    case CallStart::Kind::created:
        // A new call has no word from the phone yet, so earlier calls alone tell whether a phone
        // is set up. An attached call may have one, and its record is asked first.
        return textContent(CallText::started(*start.record, false, CallText::phoneMissing(std::nullopt, box.all())));
    case CallStart::Kind::attached:
        return textContent(CallText::started(*start.record, true, CallText::phoneMissing(start.record, box.all())));
    case CallStart::Kind::refused:
        return textContent(start.message);
    // Marked as an error besides the text, as the same request can succeed when simply sent again.
    case CallStart::Kind::busy: {
        QJsonObject result = textContent(callsBusy());
        result.insert(QLatin1String("isError"), true);
        return result;
    }
    case CallStart::Kind::failed:
        break;
    }
    return textContent(QStringLiteral("Error: couldn't write the call — nothing is ringing. ") + start.message);
}

QJsonObject toolGetCall(const QJsonObject& args)
{
    const auto id = callID(args);
    if (!id)
        return textContent(kNeedID);
    const CallBox box(CallBox::defaultDirectory());
    const auto record = readRecord(box, *id);
    if (!record)
        return textContent(noCall(*id));
    const QDateTime now = Clock::current().now();
    // This may store the timeout, so merely asking about an expired call closes it for every other
    // reader.
    const auto answer = answerExpired(*record, box, now);
    return textContent(CallText::status(*record, answer, now, CallText::phoneMissing(record, box.all())));
}

QJsonObject toolResolveCall(const QJsonObject& args)
{
    const auto id = callID(args);
    if (!id)
        return textContent(kNeedID);
    const QString outcomeText = Text::lower(Text::trimmed(args.value(QLatin1String("outcome")).toString()));
    // Only the two outcomes an agent can know for itself pass. Refusing the rest before the folder
    // is touched keeps an agent from answering in the user's name.
    if (outcomeText != u"detected" && outcomeText != u"cancelled") {
        return textContent(QStringLiteral("Error: outcome must be detected (your own check saw the step done) or cancelled "
                                          "(you no longer need it). done and cant are the user's to say, on the computer or the "
                                          "phone — nothing was answered."));
    }
    const CallBox box(CallBox::defaultDirectory());
    const auto record = readRecord(box, *id);
    if (!record)
        return textContent(noCall(*id));
    const QDateTime now = Clock::current().now();
    // Must come before the new answer is offered: it closes an expired call as a timeout, so
    // "cancelled" sent a minute too late reports the timeout instead.
    if (const auto earlier = answerExpired(*record, box, now))
        return textContent(QStringLiteral("It was already answered. ") + CallText::answered(*record, *earlier));
    const CallAnswer mine{outcomeText == u"detected" ? CallOutcome::detected : CallOutcome::cancelled, CallSurface::agent, now};
    const CallResolution r = box.resolve(*id, mine, values().lockWaitMs);
    if (r.status == CallResolution::Status::busy) {
        QJsonObject result = textContent(answerBusy());
        result.insert(QLatin1String("isError"), true);
        return result;
    }
    if (r.status == CallResolution::Status::notStored) {
        // Saying the call was closed when nothing stands would leave it ringing unnoticed.
        return textContent(QStringLiteral("Couldn't write the answer to the calls folder — nothing was answered. Try again."));
    }
    // Other readers are woken only when this answer was really stored. The final return below
    // covers an answer that slipped in after the check above, and reports that one instead of the
    // agent's.
    if (r.stored()) {
        CallBox::postChanged();
        return textContent(CallText::answered(*record, *r.answer));
    }
    return textContent(QStringLiteral("It was already answered. ") + CallText::answered(*record, *r.answer));
}

} // namespace corvantis::mcp
