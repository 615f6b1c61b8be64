/*
 * Keeps peers, inbox and outbox in step with the hand-off service and passes agents' requests on
 * to it once they are released. The timers, session changes and several finished operations lead
 * to poll, which fetches the peers, then the feed page by page, folds the rows in through
 * CollabFeed and finishes in endPoll. Operations go through request and adjust the same lists when
 * their reply comes. Since the account can change while a reply is out, continuations ask
 * stillSignedIn before they store anything for it. Lists, code and error change through setters
 * that signal real changes, and configure has to run before the timers poll.
 */
#include "coworkers/CollabService.h"

#include "platform/DesktopNotifier.h"
#include "records/DurationParser.h"
#include "service/ServiceBase.h"
#include "service/ServiceRequest.h"

#include <QNetworkReply>

namespace corvantis {
namespace {

const QString v1 = QStringLiteral("v1");

// The ids in list order: two lists compare equal when they hold the same ids in the same order.
QList<QUuid> idsOf(const QList<AgentOutbox::Request>& requests)
{
    QList<QUuid> ids;
    ids.reserve(requests.size());
    for (const AgentOutbox::Request& r : requests)
        ids.append(r.id);
    return ids;
}

// The default also covers status 0, which request gives when no HTTP answer came at all.
QString linkMessage(int status)
{
    switch (status) {
    case 404: return QStringLiteral("no account has that code");
    case 429: return QStringLiteral("too many tries — wait a while");
    case 409: return QStringLiteral("that is your own code");
    default: return QStringLiteral("couldn't link right now");
    }
}

} // namespace

CollabService::CollabService(CollabSetup setup, QObject* parent) : QObject(parent), m_setup(std::move(setup))
{
    // The intervals are set here, but the timers stand still until configure starts them.
    m_pollTimer.setInterval(m_setup.pollIntervalMs);
    m_requestTimer.setInterval(m_setup.requestIntervalMs);
    connect(&m_pollTimer, &QTimer::timeout, this, [this] { poll({}); });
    connect(&m_requestTimer, &QTimer::timeout, this, [this] { refreshPendingRequests(true); });
}

CollabService::~CollabService()
{
    // Replies still out would finish while the service's members are being torn down.
    for (QNetworkReply* reply : m_network.findChildren<QNetworkReply*>()) {
        // The order matters: abort makes the reply emit finished at once, and with the connection
        // still in place its handler would run on the half-destroyed service.
        reply->disconnect(this);
        reply->abort();
    }
}

// The flag alone is not enough: an item accepted or declined elsewhere may still carry it, but no
// longer waits for an answer.
int CollabService::unreadCount() const
{
    int n = 0;
    for (const InboxItem& item : m_inbox) {
        if (item.unread && item.status == TaskStatus::delivered)
            ++n;
    }
    return n;
}

// The text also serves as a key: addToList compares the current error with it to know whether a
// successful retry settles that error.
QString CollabService::appendFailedMessage()
{
    return QStringLiteral("accepted, but couldn't add it to todos.md — nothing was written, use Add to list to retry");
}

// --- Wiring and polling --------------------------------------------------------------------------

void CollabService::configure(SessionSource* session, CollabStore* store)
{
    // Configuring again first cuts the links to the former session and store, so their signals no
    // longer reach this service.
    if (m_session)
        disconnect(m_session, nullptr, this, nullptr);
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_session = session;
    m_store = store;
    setSignedIn(currentSession().has_value());
    if (store) {
        // The store keeps the callback and may call it after the service is gone; the guarded
        // pointer is null by then.
        const QPointer<CollabService> self(this);
        // Called from inside the store's read pass: the report starts afterwards, on its own.
        store->setTaskDoneCallback([self](const QUuid& id) {
            if (self)
                QMetaObject::invokeMethod(
                    self, [self, id] { if (self) self->reportDone(id); }, Qt::QueuedConnection);
        });
        connect(store, &CollabStore::tasksChanged, this, &CollabService::tasksChanged);
    }
    if (session) {
        connect(session, &SessionSource::sessionChanged, this, [this] {
            // A poll still out works for the account that was: another one follows it.
            if (m_polling)
                m_pollAgain = true;
            kick();
        });
    }
    m_pollTimer.start();
    m_requestTimer.start();
    // Requests already waiting at start are listed without a cue or a notification. They also
    // count as announced from here on, so the timer stays quiet about them.
    refreshPendingRequests(false);
    kick();
}

void CollabService::configure(SessionSource* session, ScheduleStore& store)
{
    auto own = std::make_unique<ScheduleCollabStore>(store);
    CollabStore* adapter = own.get();
    configure(session, adapter);
    // Stored after the other configure has run: that call still disconnects from the former store,
    // which may be the adapter m_ownStore holds until this line replaces it.
    m_ownStore = std::move(own);
}

// The poll runs from the event loop, never inside the caller. If the service is destroyed first,
// neither the poll nor `done` runs.
void CollabService::kick(std::function<void()> done)
{
    QTimer::singleShot(0, this, [this, done = std::move(done)] { poll(done); });
}

// A session without a token or a user id counts as signed out, so callers can use both fields
// unchecked.
std::optional<ServiceSession> CollabService::currentSession() const
{
    if (!m_session)
        return std::nullopt;
    auto s = m_session->session();
    if (!s || s->token.isEmpty() || s->userId.isEmpty())
        return std::nullopt;
    return s;
}

// False also after a sign-out, because an empty optional equals no session.
bool CollabService::stillSignedIn(const ServiceSession& s) const
{
    return currentSession() == s;
}

void CollabService::poll(std::function<void()> done)
{
    // Before the session check, because the agents' outbox is a local file and is read for a
    // signed-out person too.
    refreshPendingRequests(true);
    const auto s = currentSession();
    if (!s) {
        forgetLists();
        setSignedIn(false);
        if (done)
            done();
        return;
    }
    setSignedIn(true);
    if (m_listsUser && *m_listsUser != s->userId)
        forgetLists(); // another account's hand-offs are not this one's
    m_listsUser = s->userId;
    // One poll at a time: a call during a running one starts nothing and calls `done` at once,
    // without waiting for that poll's result.
    if (m_polling) {
        if (done)
            done();
        return;
    }
    m_polling = true;
    const ServiceSession session = *s;
    // Each way out of the chain below has to reach this. Otherwise m_polling would stay set and
    // later polls would turn back at the check above.
    auto finish = [this, session, done] {
        endPoll(session);
        if (done)
            done();
    };
    fetchPeers(session, [this, session, finish] {
        if (!stillSignedIn(session))
            return finish();
        // The cursor is looked up after the peers reply, and an account without one starts at 0,
        // the beginning of its feed.
        fetchFeed(session, m_cursors.value(session.userId), finish);
    });
}

// `next` runs whatever the answer was, so a failed peers request leaves the old list in place and
// does not hold up the feed.
void CollabService::fetchPeers(const ServiceSession& s, std::function<void()> next)
{
    request(s, "GET", {v1, QStringLiteral("peers")}, {}, std::nullopt, [this, s, next](const Reply& r) {
        if (r.status == 200 && stillSignedIn(s)) {
            if (const auto reply = CollabWire::readPeers(r.body)) {
                setCode(reply->code);
                const bool known = m_peersKnown;
                m_peersKnown = true;
                // setPeers stays silent when the list is equal, so a first answer with no peers
                // would go unnoticed. This signal tells that the empty list is now a known fact.
                if (!known)
                    emit peersChanged();
                setPeers(reply->peers);
                QList<AgentOutbox::PeerCache::Peer> published;
                for (const PeerAccount& peer : reply->peers)
                    published.append({peer.id, peer.shownName()});
                // Written after each readable answer, also when the list is the same as before.
                AgentOutbox::PeerCache::write(published, m_setup.peersFile);
            }
        }
        next();
    });
}

void CollabService::fetchFeed(const ServiceSession& s, qint64 since, std::function<void()> finish)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("since"), QString::number(since));
    request(s, "GET", {v1, QStringLiteral("handoffs")}, query, std::nullopt, [this, s, since, finish](const Reply& r) {
        if (r.status != 200 || !stillSignedIn(s))
            return finish();
        const auto page = CollabWire::readFeed(r.body);
        if (!page || page->rowCount == 0)
            return finish();
        // Taken when the reply arrives, not when the request left, so a status that postStatus
        // changed in the meantime is part of what the page is folded into.
        const CollabFeed::Snapshot now{m_inbox, m_outbox, m_cursors.value(s.userId)};
        const CollabFeed::Snapshot next = CollabFeed::apply(page->rows, s.userId, now, page->unreadableSeqs);
        setInbox(next.inbox);
        setOutbox(next.outbox);
        m_cursors.insert(s.userId, next.cursor);
        // A full page may have more behind it. With since 40 and a full page ending at 90, the
        // next request asks from 90. A full page that does not raise the cursor ends the loop,
        // which would otherwise repeat the same request endlessly.
        if (page->rowCount >= fullPage && next.cursor > since)
            return fetchFeed(s, next.cursor, finish);
        finish();
    });
}

