#include "calls/CallDesk.h"

#include "calls/CallDeskDetail.h"

#include <QTimer>
#include <algorithm>

namespace corvantis {

void CallDesk::step()
{
    // Writing a claim or an answer posts the wake-up, which must start the next pass from the
    // event loop, never a pass inside this one.
    if (m_inStep) {
        m_stepAgain = true;
        return;
    }
    m_inStep = true;
    const QDateTime now = clockNow();
    setNow(now);
    m_lastScan = now;
    m_passFocus.reset();

    const QList<CallEntry> calls = m_box.all();
    QSet<QString> listed;
    for (const CallEntry& c : calls) {
        listed.insert(c.record.id);
        if (c.answer)
            settle(c.record, *c.answer, now);
        else if (c.record.expires <= now)
            expire(c.record, now);
        else if (!m_rings.contains(c.record.id))
            claim(c.record, now);
    }

    // A call whose files were deleted is forgotten without a word to anyone.
    const QStringList ids = m_rings.keys();
    for (const QString& id : ids) {
        if (listed.contains(id))
            continue;
        m_rings.remove(id);
        cancel(QStringLiteral("poll:") + id);
        setProblem(id, std::nullopt);
        if (m_rings.isEmpty())
            m_sounds->stop();
    }

    writeUnsaved();
    chime(now);
    escalate(now);
    pollPhones();
    reportOwed(now);
    publish();

    if (m_lastPrune.isNull() || m_lastPrune.secsTo(now) > prunePeriod) {
        m_lastPrune = now;
        // By expiry or answer time, never by creation: a long call is never pruned while it rings.
        // A folder kept busy through the wait is pruned on a later pass, not an hour later.
        if (m_box.prune(now, pruneAge, m_lockWaitMs) == SharedFile::Update::busy)
            m_lastPrune = QDateTime();
    }

    m_inStep = false;
    if (m_stepAgain) {
        m_stepAgain = false;
        QTimer::singleShot(0, this, &CallDesk::step);
    }
}

void CallDesk::expire(const CallRecord& record, const QDateTime& now)
{
    // An answer tapped before the call ran out stands, however slow the service is to
    // confirm it.
    const auto ring = m_rings.constFind(record.id);
    const CallAnswer offered = ring != m_rings.constEnd() && ring->answering && ring->pendingAnswer
        ? *ring->pendingAnswer
        : CallAnswer{CallOutcome::timeout, CallSurface::mac, record.expires};
    const CallResolution r = m_box.resolve(record.id, offered, m_lockWaitMs);
    // Another program keeps the folder: the call stays as it is, and the next pass expires it.
    if (r.status == CallResolution::Status::busy)
        return;
    // Only a stored answer is news; posting for one that could not be stored would wake
    // another pass that fails the same way, forever.
    if (r.stored())
        post();
    settle(record, r.answer.value_or(offered), now);
}

void CallDesk::settle(const CallRecord& record, const CallAnswer& answer, const QDateTime& now)
{
    if (m_rings.contains(record.id)) {
        finish(record.id, answer);
        return;
    }
    if (m_handled.contains(record.id))
        return;
    m_handled.insert(record.id);
    // Answered while this app was not ringing it (closed, or another run): a service that
    // holds the call still has to hear, or the phone rings on.
    const bool serverHeld = record.phoned || serverRowNotes().contains(record.phoneNote.value_or(QString()));
    if (serverHeld && answer.on != CallSurface::phone)
        owe(record.id, answer);
    if (!record.claimed)
        return;
    if (answer.at.toLocalTime().date() == now.toLocalTime().date())
        log(record, answer);
}

void CallDesk::claim(const CallRecord& record, const QDateTime& now)
{
    CallRecord copy = record;
    const bool fresh = !copy.claimed;
    copy.claimed = CallDeskDetail::wholeSeconds(now);
    write(copy);

    Ring ring;
    ring.record = copy;
    ring.serverKnows = copy.phoned || serverRowNotes().contains(copy.phoneNote.value_or(QString()));
    ring.phoneSettled = copy.phoned || settledNotes().contains(copy.phoneNote.value_or(QString()));
    ring.nextPhoneAttempt = now;
    m_rings.insert(copy.id, ring);

    if (fresh && copy.app) {
        const QString app = copy.app->trimmed();
        if (!app.isEmpty() && m_bringForward)
            m_bringForward(app);
    }
    if (!quiet(copy.urgent))
        m_sounds->play(CallCue::announce(copy.kind));
    if (!m_nextChime) {
        m_nextChime = now.addSecs(chimePeriod);
        m_reminders = 0;
    }
    qCInfo(lcCallDesk).noquote() << "call" << copy.id << (fresh ? "ringing" : "ringing again");
}

bool CallDesk::quiet(bool urgent)
{
    if (urgent)
        return false;
    if (!m_passFocus)
        m_passFocus = m_focus();
    return m_passFocus->focused;
}

void CallDesk::chime(const QDateTime& now)
{
    bool live = false;
    bool anyUrgent = false;
    for (const Ring& r : std::as_const(m_rings)) {
        if (r.answering)
            continue;
        live = true;
        anyUrgent = anyUrgent || r.record.urgent;
    }
    if (!live) {
        if (m_nextChime)
            m_sounds->stop();
        m_nextChime.reset();
        m_reminders = 0;
        return;
    }
    if (!m_nextChime || now < *m_nextChime)
        return;
    ++m_reminders;
    m_nextChime = now.addSecs(chimePeriod);
    if (!anyUrgent && quiet(false))
        return;
    m_sounds->play(CallCue::rechime(m_reminders < 5));
}

void CallDesk::publish()
{
    QList<CallRecord> list;
    for (const Ring& r : std::as_const(m_rings)) {
        if (!r.answering)
            list.append(r.record);
    }
    std::stable_sort(list.begin(), list.end(),
                     [](const CallRecord& a, const CallRecord& b) { return a.created < b.created; });
    if (list == m_ringing)
        return;
    auto idsOf = [](const QList<CallRecord>& l) {
        QStringList ids;
        for (const CallRecord& r : l)
            ids.append(r.id);
        return ids;
    };
    const bool reorder = idsOf(list) != idsOf(m_ringing);
    m_ringing = list;
    emit ringingChanged();
    if (reorder && m_presenter)
        m_presenter->present(m_ringing);
}

} // namespace corvantis
