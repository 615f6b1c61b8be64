#pragma once

#include "agentrecords/AgentOutbox.h"
#include "coworkers/CollabFeed.h"
#include "coworkers/CollabStore.h"
#include "coworkers/CollabWire.h"
#include "coworkers/HandoffRecords.h"
#include "service/SessionSource.h"

#include <QHash>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <functional>
#include <memory>
#include <optional>

namespace corvantis {

namespace platform {
class Notifier;
}

class ScheduleStore;

// How the co-worker service is built. The app takes the defaults; tests point the base at the
// fake service, the agents' files into a temporary home and shorten the timers.
struct CollabSetup {
    std::function<QUrl()> base;              // empty: the service's base URL (a build setting)
    QString outboxFile;                      // empty: the agents' outbox in the home folder
    QString peersFile;                       // empty: the published co-worker list in the home folder
    platform::Notifier* notifier = nullptr;  // where agents' waiting requests are announced
    int pollIntervalMs = 60000;
    int requestIntervalMs = 5000;
    int timeoutMs = 15000;
};

// The app's client of the service's co-worker endpoints and the one owner of co-worker state:
// the person's link code, the linked co-workers, the hand-offs received and sent, the line of
// the last failed operation, and the hand-off requests agents prepared for approval. Lives on
// the main thread; every operation returns at once and its outcome arrives through the state
// below (each change signalled only when the value changed) and the optional `done` callback.
//
// The app shell makes one, configures it once with the account service and the schedule store,
// and kicks it when the main window opens and whenever the sign-in changes. The Coworker
// screen shows it; the task card hands a task over with handOff().
class CollabService : public QObject {
    Q_OBJECT
public:
    // A feed page this long (or longer) that moved the cursor is followed at once by the next.
    static constexpr int fullPage = 500;

    explicit CollabService(CollabSetup setup = {}, QObject* parent = nullptr);
    ~CollabService() override;

    // --- State ---------------------------------------------------------------------------------
    const std::optional<QString>& code() const { return m_code; }
    const QList<PeerAccount>& peers() const { return m_peers; }
    const QList<InboxItem>& inbox() const { return m_inbox; }
    const QList<OutboxItem>& outbox() const { return m_outbox; }
    const std::optional<QString>& lastError() const { return m_lastError; }
    bool busy() const { return m_busy > 0; }
    const QList<AgentOutbox::Request>& pendingRequests() const { return m_pending; }
    bool signedIn() const { return m_signedIn; }
    // The co-worker list was fetched since the last signed-out poll.
    bool peersKnown() const { return m_peersKnown; }
    bool polling() const { return m_polling; }
    // Inbox items still delivered and not yet seen: the Coworker tab's badge.
    int unreadCount() const;
    CollabStore* store() const { return m_store; }
    SessionSource* sessions() const { return m_session; }

    // --- Wiring and polling --------------------------------------------------------------------
    // Takes the account source and the store (replacing earlier ones), sets the store's task-done
    // callback, starts the 60 s poll and the 5 s re-read of agents' requests, reads the requests
    // without announcing them and starts a poll.
    void configure(SessionSource* session, CollabStore* store);
    // The same with the schedule store itself; the service keeps the adapter.
    void configure(SessionSource* session, ScheduleStore& store);
    // One poll now: the co-worker list, then the hand-off feed page by page. Only one poll does
    // network work at a time; `done` runs when this call's poll is over.
    void kick(std::function<void()> done = {});
    // Reads the agents' requests again; with `announce`, new ones play the scan cue and post one
    // notification each.
    void refreshPendingRequests(bool announce);
    void markInboxSeen();

    // --- Operations on the service ------------------------------------------------------------
    // Each needs a signed-in account and does nothing without one (`done` then gets false).
    void link(const QString& code, std::function<void()> done = {});
    void rotateCode(std::function<void()> done = {});
    void unlink(const PeerAccount& peer, std::function<void()> done = {});
    void send(const SharedTask& task, const PeerAccount& peer, TaskOrigin origin,
              std::function<void(bool)> done = {});
    // Records an answer for a received hand-off; the local status moves forward only.
    void setStatus(TaskStatus status, const InboxItem& item, std::function<void(bool)> done = {});
    // Tells the service a received hand-off is done (its task line was ticked).
    void reportDone(const QUuid& id);

    // --- The Coworker screen's answers -----------------------------------------------------
    // Accept: the answer goes to the service, then the task joins todos.md. One request per
    // hand-off at a time: a press while one is out does nothing (`done` gets false).
    void accept(const InboxItem& item, std::function<void(bool)> done = {});
    void decline(const InboxItem& item, std::function<void(bool)> done = {});
    // Ticks off the hand-off's task line; its done report follows from the store's read pass.
    bool markDone(const InboxItem& item);
    // Adds an accepted hand-off's task to todos.md again after the file could not take it.
    bool addToList(const InboxItem& item);
    // An answer for the hand-off is out.
    bool answering(const QUuid& id) const { return m_answering.value(id) > 0; }
    // The hand-off's task line stands in todos.md.
    bool isOnList(const QUuid& id) const;

