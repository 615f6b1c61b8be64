/*
 * Ends calls and keeps what must outlast them. Ending a ring logs the call and, when the service
 * may hold it, notes the answer as owed. Owed answers live in the settings, so they survive a
 * restart, and are sent while someone is signed in until the service is done with them or they
 * grow too old. Ids already logged or reported are remembered there too, so a call met again is
 * not handled twice. Records are also saved to the shared folder here, and a failed save is
 * repeated on later passes.
 */
#include "calls/CallDesk.h"

#include "agentrecords/CallLine.h"
#include "calls/CallDeskDetail.h"
#include "service/SessionSource.h"
#include "util/StrictJson.h"

#include <QSettings>
#include <QTimeZone>

namespace corvantis {
namespace {

using CallDeskDetail::memoryKeyLogged;
using CallDeskDetail::memoryKeyOwed;
using CallDeskDetail::memoryKeyReported;

// A stored map of call ids to numbers; anything else counts as empty.
QVariantMap numberMap(QSettings* memory, const QString& key)
{
    if (!memory)
        return {};
    const QVariant v = memory->value(key);
    if (v.typeId() != QMetaType::QVariantMap)
        return {};
    QVariantMap out;
    const QVariantMap m = v.toMap();
    for (auto it = m.cbegin(); it != m.cend(); ++it) {
        bool ok = false;
        const double d = it.value().toDouble(&ok);
        // One value that is not a number voids the whole map, not just its own entry: {a: 5, b:
        // "x"} reads as empty. A number kept as text, such as "5", still counts.
        if (!ok)
            return {};
        out.insert(it.key(), d);
    }
    return out;
}

// Entries younger than the desk's memory of eight days; a time ahead of `now` stays.
QVariantMap recent(const QVariantMap& map, double nowSeconds)
{
    QVariantMap out;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // An entry exactly loggedMemory seconds old is dropped. Maps are thinned out only when
        // they are written back, so a stored map can hold older entries until then.
        if (nowSeconds - it.value().toDouble() < double(CallDesk::loggedMemory))
            out.insert(it.key(), it.value());
    }
    return out;
}

double seconds(const QDateTime& t)
{
    return double(t.toMSecsSinceEpoch()) / 1000.0;
}

// The user is empty when nobody was signed in as the call ended. The since field is when the
// answer became owed, in seconds, and decides when it is given up.
struct Owed {
    CallAnswer answer;
    QString user;
    double since = 0;
};

std::optional<Owed> readOwed(const QVariant& v)
{
    const QVariantMap m = v.toMap();
    const auto outcome = callOutcomeFromWord(m.value(QStringLiteral("outcome")).toString());
    const auto on = callSurfaceFromWord(m.value(QStringLiteral("on")).toString());
    const auto at = StrictJson::parseUtcSeconds(m.value(QStringLiteral("at")).toString());
    // A missing user reads as empty and is accepted. A missing since reads as 0, which makes the
    // entry look decades old, so reportOwed drops it by age.
    if (!outcome || !on || !at)
        return std::nullopt;
    return Owed{{*outcome, *on, *at}, m.value(QStringLiteral("user")).toString(), m.value(QStringLiteral("since")).toDouble()};
}

} // namespace

void CallDesk::finish(const QString& id, const CallAnswer& answer)
{
    const auto it = m_rings.constFind(id);
    if (it == m_rings.constEnd())
        return;
    // Copied because the erase ends the iterator, while the record and serverKnows are needed
    // further down.
    const Ring ring = *it;
    m_rings.erase(it);
    // The answered record can still be in the folder on the next pass. With its ring gone, this
    // mark is what makes settle leave it alone.
    m_handled.insert(id);
    // Only the poll is stopped. A put in flight runs on, and its end frees the key that holds back
    // the owed answer.
    cancel(QStringLiteral("poll:") + id);
    setProblem(id, std::nullopt);
    // Other calls may still be ringing, so sound and reminders end only with the last one. The
    // next call to ring then starts a full chime period and counts its reminders from 0.
    if (m_rings.isEmpty()) {
        m_sounds->stop();
        m_nextChime.reset();
        m_reminders = 0;
    }
    log(ring.record, answer);
    // A hand-over still on its way may yet put the call on a phone; the answer is owed to
    // the service then too, and goes once that put is back.
    const bool serviceMayHold = ring.serverKnows || m_inFlight.contains(QStringLiteral("put:") + id);
    if (serviceMayHold && answer.on != CallSurface::phone && !m_toldServer.contains(id))
        owe(id, answer);
    reportOwed(clockNow());
    qCInfo(lcCallDesk).noquote() << "call" << id << word(answer.outcome) << "on" << word(answer.on);
    publish();
}

void CallDesk::log(const CallRecord& record, const CallAnswer& answer)
{
    QVariantMap logged = numberMap(m_memory, memoryKeyLogged());
    if (logged.contains(record.id))
        return;
    if (!m_logger)
        return;
    const QString line = CallLine::format(CallLine::entry(record, answer, QTimeZone::systemTimeZone()));
    // The id is remembered only once the line is written, so after a failure a later attempt is
    // not turned away as already logged.
    if (!m_logger(line))
        return;
    const double now = seconds(clockNow());
    logged.insert(record.id, now);
    if (m_memory)
        m_memory->setValue(memoryKeyLogged(), recent(logged, now));
}