void CollabService::endPoll(const std::optional<ServiceSession>& s)
{
    // Cleared before the signal and the follow-up, so a poll started from either is not turned
    // away as a second one.
    m_polling = false;
    if (s && stillSignedIn(*s))
        reportDoneTicked();
    emit pollFinished();
    // Set when the session changed during the poll: one more round runs for the session that holds
    // now.
    if (m_pollAgain) {
        m_pollAgain = false;
        kick();
    }
}

void CollabService::forgetLists()
{
    // The cursor goes with the lists: kept, it would skip the rows of hand-offs still waiting
    // when the person signs in again, and they would never show.
    m_cursors.clear();
    m_listsUser.reset();
    setPeers({});
    setInbox({});
    setOutbox({});
    setCode(std::nullopt);
    // With the flag left set, release would take the emptied peer list as proof that a co-worker
    // is no longer linked and drop the request.
    if (m_peersKnown) {
        m_peersKnown = false;
        emit peersChanged();
    }
}

void CollabService::reportDoneTicked()
{
    // A hand-off whose line was ticked while the app was closed, or whose done report failed,
    // is still accepted on the service: reported here, once per poll until it goes through.
    if (!m_store)
        return;
    const QSet<QUuid> done = m_store->doneCollabTasks();
    for (const InboxItem& item : std::as_const(m_inbox)) {
        // Only accepted items are owed a report, and an answer already out is left to finish. The
        // report is silent, so a failure shows no error.
        if (item.status == TaskStatus::accepted && done.contains(item.task.id) && !answering(item.task.id))
            postStatus(TaskStatus::done, item.task.id, true, {});
    }
}

