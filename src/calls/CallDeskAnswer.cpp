/*
 * Takes a panel answer to the calls folder and places the test call from Settings. An answer is
 * written at once when the service does not hold the call, nobody is signed in or too little time
 * is left; otherwise the service's verdict races a timer, and the answer that stands is written.
 * Both ways end in writeAnswer, which either announces the stored answer and runs a pass or puts
 * the call back into the panel with a reason. The test call only drops a record into the folder
 * and leaves the rest to the next pass.
 */
#include "calls/CallDesk.h"

#include "agentrecords/CallRules.h"
#include "calls/CallDeskDetail.h"

#include <QTimer>
#include <algorithm>
#include <memory>
#include <utility>

namespace corvantis {

QString CallDesk::answerNotSaved()
{
    return QStringLiteral("couldn't save your answer \u2014 the calls folder isn't writable, try again");
}

QString CallDesk::answerBusy()
{
    return QStringLiteral("couldn't save your answer \u2014 the calls folder is busy, try again");
}

void CallDesk::setProblem(const QString& id, std::optional<QString> problem)
{
    if (problem) {
        if (m_answerProblems.value(id) == *problem)
            return;
        m_answerProblems.insert(id, *problem);
    } else if (!m_answerProblems.remove(id)) {
        // Nothing was recorded for this call, so there is no change to announce.
        return;
    }
    emit answerProblemsChanged();
}

void CallDesk::writeAnswer(const QString& id, const CallAnswer& answer)
{
    const CallResolution r = m_box.resolve(id, answer, m_lockWaitMs);
    if (r.status == CallResolution::Status::notStored || r.status == CallResolution::Status::busy) {
        // The call is not answered: it goes back into the panel, saying why, instead of
        // vanishing as if the agent had been told.
        auto it = m_rings.find(id);
        // The ring may have gone while the verdict was awaited, so it is looked up afresh.
        if (it != m_rings.end()) {
            it->answering = false;
            it->pendingAnswer.reset();
        }
        setProblem(id, r.status == CallResolution::Status::busy ? answerBusy() : answerNotSaved());
        publish();
        return;
    }
    // Clears the message of an earlier failed try.
    setProblem(id, std::nullopt);
    post();
    step();
}

void CallDesk::answer(const QString& id, CallOutcome outcome)
{
    const auto it = m_rings.find(id);
    // A second press while the first is still out is ignored, or two races would run for one call.
    if (it == m_rings.end() || it->answering)
        return;
    const QDateTime now = clockNow();
    const CallAnswer mine{outcome, CallSurface::mac, now};
    const auto t = token();
    // Waiting for the service's verdict must end before the call expires, or the expiry
    // (ours or the agent's own) would overtake an answer given in time.
    const qint64 untilExpiry = now.msecsTo(it->record.expires) - answerMarginMs;
    // With 10 s left, 9000 ms remain after the margin and the wait is capped at 4000. With 3 s
    // left it is 2000. With half a second left the -500 becomes 0, and the answer is written
    // without asking the service.
    const int wait = int(std::min<qint64>(answerWaitMs, std::max<qint64>(0, untilExpiry)));
    if (!it->serverKnows || !t || wait <= 0) {
        writeAnswer(id, mine);
        return;
    }

    // Marked and published before the request goes out, so the row leaves the panel at once and
    // does not wait for the network.
    it->answering = true;
    it->pendingAnswer = mine;
    publish();
    // The sound goes on while another call still waits for an answer.
    const bool allAnswering = std::all_of(m_rings.cbegin(), m_rings.cend(), [](const Ring& r) { return r.answering; });
    if (allAnswering)
        m_sounds->stop();

    QPointer<CallDesk> self(this);
    const QString token = *t;
    run(QStringLiteral("answer:") + id, [self, id, mine, token, wait, api = m_api](std::function<void()> finished) {
        // The service's verdict or the time limit, whichever comes first.
        struct Race {
            CallsCancel request;
            QTimer timer;
            bool over = false;
            std::function<void(std::optional<CallVerdict>)> conclude;
        };
        // The cancel function returned below holds the lasting reference; the timer, the reply and
        // `conclude` hold weak ones. A strong reference in `conclude`, which the race itself owns,
        // would form a cycle and keep the race alive for good.
        auto race = std::make_shared<Race>();
        const std::weak_ptr<Race> weak = race;
        race->conclude = [self, id, mine, finished, weak](std::optional<CallVerdict> verdict) {
            const auto keep = weak.lock(); // the race outlives this call even once `finished` drops it
            if (!keep || keep->over)
                return;
            keep->over = true;
            keep->timer.stop();
            // The member is emptied before the call, so the same request cannot be cancelled twice
            // through it.
            if (const CallsCancel request = std::exchange(keep->request, {}))
                request();
            finished();
            if (!self)
                return;
            CallAnswer answer = mine;
            // A verdict, won or lost, means the service knows the outcome, so the call is marked
            // as reported. If the answer lost, the one that came first is stored in its place,
            // with the time of this press when the service gives none. Without a verdict the
            // person's own answer is stored and the service is not marked as told.
            if (verdict) {
                self->m_toldServer.insert(id);
                self->markReported(id);
                if (!verdict->won)
                    answer = CallAnswer{verdict->outcome, verdict->on, verdict->resolvedAt.value_or(mine.at)};
            }
            self->writeAnswer(id, answer);
        };
        race->timer.setSingleShot(true);
        QObject::connect(&race->timer, &QTimer::timeout, [weak] {
            if (const auto r = weak.lock())
                r->conclude(std::nullopt);
        });
        race->timer.start(wait);
        // A reply that carries no verdict ends the race too; it does not wait for the timer.
        race->request = api->resolve(id, mine.outcome, mine.on, token, [weak](CallResolveReply reply) {
            if (const auto r = weak.lock())
                r->conclude(reply.verdict);
        });
        return [race] {
            // Set first, so a callback set off by cancelling finds the race over and writes no
            // answer.
            race->over = true;
            race->timer.stop();
            if (race->request)
                race->request();
            race->request = {};
        };
    });
}

void CallDesk::closePanel()
{
    // A copy, because answer() publishes and so changes m_ringing during the loop.
    const QList<CallRecord> listed = m_ringing;
    for (const CallRecord& r : listed)
        answer(r.id, CallOutcome::cant);
}

std::optional<QString> CallDesk::tryCall()
{
    {
        // Decided and written under the folder's lock, as an agent's call is; let go before the
        // pass below, which takes it again to claim the call.
        const SharedFile::Lock lock(m_box.lockPath(), m_lockWaitMs);
        if (!lock.held()) {
            return lock.busy() ? QStringLiteral("Couldn't place the test call \u2014 the calls folder is busy, try again.")
                               : QStringLiteral("Couldn't place the test call \u2014 the calls folder isn't writable.");
        }
        // One reading serves the admission check and both times in the record, so the call lasts
        // exactly 2 * 60 = 120 seconds.
        const QDateTime now = CallDeskDetail::wholeSeconds(clockNow());
        CallRequest request;
        request.title = QStringLiteral("Test call from Corvantis");
        request.kind = CallKind::other;
        request.timeoutMinutes = 2;
        request.urgent = false;
        request.agent = QStringLiteral("corvantis");
        request.session = QStringLiteral("settings");
        const CallAdmission admission = CallRules::admit(request, m_box.all(), now);
        switch (admission.kind) {
        case CallAdmission::Kind::attach:
            // Admission matched the request to a call already there, so no second record is
            // written and Settings has nothing to report.
            return std::nullopt;
        case CallAdmission::Kind::refuse:
            return admission.value;
        case CallAdmission::Kind::create:
            break;
        }
        CallRecord record;
        record.v = 1;
        record.id = CallRecord::newID();
        record.agent = request.agent;
        record.session = request.session;
        record.kind = CallKind::other;
        record.title = request.title;
        record.details = QStringLiteral("A test from Settings. Press Done when you see it.");
        record.urgent = false;
        record.created = now;
        record.expires = now.addSecs(request.timeoutMinutes * 60);
        if (!m_box.write(record))
            return QStringLiteral("Couldn't place the test call \u2014 the calls folder isn't writable.");
    }
    post();
    step();
    return std::nullopt;
}

} // namespace corvantis