void CallDesk::write(const CallRecord& record)
{
    QString error;
    bool written = false;
    {
        // The lock covers just the write and is released at the end of this block, before post
        // wakes anyone who may want the folder. Failing to get it is handled like a failed write.
        const SharedFile::Lock lock(m_box.lockPath(), m_lockWaitMs);
        if (lock.held())
            written = m_box.write(record, &error);
        else
            error = lock.error();
    }
    if (!written) {
        // Warned about once per run of failures: while the id stays in m_unsaved, further failed
        // attempts are silent.
        if (!m_unsaved.contains(record.id))
            qCWarning(lcCallDesk).noquote() << "call" << record.id << "not saved yet, tried again next pass:" << error;
        m_unsaved.insert(record.id);
        return;
    }
    m_unsaved.remove(record.id);
    post();
}

void CallDesk::writeUnsaved()
{
    // Looped over as a copy, because write adds to and removes from m_unsaved.
    const QStringList ids(m_unsaved.cbegin(), m_unsaved.cend());
    for (const QString& id : ids) {
        // The ring's present record is saved, not the one that failed, so changes made in between
        // go along.
        const auto ring = m_rings.constFind(id);
        if (ring == m_rings.constEnd())
            m_unsaved.remove(id); // settled or gone: nothing rings to save any more
        else
            write(ring->record);
    }
}

void CallDesk::owe(const QString& id, const CallAnswer& answer)
{
    if (!m_memory || wasReported(id))
        return;
    QVariantMap owed = m_memory->value(memoryKeyOwed()).toMap();
    // The first answer noted for a call stands; a later one does not replace it.
    if (owed.contains(id))
        return;
    QString user;
    if (m_session) {
        if (const auto s = m_session->session())
            user = s->userId;
    }
    // Kept as words and text that readOwed must be able to parse back. An entry it cannot read is
    // dropped by reportOwed, so the two have to change together.
    owed.insert(id, QVariantMap{{QStringLiteral("outcome"), word(answer.outcome)},
                                {QStringLiteral("on"), word(answer.on)},
                                {QStringLiteral("at"), StrictJson::utcSecondsText(answer.at)},
                                {QStringLiteral("user"), user},
                                {QStringLiteral("since"), seconds(clockNow())}});
    m_memory->setValue(memoryKeyOwed(), owed);
}

bool CallDesk::wasReported(const QString& id) const
{
    return m_memory && m_memory->value(memoryKeyReported()).toMap().contains(id);
}

void CallDesk::markReported(const QString& id)
{
    if (!m_memory)
        return;
    const double now = seconds(clockNow());
    // Read afresh, since other answers may have become owed while the request was out.
    QVariantMap owed = m_memory->value(memoryKeyOwed()).toMap();
    owed.remove(id);
    m_memory->setValue(memoryKeyOwed(), owed);
    QVariantMap reported = numberMap(m_memory, memoryKeyReported());
    reported.insert(id, now);
    m_memory->setValue(memoryKeyReported(), recent(reported, now));
    m_reportRetryAt.remove(id);
}

void CallDesk::reportOwed(const QDateTime& now)
{
    if (!m_memory || !m_session)
        return;
    const auto session = m_session->session();
    // Signed out, the owed answers simply stay stored for a later pass.
    if (!session || session->token.isEmpty())
        return;
    QVariantMap owed = m_memory->value(memoryKeyOwed()).toMap();
    bool dropped = false;
    QPointer<CallDesk> self(this);
    for (auto it = owed.begin(); it != owed.end();) {
        const QString id = it.key();
        const auto entry = readOwed(it.value());
        // An entry no one can read, or one so old the service has long let the call go, is
        // given up rather than carried for ever.
        if (!entry || seconds(now) - entry->since >= double(loggedMemory)) {
            it = owed.erase(it);
            dropped = true;
            continue;
        }
        // Advanced before the skips below, so that they can simply continue. The erase above has
        // already moved to the next entry.
        ++it;
        // Sent under the account that was signed in when the call ended, when one was.
        if (!entry->user.isEmpty() && entry->user != session->userId)
            continue;
        if (m_inFlight.contains(QStringLiteral("put:") + id) || m_inFlight.contains(QStringLiteral("answer:") + id))
            continue;
        // An id that has not failed yet gives an invalid time here and is sent at once.
        if (const auto retry = m_reportRetryAt.value(id); retry.isValid() && now < retry)
            continue;
        const CallAnswer answer = entry->answer;
        const QString token = session->token;
        run(QStringLiteral("resolve:") + id, [self, id, answer, token, api = m_api](std::function<void()> finished) {
            return api->resolve(id, answer.outcome, answer.on, token, [self, id, finished](CallResolveReply reply) {
                if (self) {
                    // Either a verdict or a final refusal closes the matter. m_toldServer keeps
                    // finish from owing the answer again, and the stored mark does the same for
                    // owe, also after a restart.
                    if (reply.verdict || reply.final) {
                        self->m_toldServer.insert(id);
                        self->markReported(id);
                    } else {
                        // Tried again later, also after a sign-in or a restart.
                        self->m_reportRetryAt.insert(id, self->clockNow().addSecs(reportRetry));
                    }
                }
                finished();
            });
        });
    }
    if (dropped)
        m_memory->setValue(memoryKeyOwed(), owed);
}

} // namespace corvantis