void CollabService::resolveRequest(const QUuid& id)
{
    // The app's thread waits briefly; a request left in the outbox stays hidden here and goes
    // on the next read, never coming back as new.
    if (AgentOutbox::resolve(id, m_setup.outboxFile, SharedFile::Lock::passWaitMs) == SharedFile::Update::done)
        m_unresolved.remove(id);
    else
        m_unresolved.insert(id);
}

void CollabService::refreshPendingRequests(bool announce)
{
    // A copy, because resolveRequest inserts into and removes from m_unresolved while the loop
    // runs.
    const QList<QUuid> owed(m_unresolved.cbegin(), m_unresolved.cend());
    for (const QUuid& id : owed)
        resolveRequest(id);
    QList<AgentOutbox::Request> read = AgentOutbox::pending(m_setup.outboxFile);
    read.removeIf([this](const AgentOutbox::Request& r) { return m_unresolved.contains(r.id); });
    // Nothing is signalled while the ids stay the same, which is the usual outcome of the frequent
    // timer calls.
    if (idsOf(read) == idsOf(m_pending))
        return;
    QList<platform::PendingSend> fresh;
    for (const AgentOutbox::Request& r : read) {
        // m_announced holds the ids of the previous list. With A announced and A, B read, only B
        // is fresh. An id that leaves the list and returns later counts as fresh again.
        if (m_announced.contains(r.id))
            continue;
        const auto peer = peerFor(r);
        fresh.append({r.title, peer ? peer->shownName() : r.peerName});
    }
    m_pending = read;
    m_announced.clear();
    for (const AgentOutbox::Request& r : read)
        m_announced.insert(r.id);
    emit pendingRequestsChanged();
    if (!announce || fresh.isEmpty())
        return;
    // One cue for the whole batch, however many requests are fresh.
    emit scanCue();
    if (m_setup.notifier)
        platform::agentsWantToSend(*m_setup.notifier, fresh);
}