    // --- Agents' requests --------------------------------------------------------------------
    // The co-worker a request is for, by the id the agent chose; nothing when not linked.
    std::optional<PeerAccount> peerFor(const AgentOutbox::Request& request) const;
    // The task exactly as releasing the request would send it.
    static SharedTask taskOf(const AgentOutbox::Request& request);
    // Sends an agent's request to its co-worker after the person approved it; it leaves the
    // agents' file once sent, or when its co-worker is known to be gone. One release per
    // request at a time.
    void release(const AgentOutbox::Request& request, std::function<void(bool)> done = {});
    bool releasing(const QUuid& requestId) const { return m_releasing.contains(requestId); }
    // Drops a request from the agents' file without sending anything.
    void dismiss(const AgentOutbox::Request& request);

    // --- The task card's hand-off -----------------------------------------------------------
    // Hands one of the person's tasks (as the store gave it to the card) to a co-worker and,
    // once the service took it, removes it from todos.md. One send per task at a time: false,
    // sending nothing, while this task's hand-off is out.
    bool handOff(const TodoItem& task, const PeerAccount& peer, std::function<void(bool)> done = {});
    bool handingOff(const TodoItem& task) const { return m_handingOff.contains(task.id); }

    // --- Messages ---------------------------------------------------------------------------
    static QString appendFailedMessage();

signals:
    void codeChanged();
    void peersChanged();
    void inboxChanged();
    void outboxChanged();
    void lastErrorChanged();
    void busyChanged();
    void pendingRequestsChanged();
    void signedInChanged();
    // Requests for hand-offs, releases or hand-offs of tasks started or ended.
    void inFlightChanged();
    // Hand-off task lines in todos.md may have changed.
    void tasksChanged();
    void pollFinished();
    // Agents prepared something new for the person: the app shell plays the scan cue.
    void scanCue();

private:
    struct Reply {
        int status = 0;
        QByteArray body;
    };
    using Replied = std::function<void(const Reply&)>;

    std::optional<ServiceSession> currentSession() const;
    bool stillSignedIn(const ServiceSession& s) const;
    void request(const ServiceSession& s, const QByteArray& method, const QStringList& path,
                 const QUrlQuery& query, const std::optional<QByteArray>& body, Replied done);
    void sessionRefused(const ServiceSession& s);

    void poll(std::function<void()> done);
    void fetchPeers(const ServiceSession& s, std::function<void()> next);
    void fetchFeed(const ServiceSession& s, qint64 since, std::function<void()> finish);
    void endPoll(const std::optional<ServiceSession>& s);
    void forgetLists();
    void reportDoneTicked();
    void postStatus(TaskStatus status, const QUuid& id, bool silent, std::function<void(bool)> done);
    void sendAs(const SharedTask& task, const PeerAccount& peer, TaskOrigin origin, std::function<void(bool)> done);

    void setCode(const std::optional<QString>& code);
    void setPeers(const QList<PeerAccount>& peers);
    void setInbox(const QList<InboxItem>& inbox);
    void setOutbox(const QList<OutboxItem>& outbox);
    // Takes the request out of the outbox, or keeps its id to try again on the next read.
    void resolveRequest(const QUuid& id);
    void setLastError(const std::optional<QString>& message);
    void setSignedIn(bool signedIn);
    void changeBusy(int delta);
    void changeAnswering(const QUuid& id, int delta);

    CollabSetup m_setup;
    QNetworkAccessManager m_network;
    QPointer<SessionSource> m_session;
    QPointer<CollabStore> m_store;
    std::unique_ptr<ScheduleCollabStore> m_ownStore;
    QTimer m_pollTimer;
    QTimer m_requestTimer;

    std::optional<QString> m_code;
    QList<PeerAccount> m_peers;
    QList<InboxItem> m_inbox;
    QList<OutboxItem> m_outbox;
    std::optional<QString> m_lastError;
    int m_busy = 0;
    QList<AgentOutbox::Request> m_pending;
    // Requests released or dismissed whose removal from the outbox another program's lock
    // held off: hidden from the list and removed again on each read of the outbox.
    QSet<QUuid> m_unresolved;
    bool m_signedIn = false;
    bool m_polling = false;
    bool m_pollAgain = false;
    QList<std::function<void()>> m_pollWaiters;
    bool m_peersKnown = false;
    QSet<QUuid> m_announced;
    QHash<QString, qint64> m_cursors;
    // The account whose hand-offs the lists hold.
    std::optional<QString> m_listsUser;

    QHash<QUuid, int> m_answering;
    QSet<QUuid> m_releasing;
    QSet<QUuid> m_handingOff;
};

} // namespace corvantis
