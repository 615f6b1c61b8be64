#pragma once

#include "agentrecords/AgentOutbox.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace corvantis {

class CollabService;
class ComposerCard;
class FittedMatrixReadout;
class InboxCard;
class OutboxCard;
class PeersCard;
class ScheduleStore;
class StatusTag;
class TechButton;

// The main window's Coworker tab: where the person stands with the service, the hand-off
// requests agents prepared and that wait for approval, and — signed in — the co-worker cards
// (peers and composer on the left, inbox and outbox on the right); signed out, one card that
// leads to the account settings. It owns no data: everything is the co-worker service's, and
// every action is one call on it.
//
// The app shell puts one in the Coworker tab and connects openAccountSettings().
class CoworkerScreen : public QWidget {
    Q_OBJECT
public:
    CoworkerScreen(ScheduleStore& store, CollabService& collab, QWidget* parent = nullptr);

    // "sign in to send tasks", "no coworkers linked yet", "linked with 1 coworker", …
    static QString statusText(bool signedIn, int peers);
    // What a request's row says it goes to: the linked co-worker's own name for the id the agent
    // chose, not the name the agent wrote.
    static QString requestRecipient(const CollabService& collab, const AgentOutbox::Request& request);

    // Parts, for tests and the gallery.
    QWidget* requestsCard() const { return m_requests; }
    QWidget* signedOutCard() const { return m_signedOut; }
    PeersCard* peersCard() const;
    ComposerCard* composerCard() const;
    InboxCard* inboxCard() const;
    OutboxCard* outboxCard() const;
    QString shownStatus() const { return m_statusText; }
    TechButton* requestButton(const QUuid& id, const QString& title) const;

signals:
    // "Open account settings": the shell opens the settings on the account category.
    void openAccountSettings();

protected:
    // Each time the tab is shown: the inbox counts as seen, and one poll starts.
    void showEvent(QShowEvent* event) override;

private:
    void rebuildStatus();
    void rebuildRequests();
    void rebuildColumns();
    QWidget* requestRow(const AgentOutbox::Request& request, QWidget* parent);

    ScheduleStore& m_store;
    CollabService& m_collab;
    QVBoxLayout* m_stack = nullptr;
    StatusTag* m_status = nullptr;
    QString m_statusText;
    QWidget* m_statusHost = nullptr;
    QWidget* m_requests = nullptr;
    QVBoxLayout* m_requestsLayout = nullptr;
    QWidget* m_page = nullptr;
    QHBoxLayout* m_columns = nullptr;
    QWidget* m_signedOut = nullptr;
    QPointer<PeersCard> m_peers;
    QPointer<ComposerCard> m_composer;
    QPointer<InboxCard> m_inbox;
    QPointer<OutboxCard> m_outbox;
    std::optional<bool> m_shownSignedIn;
};

} // namespace corvantis