void CollabService::markInboxSeen()
{
    // Edited as a copy so setInbox can compare: one signal for the whole change, none if
    // everything was already seen.
    QList<InboxItem> inbox = m_inbox;
    for (InboxItem& item : inbox)
        item.unread = false;
    setInbox(inbox);
}

// --- The request layer ---------------------------------------------------------------------------

void CollabService::request(const ServiceSession& s, const QByteArray& method, const QStringList& path,
                            const QUrlQuery& query, const std::optional<QByteArray>& body, Replied done)
{
    // Asked anew for each request, so a changed base address takes effect with the next one.
    const QUrl base = m_setup.base ? m_setup.base() : ServiceBase::url();
    // The refusal is delivered through the event loop, so `done` does not run before this call
    // returns and the caller's own steps after it come first.
    if (!ServiceBase::isAcceptable(base)) {
        // The token never travels in the clear or to an address that is no service's.
        QTimer::singleShot(0, this, [done] { done({}); });
        return;
    }
    QUrl url = ServiceBase::join(base, path);
    if (!query.isEmpty())
        url.setQuery(query);
    const QNetworkRequest req = body ? ServiceRequest::makeJson(url, s.token, m_setup.timeoutMs)
                                     : ServiceRequest::make(url, s.token, m_setup.timeoutMs);
    QNetworkReply* reply = body ? m_network.sendCustomRequest(req, method, *body)
                                : m_network.sendCustomRequest(req, method);
    connect(reply, &QNetworkReply::finished, this, [this, reply, s, done] {
        reply->deleteLater();
        const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        Reply r;
        // A timeout, an abort or a failed connection carries no HTTP status and becomes 0, which
        // callers treat like any other answer that is not 200.
        r.status = code.isValid() ? code.toInt() : 0;
        if (r.status != 0)
            r.body = reply->readAll();
        // Before `done`, so the continuation's stillSignedIn check already sees a session that the
        // source has dropped.
        if (r.status == 401 || r.status == 410)
            sessionRefused(s);
        done(r);
    });
}

void CollabService::sessionRefused(const ServiceSession& s)
{
    // The token is the one the request carried, not the current one, so a late refusal of an old
    // token is not reported against a newer session.
    if (m_session)
        m_session->reportDeadSession(s.token);
    m_cursors.remove(s.userId);
    // The lists go only when they belong to this account and its session has really ended. A late
    // 401 for account A after a switch to B leaves B's lists alone.
    if (m_listsUser == s.userId && !stillSignedIn(s)) {
        forgetLists();
        setSignedIn(currentSession().has_value());
    }
}

// --- Operations ----------------------------------------------------------------------------------

void CollabService::link(const QString& code, std::function<void()> done)
{
    const auto s = currentSession();
    if (!s) {
        if (done)
            done();
        return;
    }
    // Raised once here and lowered once on either path below; the successful one holds it until
    // the poll calls back.
    changeBusy(+1);
    request(*s, "POST", {v1, QStringLiteral("peers"), QStringLiteral("link")}, {}, CollabWire::linkBody(code),
            [this, done](const Reply& r) {
                if (r.status == 200) {
                    setLastError(std::nullopt);
                    poll([this, done] {
                        changeBusy(-1);
                        if (done)
                            done();
                    });
                    return;
                }
                setLastError(linkMessage(r.status));
                changeBusy(-1);
                if (done)
                    done();
            });
}

void CollabService::rotateCode(std::function<void()> done)
{
    const auto s = currentSession();
    if (!s) {
        if (done)
            done();
        return;
    }
    request(*s, "POST", {v1, QStringLiteral("peers"), QStringLiteral("code"), QStringLiteral("rotate")}, {},
            std::nullopt, [this, s, done](const Reply& r) {
                // A 200 whose body cannot be read counts as a failure, and the old code stays
                // shown.
                const auto reply = r.status == 200 ? CollabWire::readCode(r.body) : std::nullopt;
                if (reply) {
                    if (stillSignedIn(*s))
                        setCode(reply->code);
                    setLastError(std::nullopt);
                } else {
                    setLastError(QStringLiteral("couldn't get a new code"));
                }
                if (done)
                    done();
            });
}

