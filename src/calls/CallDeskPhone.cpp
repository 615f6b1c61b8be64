/*
 * Hands ringing calls over to the phone service and brings back answers given there. A pass offers
 * the calls that are due, and the service's reply decides whether a call is done with, offered
 * again later, or polled from then on. An answer found by polling goes into the folder, and the
 * pass that follows settles the call from there, as it does for an answer given elsewhere.
 * Requests run under a key such as "put:" plus the call id, which allows one of a kind per call
 * and shows other steps that it is still out.
 */
#include "calls/CallDesk.h"

#include "agentrecords/CallRules.h"
#include "calls/CallDeskDetail.h"

#include <QTimer>
#include <memory>

namespace corvantis {
namespace {

bool isTestCall(const CallRecord& r)
{
    return r.agent == u"corvantis" && r.session == QStringLiteral("settings");
}

// Something the app's own call texts would refuse to show on a lock screen. Records written
// straight into the folder never passed the admission rules.
bool mustStayOffThePhone(const CallRecord& r)
{
    return CallRules::privacyProblem(r.title.trimmed()) || (r.details && CallRules::privacyProblem(*r.details));
}

} // namespace

void CallDesk::escalate(const QDateTime& now)
{
    std::optional<MacPresence> presence;
    const QStringList ids = m_rings.keys();
    for (const QString& id : ids) {
        Ring& ring = m_rings[id];
        if (ring.record.phoned || ring.phoneSettled || ring.answering || now < ring.nextPhoneAttempt
            || m_inFlight.contains(QStringLiteral("put:") + id))
            continue;
        // Read at most once a pass, and only when a call gets this far, so the calls of one pass
        // are judged by the same presence.
        if (!presence)
            presence = m_presence->current();
        // A test call is due testCallPhoneAfter seconds after its creation, even when the
        // escalation rules would still hold it back.
        const bool due = CallEscalation::phoneDue(ring.record, *presence, now)
            || (isTestCall(ring.record) && ring.record.created.secsTo(now) >= testCallPhoneAfter);
        if (!due)
            continue;
        // Checked before the token and the request, so private text is not handed to the service.
        // The call then counts as settled and later passes skip it. The note is written only when
        // it changes, because a successful write wakes another pass.
        if (mustStayOffThePhone(ring.record)) {
            ring.phoneSettled = true;
            if (ring.record.phoneNote != privateNote()) {
                ring.record.phoneNote = privateNote();
                write(ring.record);
            }
            qCInfo(lcCallDesk).noquote() << "call" << id << "stays off the phone: its text is private";
            continue;
        }
        const auto t = token();
        // Being signed out does not settle the call. It is looked at again after retryWithoutToken
        // seconds, so a sign-in while it still rings can get it to the phone.
        if (!t) {
            if (ring.record.phoneNote != QStringLiteral("signed_out")) {
                ring.record.phoneNote = QStringLiteral("signed_out");
                write(ring.record);
            }
            ring.nextPhoneAttempt = now.addSecs(retryWithoutToken);
            continue;
        }
        // The ring or the desk itself may be gone when the reply comes, so the request carries its
        // own copies and a guarded pointer.
        const CallRecord record = ring.record;
        const QString token = *t;
        QPointer<CallDesk> self(this);
        run(QStringLiteral("put:") + id, [self, record, token, api = m_api](std::function<void()> finished) {
            return api->put(record, token, [self, id = record.id, finished](CallPut put) {
                if (self)
                    self->applyPut(id, put);
                finished();
            });
        });
    }
}

void CallDesk::applyPut(const QString& id, const CallPut& put)
{
    auto it = m_rings.find(id);
    if (it == m_rings.end())
        return; // settled or gone meanwhile; an answer owed to the service waits for this put
    Ring& ring = *it;
    const QDateTime now = clockNow();
    // Changed on a copy, so the comparison at the end can tell whether there is anything to save.
    // A second unreachable reply in a row leaves the note as it was: nothing is written, and only
    // the next attempt moves.
    CallRecord changed = ring.record;
    switch (put.kind) {
    case CallPut::Kind::rejected:
        changed.phoneNote = QStringLiteral("rejected");
        ring.phoneSettled = true;
        break;
    // Here and for an unreachable service phoneSettled stays false, so escalate offers the call
    // again after the delay. A rejection ends the attempts.
    case CallPut::Kind::signedOut:
        changed.phoneNote = QStringLiteral("signed_out");
        ring.nextPhoneAttempt = now.addSecs(retryAfterSignedOut);
        break;
    case CallPut::Kind::unreachable:
        changed.phoneNote = QStringLiteral("unreachable");
        ring.nextPhoneAttempt = now.addSecs(retryAfterUnreachable);
        break;
    case CallPut::Kind::pushed:
        // The service knows the call either way, so it is polled and not offered again. A count of
        // 0 without a reason gives the note "no_devices" and leaves phoned unset; a count of 2
        // sets phoned to the current second and clears the note.
        if (put.count < 1) {
            changed.phoneNote = put.reason.value_or(QStringLiteral("no_devices"));
        } else {
            changed.phoned = CallDeskDetail::wholeSeconds(now);
            changed.phoneNote.reset();
        }
        ring.serverKnows = true;
        ring.phoneSettled = true;
        qCInfo(lcCallDesk).noquote() << "call" << id << "phone: pushed" << put.count << put.reason.value_or(QString());
        break;
    }
    if (changed != ring.record) {
        ring.record = changed;
        write(changed);
    }
    publish();
}

void CallDesk::pollPhones()
{
    const auto t = token();
    if (!t)
        return;
    const QString token = *t;
    QPointer<CallDesk> self(this);
    for (auto it = m_rings.cbegin(); it != m_rings.cend(); ++it) {
        // run ignores a key already in flight, so coming here on every pass starts no second poll
        // for the same call.
        if (!it->serverKnows)
            continue;
        const QString id = it.key();
        run(QStringLiteral("poll:") + id, [self, id, token](std::function<void()> finished) -> CallsCancel {
            if (!self)
                return {};
            return self->pollPhone(id, token, std::move(finished));
        });
    }
}

CallsCancel CallDesk::pollPhone(const QString& id, const QString& token, std::function<void()> finished)
{
    // The request, then perhaps the pause after a failure: one handle stops whichever runs.
    struct Chain {
        CallsCancel request;
        QTimer* pause = nullptr;
        bool over = false;
    };
    auto chain = std::make_shared<Chain>();
    QPointer<CallDesk> self(this);
    chain->request = m_api->poll(id, token, [self, chain, id, finished](std::optional<CallServerState> state) {
        chain->request = {};
        if (!self) {
            finished();
            return;
        }
        if (!state) {
            // A failing service is asked again only after a pause, not at every pass.
            chain->pause = new QTimer(self);
            chain->pause->setSingleShot(true);
            QObject::connect(chain->pause, &QTimer::timeout, self, [chain, finished] {
                chain->pause->deleteLater();
                chain->pause = nullptr;
                finished();
            });
            chain->pause->start(pollPauseMs);
            return;
        }
        // No answer there yet: finishing frees the key, and the next pass can ask again.
        if (!state->outcome) {
            finished();
            return;
        }
        const CallOutcome outcome = *state->outcome;
        // With no surface named, a timeout counts as the Mac's and another outcome as the phone's.
        // This matters in finish, which owes the service only answers that were not given on the
        // phone.
        const CallSurface on = state->on.value_or(outcome == CallOutcome::timeout ? CallSurface::mac : CallSurface::phone);
        const CallAnswer answer{outcome, on, state->resolvedAt.value_or(self->clockNow())};
        // Not stored (another program kept the folder): the next poll brings the answer again.
        if (self->m_box.resolve(id, answer, self->m_lockWaitMs).stored())
            self->post();
        // The key is freed before the pass starts. If the answer could not be stored, that pass
        // can begin the next poll; with the key still held, run would skip it.
        finished();
        self->step();
    });
    return [chain] {
        if (chain->request)
            chain->request();
        chain->request = {};
        if (chain->pause) {
            chain->pause->stop();
            chain->pause->deleteLater();
            chain->pause = nullptr;
        }
    };
}

void CallDesk::run(const QString& key, Operation op)
{
    if (m_inFlight.contains(key))
        return;
    // A key can be taken again after a cancel, and the ticket tells the two runs apart: a late
    // finish from a call's first poll leaves the entry of its second alone.
    const QUuid ticket = QUuid::createUuid();
    m_inFlight.insert(key, ticket);
    auto ended = std::make_shared<bool>(false);
    QPointer<CallDesk> self(this);
    CallsCancel c = op([self, key, ticket, ended] {
        *ended = true;
        if (!self)
            return;
        self->m_pending.remove(ticket);
        if (self->m_inFlight.value(key) == ticket)
            self->m_inFlight.remove(key);
    });
    // An operation may finish before it returns. Its entries are cleared by then, and a handle
    // stored now would stay in m_pending.
    if (!*ended && m_inFlight.value(key) == ticket)
        m_pending.insert(ticket, std::move(c));
}

void CallDesk::cancel(const QString& key)
{
    const auto it = m_inFlight.find(key);
    if (it == m_inFlight.end())
        return;
    // Both entries go before the handle runs, so a finish it might set off finds nothing to
    // change.
    const QUuid ticket = *it;
    m_inFlight.erase(it);
    // A cancelled request never reports back, so its entry goes now.
    const CallsCancel c = m_pending.take(ticket);
    if (c)
        c();
}

} // namespace corvantis
