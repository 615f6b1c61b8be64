/*
 * Keeps agents' calls in memory under the id from the path and plays the service that rings phones
 * for them. A put stores or replaces a call's body, and a get reports its state or is held as a
 * long poll. The first answer, whether from the resolve route or answerOnPhone, settles the call
 * and goes through release, which answers the held polls and then emits resolved. The route
 * handlers capture this object, so it has to outlive the requests they serve.
 */
#include "fakeservice/FakeCalls.h"

#include <QJsonDocument>
#include <QTimer>

#include <algorithm>

namespace corvantis::test {
namespace {

const QStringList& callKinds()
{
    static const QStringList kinds{"captcha", "touch_id", "password", "id_check", "security_key", "phone_approval", "other"};
    return kinds;
}

bool isInstant(const QJsonValue& v)
{
    // Qt's ISO parser also takes local times and offsets, so the Z is tested on its own:
    // 2026-01-01T10:00:00Z passes, the same time with +01:00 does not.
    return v.isString() && QDateTime::fromString(v.toString(), Qt::ISODate).isValid() && v.toString().endsWith(u'Z');
}

bool validPut(const QJsonObject& o)
{
    // details may be null but must be present; leaving the key out fails the put.
    return o.value("agent").isString() && callKinds().contains(o.value("kind").toString())
        && o.value("title").isString() && (o.value("details").isString() || o.value("details").isNull())
        && o.contains("details") && o.value("urgent").isBool() && isInstant(o.value("created"))
        && isInstant(o.value("expires"));
}

QString instant(const QDateTime& t)
{
    // Converting to UTC first makes the text end in Z, the form isInstant asks for.
    return t.toUTC().toString(Qt::ISODate);
}

} // namespace

FakeCalls::FakeCalls(FakeService& service, QObject* parent)
    : QObject(parent)
    , m_service(service)
{
    service.route("PUT", "/v1/calls/<id>", [this](const FakeRequest& r, const FakeService::Args& a) {
        const QJsonDocument doc = r.json();
        if (!doc.isObject() || !validPut(doc.object()))
            return FakeReply::json(QJsonObject{{"error", "bad call"}}, 422);
        const QString id = a.value("id");
        // Looked up with find so that a refused put leaves no trace; operator[] below creates the
        // entry only after the owner check.
        auto it = m_calls.find(id);
        if (it != m_calls.end() && it->user != r.user)
            return FakeReply::json(QJsonObject{{"error", "not yours"}}, 422);
        Call& c = m_calls[id];
        c.user = r.user;
        c.body = doc.object();
        // A repeated put replaces the body and counts up, but leaves an outcome already given in
        // place.
        ++c.puts;
        // By now the call is stored, so the override changes only the reply. A result of {0, "x"}
        // sends pushed 0 with reason x.
        if (m_pushResult) {
            QJsonObject reply{{"pushed", m_pushResult->first}};
            if (m_pushResult->second)
                reply.insert("reason", *m_pushResult->second);
            return FakeReply::json(reply);
        }
        return FakeReply::json(QJsonObject{{"pushed", m_devices.value(r.user)}});
    });

    service.route("GET", "/v1/calls/<id>", [this](const FakeRequest& r, const FakeService::Args& a) {
        const QString id = a.value("id");
        const auto it = m_calls.constFind(id);
        if (it == m_calls.constEnd() || it->user != r.user)
            return FakeReply::json(QJsonObject{{"error", "no such call"}}, 404);
        // A missing or non-numeric wait becomes 0 and is answered at once.
        const int wait = r.query.queryItemValue("wait").toInt();
        if (it->outcome || wait <= 0)
            return stateOf(*it);
        // Shared by m_held and the timer, so it stays alive for whichever comes last; done lets
        // only one of them answer.
        auto held = std::make_shared<Held>();
        held->id = id;
        held->answer = m_service.holdCurrent();
        m_held.append(held);
        // The client's wait is in seconds, the cap in milliseconds: with the default cap wait=3
        // holds for 3000 ms, wait=60 for 25000. Passing this as context cancels the timer if the
        // object is destroyed.
        QTimer::singleShot(std::min(wait * 1000, m_holdCapMs), this, [this, held] {
            if (held->done)
                return;
            held->done = true;
            m_held.removeAll(held);
            held->answer(stateOf(m_calls.value(held->id)));
        });
        return FakeReply::empty();
    });

    service.route("POST", "/v1/calls/<id>/resolve", [this](const FakeRequest& r, const FakeService::Args& a) {
        const QString id = a.value("id");
        auto it = m_calls.find(id);
        if (it == m_calls.end() || it->user != r.user)
            return FakeReply::json(QJsonObject{{"error", "no such call"}}, 404);
        const QJsonObject body = r.json().object();
        const QString outcome = body.value("outcome").toString();
        const QString on = body.value("on").toString();
        if (outcome.isEmpty() || on.isEmpty())
            return FakeReply::json(QJsonObject{{"error", "bad answer"}}, 400);
        bool won = false;
        // Only the first answer is stored. If "a" is followed by "b", the second caller gets
        // outcome "a" with won false.
        if (!it->outcome) {
            it->outcome = outcome;
            it->on = on;
            it->resolvedAt = QDateTime::currentDateTimeUtc();
            won = true;
        }
        QJsonObject reply{{"outcome", *it->outcome}, {"on", *it->on}, {"won", won},
                          {"resolved_at", instant(*it->resolvedAt)}};
        // The reply is complete before release runs, since slots on resolved may run there and
        // touch the calls.
        if (won)
            release(id);
        return FakeReply::json(reply);
    });

    service.route("GET", "/v1/devices", [this](const FakeRequest& r, const FakeService::Args&) {
        return FakeReply::json(QJsonObject{{"ios", m_devices.value(r.user)}});
    });
}

FakeCalls::~FakeCalls() = default;

void FakeCalls::setDevices(const QString& user, int phones)
{
    m_devices.insert(user, phones);
}

void FakeCalls::setPushResult(std::optional<std::pair<int, std::optional<QString>>> result)
{
    m_pushResult = std::move(result);
}

bool FakeCalls::answerOnPhone(const QString& id, const QString& outcome)
{
    auto it = m_calls.find(id);
    // An unknown id and a settled call both give false, with no signal.
    if (it == m_calls.end() || it->outcome)
        return false;
    it->outcome = outcome;
    it->on = QStringLiteral("phone");
    it->resolvedAt = QDateTime::currentDateTimeUtc();
    release(id);
    return true;
}

std::optional<FakeCalls::Call> FakeCalls::call(const QString& id) const
{
    const auto it = m_calls.constFind(id);
    if (it == m_calls.constEnd())
        return std::nullopt;
    return *it;
}

FakeReply FakeCalls::stateOf(const Call& c) const
{
    // outcome, on and resolvedAt are set together, so testing outcome is enough before reading the
    // other two.
    QJsonObject o{{"state", c.outcome ? QStringLiteral("resolved") : QStringLiteral("ringing")}};
    if (c.outcome) {
        o.insert("outcome", *c.outcome);
        o.insert("on", *c.on);
        o.insert("resolved_at", instant(*c.resolvedAt));
    }
    return FakeReply::json(o);
}

// Every poll held for the call answers at once with the answer that now stands.
void FakeCalls::release(const QString& id)
{
    // Loops over a copy because entries are taken out of m_held on the way.
    const auto held = m_held;
    for (const auto& h : held) {
        if (h->id != id || h->done)
            continue;
        // Set before answering, so the poll's timer finds it done and sends no second reply.
        h->done = true;
        m_held.removeAll(h);
        h->answer(stateOf(m_calls.value(id)));
    }
    // Emitted even when no poll was held. Callers must store the outcome before calling release,
    // or the polls would still read "ringing".
    emit resolved(id);
}

} // namespace corvantis::test