void CollabService::unlink(const PeerAccount& peer, std::function<void()> done)
{
    const auto s = currentSession();
    if (!s) {
        if (done)
            done();
        return;
    }
    // The answer's status is not looked at: the poll that follows fetches the peers as the service
    // now has them, whether or not the removal went through.
    request(*s, "DELETE", {v1, QStringLiteral("peers"), peer.id}, {}, std::nullopt,
            [this, done](const Reply&) { poll(done); });
}

void CollabService::send(const SharedTask& task, const PeerAccount& peer, TaskOrigin origin,
                         std::function<void(bool)> done)
{
    sendAs(task, peer, origin, std::move(done));
}

// The common path of send, release and handOff. `done` gets true only for a 200 with a readable
// row, even if the account changed meanwhile, since the service holds the hand-off then.
void CollabService::sendAs(const SharedTask& task, const PeerAccount& peer, TaskOrigin origin,
                           std::function<void(bool)> done)
{
    const auto s = currentSession();
    if (!s) {
        if (done)
            done(false);
        return;
    }
    request(*s, "POST", {v1, QStringLiteral("peers"), peer.id, QStringLiteral("handoffs")}, {},
            CollabWire::sendBody(task, origin), [this, s, peer, origin, done](const Reply& r) {
                const auto row = r.status == 200 ? CollabWire::readRow(r.body) : std::nullopt;
                if (!row) {
                    setLastError(QStringLiteral("couldn't send that to ") + peer.shownName());
                    if (done)
                        done(false);
                    return;
                }
                if (stillSignedIn(*s)) {
                    // A re-send of a hand-off already in the outbox keeps where it stands: the
                    // service's confirmation of the send says nothing newer than the feed did.
                    TaskStatus status = TaskStatus::delivered;
                    // Rebuilt without the old entry of this id, then the new one goes to the
                    // front. With A, B (accepted), C in the list, a re-send of B to the same
                    // co-worker gives B (accepted), A, C. An old entry for another receiver is
                    // dropped and its status is not taken over.
                    QList<OutboxItem> outbox;
                    for (const OutboxItem& item : std::as_const(m_outbox)) {
                        if (item.task.id != row->id) {
                            outbox.append(item);
                        } else if (item.toUser == row->toUser) {
                            status = advanced(item.status, TaskStatus::delivered); // its own status
                        }
                    }
                    // The values come from the service's row, not from the task passed in, so the
                    // outbox shows what was stored there.
                    const SharedTask sent{row->id,           row->payload.title, row->payload.project,
                                          row->payload.effortMinutes, row->payload.priority, row->payload.note,
                                          row->fromName};
                    outbox.prepend(OutboxItem{sent, peer.shownName(), status, false, origin, row->toUser});
                    setOutbox(outbox);
                }
                setLastError(std::nullopt);
                if (done)
                    done(true);
            });
}

void CollabService::setStatus(TaskStatus status, const InboxItem& item, std::function<void(bool)> done)
{
    postStatus(status, item.task.id, false, std::move(done));
}

// The inbox changes only after the service has agreed, so a failed request needs no undoing.
// `silent` leaves the last error untouched in both directions: it neither sets nor clears it.
void CollabService::postStatus(TaskStatus status, const QUuid& id, bool silent, std::function<void(bool)> done)
{
    const auto s = currentSession();
    if (!s) {
        if (done)
            done(false);
        return;
    }
    changeAnswering(id, +1);
    request(*s, "POST", {v1, QStringLiteral("handoffs"), CollabBridge::idText(id), QStringLiteral("status")}, {},
            CollabWire::statusBody(status), [this, s, id, status, silent, done](const Reply& r) {
                // Lowered before anything else, so `done` and the handlers of the signals below no
                // longer see this request as out.
                changeAnswering(id, -1);
                if (r.status != 200) {
                    // A background retry stays silent: the poll reports nothing to the person.
                    if (!silent)
                        setLastError(QStringLiteral("couldn't update that handoff — try again"));
                    if (done)
                        done(false);
                    return;
                }
                if (stillSignedIn(*s)) {
                    // The item is looked up again by id because a poll may have replaced the list
                    // while the request was out. If it is gone, nothing changes.
                    QList<InboxItem> inbox = m_inbox;
                    for (InboxItem& item : inbox) {
                        if (item.task.id == id) {
                            item.status = advanced(item.status, status);
                            item.unread = false;
                            break;
                        }
                    }
                    setInbox(inbox);
                }
                if (!silent)
                    setLastError(std::nullopt);
                if (done)
                    done(true);
            });
}

void CollabService::reportDone(const QUuid& id)
{
    // An id that is not in the inbox is ignored here; the store may report a tick before the first
    // poll has filled the list.
    for (const InboxItem& item : std::as_const(m_inbox)) {
        if (item.task.id != id)
            continue;
        // An answer already out for it carries the hand-off on; the next poll retries if not.
        if (!answering(id))
            postStatus(TaskStatus::done, id, false, {});
        return;
    }
}

void CollabService::accept(const InboxItem& item, std::function<void(bool)> done)
{
    // While an answer for this hand-off is out, a second click sends nothing and gets false, so
    // accept and decline cannot overtake each other.
    if (answering(item.task.id)) {
        if (done)
            done(false);
        return;
    }
    // A copy, because `item` may refer into a list that is replaced before the reply comes.
    const SharedTask task = item.task;
    postStatus(TaskStatus::accepted, task.id, false, [this, task, done](bool ok) {
        // The line is added only after the service agreed. postStatus clears the last error before
        // it calls back, so the message set here stays visible. Without a store a successful
        // answer still counts as ok.
        if (ok && m_store && !m_store->appendSharedTask(task)) {
            // Accepted on the service, but no task line: the person is told, and the row
            // offers to add it again instead of claiming it is on their list.
            setLastError(appendFailedMessage());
            ok = false;
        }
        if (done)
            done(ok);
    });
}

void CollabService::decline(const InboxItem& item, std::function<void(bool)> done)
{
    if (answering(item.task.id)) {
        if (done)
            done(false);
        return;
    }
    postStatus(TaskStatus::declined, item.task.id, false, std::move(done));
}

// Ticks the line and sends nothing itself: the service hears of it through the store's callback,
// or from reportDoneTicked after a later poll.
bool CollabService::markDone(const InboxItem& item)
{
    return m_store && m_store->completeCollabTask(item.task.id);
}

bool CollabService::addToList(const InboxItem& item)
{
    if (!m_store)
        return false;
    if (!m_store->appendSharedTask(item.task)) {
        setLastError(appendFailedMessage());
        return false;
    }
    // Only this method's own kind of error is settled by the success; any other message stays for
    // the person to read.
    if (m_lastError == appendFailedMessage())
        setLastError(std::nullopt);
    return true;
}

bool CollabService::isOnList(const QUuid& id) const
{
    return m_store && m_store->hasCollabTask(id);
}

// --- Agents' requests ----------------------------------------------------------------------------

std::optional<PeerAccount> CollabService::peerFor(const AgentOutbox::Request& request) const
{
    for (const PeerAccount& peer : m_peers) {
        if (peer.id == request.peerID)
            return peer;
    }
    // Empty can mean unlinked or not loaded yet; release tells the two apart with m_peersKnown.
    return std::nullopt;
}

SharedTask CollabService::taskOf(const AgentOutbox::Request& request)
{
    SharedTask task;
    // The hand-off keeps the request's id, so sending the same request again after a lost reply
    // carries the same id and sendAs finds the entry it replaces.
    task.id = request.id;
    task.title = request.title;
    task.project = request.project;
    if (request.effort)
        task.effortMinutes = DurationParser::parseMinutes(*request.effort);
    task.priority = request.priority;
    task.note = request.note;
    return task;
}

void CollabService::release(const AgentOutbox::Request& request, std::function<void(bool)> done)
{
    // A second release of the same request while the first is out would send it twice, so it ends
    // here with false.
    if (m_releasing.contains(request.id)) {
        if (done)
            done(false);
        return;
    }
    if (const auto peer = peerFor(request)) {
        m_releasing.insert(request.id);
        emit inFlightChanged();
        sendAs(taskOf(request), *peer, TaskOrigin::agent, [this, id = request.id, done](bool ok) {
            m_releasing.remove(id);
            emit inFlightChanged();
            // Only a sent request leaves the agents' outbox; after a failure it stays pending and
            // can be released again.
            if (ok) {
                resolveRequest(id);
                refreshPendingRequests(true);
            }
            if (done)
                done(ok);
        });
        return;
    }
    // The peer list has been read and does not have this co-worker, so the request can never be
    // sent and is removed. Before the first answer the same gap proves nothing: the request stays
    // and a poll is started.
    if (m_peersKnown) {
        setLastError(request.peerName + QStringLiteral(" isn't linked any more"));
        resolveRequest(request.id);
        refreshPendingRequests(true);
    } else {
        setLastError(QStringLiteral("still checking who's linked — try again in a moment"));
        kick();
    }
    if (done)
        done(false);
}

void CollabService::dismiss(const AgentOutbox::Request& request)
{
    // Nothing goes to the service. The refresh then takes the request off the list at once, even
    // if the outbox file could not be changed yet.
    resolveRequest(request.id);
    refreshPendingRequests(true);
}

// --- The task card's hand-off --------------------------------------------------------------------

bool CollabService::handOff(const TodoItem& task, const PeerAccount& peer, std::function<void(bool)> done)
{
    // False means nothing was started and `done` will not be called, so the caller must handle
    // that case itself.
    if (m_handingOff.contains(task.id) || !currentSession())
        return false;
    // Marked before sending, so a second attempt on the same card is refused until the reply has
    // come and the task has been removed.
    m_handingOff.insert(task.id);
    emit inFlightChanged();
    sendAs(CollabBridge::sharedTask(task), peer, TaskOrigin::human, [this, task, done](bool ok) {
        // The task leaves todos.md only once the service holds the hand-off, and only the task
        // as the card read it (the store refuses with its notice if it changed meanwhile).
        if (ok && m_store)
            m_store->removeHandedOffTask(task);
        m_handingOff.remove(task.id);
        emit inFlightChanged();
        if (done)
            done(ok);
    });
    return true;
}

// --- State changes -------------------------------------------------------------------------------

void CollabService::setCode(const std::optional<QString>& code)
{
    // The setters from here on return early on an equal value, so polls that bring nothing new
    // cause no signals, and they store before they emit, so handlers read the new state.
    if (m_code == code)
        return;
    m_code = code;
    emit codeChanged();
}

void CollabService::setPeers(const QList<PeerAccount>& peers)
{
    if (m_peers == peers)
        return;
    m_peers = peers;
    emit peersChanged();
}

void CollabService::setInbox(const QList<InboxItem>& inbox)
{
    if (m_inbox == inbox)
        return;
    m_inbox = inbox;
    emit inboxChanged();
}

void CollabService::setOutbox(const QList<OutboxItem>& outbox)
{
    if (m_outbox == outbox)
        return;
    m_outbox = outbox;
    emit outboxChanged();
}

void CollabService::setLastError(const std::optional<QString>& message)
{
    if (m_lastError == message)
        return;
    m_lastError = message;
    emit lastErrorChanged();
}

void CollabService::setSignedIn(bool signedIn)
{
    if (m_signedIn == signedIn)
        return;
    m_signedIn = signedIn;
    emit signedInChanged();
}

// A count rather than a flag, so that of two overlapping links the first to finish does not end
// the busy state of the other. The signal goes out only when busy() flips.
void CollabService::changeBusy(int delta)
{
    const bool was = busy();
    m_busy += delta;
    if (busy() != was)
        emit busyChanged();
}

void CollabService::changeAnswering(const QUuid& id, int delta)
{
    // Counted per hand-off, as several answers can be out for one id: two requests make 2, the
    // first reply leaves 1, the second removes the entry. An absent id reads as 0, so the map
    // holds only ids with an answer out.
    const int n = m_answering.value(id) + delta;
    if (n > 0)
        m_answering.insert(id, n);
    else
        m_answering.remove(id);
    emit inFlightChanged();
}

} // namespace corvantis
