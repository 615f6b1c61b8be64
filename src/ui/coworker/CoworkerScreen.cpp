/*
 * Lays out the scrolling Coworker page: a header with a status tag, a panel of tasks an agent
 * prepared, and below it either a panel asking to sign in or two columns of cards. The constructor
 * builds the fixed parts and empty holders, and three rebuild methods fill the holders from the
 * service's state, at the start and again on its signals. The buttons in a request row only call
 * the service; the rows change when its signals arrive. The cards are replaced when the sign-in
 * state changes, while other updates leave them standing.
 */
#include "ui/coworker/CoworkerScreen.h"

#include "coworkers/CollabService.h"
#include "store/ScheduleStore.h"
#include "ui/controls/Buttons.h"
#include "ui/controls/Fields.h"
#include "ui/controls/Indicators.h"
#include "ui/coworker/CollabCard.h"
#include "ui/coworker/ComposerCard.h"
#include "ui/coworker/HandoffCards.h"
#include "ui/coworker/PeersCard.h"
#include "ui/design/ChromePieces.h"
#include "ui/design/DotMatrixReadout.h"
#include "ui/design/DotMatrixText.h"
#include "ui/design/InkLabel.h"
#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/design/Typeface.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace corvantis {

// The sign-in state is tested first, so being signed out with 3 peers still reads "sign in to send
// tasks". Counts of 0 and 1 have wording of their own; 2 reads "linked with 2 coworkers".
QString CoworkerScreen::statusText(bool signedIn, int peers)
{
    if (!signedIn)
        return QStringLiteral("sign in to send tasks");
    if (peers == 1)
        return QStringLiteral("linked with 1 coworker");
    if (peers == 0)
        return QStringLiteral("no coworkers linked yet");
    return QStringLiteral("linked with ") + QString::number(peers) + QStringLiteral(" coworkers");
}

// A linked co-worker is shown by the name the service lists now, not by the one in the request.
// Until the service knows its peers, the request's own name stands without the mark, since a miss
// proves nothing yet.
QString CoworkerScreen::requestRecipient(const CollabService& collab, const AgentOutbox::Request& request)
{
    if (const auto peer = collab.peerFor(request))
        return shownLine(peer->shownName());
    // No linked co-worker has the id the agent chose: its own words, marked as such.
    if (collab.peersKnown())
        return shownLine(request.peerName) + QStringLiteral(" (not linked)");
    return shownLine(request.peerName);
}

CoworkerScreen::CoworkerScreen(ScheduleStore& store, CollabService& collab, QWidget* parent)
    : QWidget(parent), m_store(store), m_collab(collab)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Turning the bar off only hides it; the page still scrolls by wheel.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);

    auto* page = new QWidget(scroll);
    m_stack = new QVBoxLayout(page);
    m_stack->setContentsMargins(24, 0, 24, 24);
    m_stack->setSpacing(20);
    scroll->setWidget(page);
    // After setWidget(), which turns filling on: the window's page surface shows through.
    page->setAutoFillBackground(false);

    // Header.
    auto* header = new QWidget(page);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 20, 0, 0);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(8);
    titles->addWidget(new FittedMatrixReadout(QStringLiteral("COWORKER"), {DotScale{3.2, 1.8, 4.4}, DotScale{2.2, 1.3, 3.2}},
                                              DotInk::solid(OV::bone()), std::nullopt, false, 0.45, header));
    titles->addWidget(new Hint(QStringLiteral("Hand a task to a coworker — it waits for them, even offline."), OV::smoke(),
                               header));
    headerRow->addLayout(titles, 1);
    // The holder stays in the header while rebuildStatus() swaps the tag inside it.
    m_statusHost = new QWidget(header);
    auto* statusBox = new QHBoxLayout(m_statusHost);
    statusBox->setContentsMargins(0, 0, 0, 0);
    headerRow->addWidget(m_statusHost, 0, Qt::AlignTop);
    m_stack->addWidget(header);

    // Waiting for you.
    m_requests = new BezelPanel(std::nullopt, OV::carbon(), true, page);
    auto* requests = new QVBoxLayout(m_requests);
    requests->setContentsMargins(12, 12, 12, 12);
    requests->setSpacing(12);
    m_requestsLayout = requests;
    m_stack->addWidget(m_requests);

    // Signed out.
    m_signedOut = new BezelPanel(std::nullopt, OV::carbon(), false, page);
    m_signedOut->setMaximumWidth(460);
    auto* signedOut = new QVBoxLayout(m_signedOut);
    signedOut->setContentsMargins(12, 12, 12, 12);
    signedOut->setSpacing(12);
    auto* words = new QVBoxLayout;
    words->setSpacing(8);
    words->addWidget(new StencilLabel(QStringLiteral("Coworking needs an account"), 11, QFont::DemiBold, OV::bone(),
                                      m_signedOut));
    // A word joiner keeps "~/scheduler" on one line.
    words->addWidget(new Hint(QStringLiteral("Sign in and coworkers can reach you with a short code. Your tasks stay in "
                                             "~/\u2060scheduler either way."),
                              OV::smoke(), m_signedOut));
    signedOut->addLayout(words);
    auto* open = new TechButton(QStringLiteral("Open account settings"), TechButton::Tone::accent, true, false, m_signedOut);
    open->setObjectName(QStringLiteral("Open account settings"));
    auto* openRow = new QHBoxLayout;
    openRow->addWidget(open);
    openRow->addStretch(1);
    signedOut->addLayout(openRow);
    connect(open, &QAbstractButton::clicked, this, [this] {
        Haptics::shared().tap();
        emit openAccountSettings();
    });
    // As wide as the tab allows, up to 460.
    m_signedOut->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_stack->addWidget(m_signedOut);

    // The cards sit on the page itself, so their shadows are never clipped by a holder.
    m_page = page;
    m_columns = new QHBoxLayout;
    m_columns->setContentsMargins(0, 0, 0, 0);
    m_columns->setSpacing(20);
    m_stack->addLayout(m_columns);
    m_stack->addStretch(1);

    // Signing in or out touches all three parts: the tag's text, whether a row's Send can be
    // pressed, and which cards exist.
    connect(&collab, &CollabService::signedInChanged, this, [this] {
        rebuildStatus();
        rebuildRequests();
        rebuildColumns();
    });
    // The names in the request rows depend on the peers, but the columns only on the sign-in
    // state, so the cards and a draft in them stay.
    connect(&collab, &CollabService::peersChanged, this, [this] {
        rebuildStatus();
        rebuildRequests();
    });
    connect(&collab, &CollabService::pendingRequestsChanged, this, &CoworkerScreen::rebuildRequests);
    // The rows are built again here because requestRow() reads releasing() only once, when it
    // makes the Send button.
    connect(&collab, &CollabService::inFlightChanged, this, &CoworkerScreen::rebuildRequests);
    // The first fill; the connections above act only on later signals.
    rebuildStatus();
    rebuildRequests();
    rebuildColumns();
}

// The card belongs to the current sign-in: rebuildColumns() deletes it at sign-out and makes
// another at the next sign-in, so ask again instead of keeping the pointer. The same holds for the
// three getters below.
PeersCard* CoworkerScreen::peersCard() const
{
    return m_peers;
}

ComposerCard* CoworkerScreen::composerCard() const
{
    return m_composer;
}

InboxCard* CoworkerScreen::inboxCard() const
{
    return m_inbox;
}

OutboxCard* CoworkerScreen::outboxCard() const
{
    return m_outbox;
}

// Finds a button by the object names that requestRow() sets: the row carries the request's id
// without braces, the button "Send" or "Dismiss". An unknown id gives null, and so does a title
// that no button in the row has.
TechButton* CoworkerScreen::requestButton(const QUuid& id, const QString& title) const
{
    // Only rows in the layout count: a replaced row lingers until its deferred delete.
    const QString name = id.toString(QUuid::WithoutBraces);
    for (int i = 0; i < m_requestsLayout->count(); ++i) {
        // The heading is a nested layout, for which widget() is null.
        QWidget* row = m_requestsLayout->itemAt(i)->widget();
        if (row && row->objectName() == name)
            return row->findChild<TechButton*>(title);
    }
    return nullptr;
}

// Runs at every show, not just the first, so coming back to the screen marks the inbox as seen
// again.
void CoworkerScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_collab.markInboxSeen();
    m_collab.kick();
}

void CoworkerScreen::rebuildStatus()
{
    const QString text = statusText(m_collab.signedIn(), int(m_collab.peers().size()));
    // Skips a rebuild that would show the same tag, such as when a co-worker's name changes but
    // the count stays. The "lit" property remembers the sign-in state the tag was made with.
    if (m_status && text == m_statusText && m_status->property("lit").toBool() == m_collab.signedIn())
        return;
    m_statusText = text;
    clearLayout(m_statusHost->layout());
    m_status = new StatusTag(text, m_collab.signedIn(), DotInk::burnInk(), m_statusHost);
    m_status->setProperty("lit", m_collab.signedIn());
    m_status->setAccessibleName(text);
    m_statusHost->layout()->addWidget(m_status);
}

void CoworkerScreen::rebuildRequests()
{
    // Cleared before the check for an empty list, so no old row remains in the hidden panel. The
    // count and the rows are then made from the same list and agree with each other.
    clearLayout(m_requestsLayout);
    const QList<AgentOutbox::Request>& pending = m_collab.pendingRequests();
    m_requests->setVisible(!pending.isEmpty());
    if (pending.isEmpty())
        return;
    auto* head = new QVBoxLayout;
    head->setSpacing(4);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(new GlyphPip(true, DotInk::solid(OV::ignition()), 5, m_requests), 0, Qt::AlignVCenter);
    titleRow->addWidget(new StencilLabel(QStringLiteral("Waiting for you"), 11, QFont::DemiBold, OV::bone(), m_requests));
    auto* count = new DotMatrixText(QString::number(pending.size()), DotScale{1.6, 1.0, 2.4},
                                    DotInk::solid(OV::ignition()), std::nullopt, false, 1, m_requests);
    count->setAccessibleName(QString::number(pending.size()));
    count->setObjectName(QStringLiteral("pendingCount"));
    titleRow->addWidget(count, 0, Qt::AlignVCenter);
    titleRow->addStretch(1);
    head->addLayout(titleRow);
    head->addWidget(new Hint(QStringLiteral("Nothing here has been sent."), OV::whisper(), m_requests));
    m_requestsLayout->addLayout(head);
    for (const AgentOutbox::Request& r : pending)
        m_requestsLayout->addWidget(requestRow(r, m_requests));
}

// Builds the row for the state at this moment: the recipient's name and the state of Send do not
// follow the service by themselves, but through the next rebuildRequests().
QWidget* CoworkerScreen::requestRow(const AgentOutbox::Request& request, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(request.id.toString(QUuid::WithoutBraces));
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(6);
    column->addWidget(new ClampedLabel(request.title, Typeface::system(13, QFont::Medium), OV::chalk(), 2, row));
    column->addWidget(new Hint(QStringLiteral("To ") + requestRecipient(m_collab, request)
                                   + QStringLiteral(" · prepared by Claude"),
                               OV::whisper(), row));
    // Everything that goes out with it, exactly as releasing it would send it.
    const SharedTask sent = CollabService::taskOf(request);
    if (sent.project || sent.priority || sent.effortMinutes)
        column->addWidget(new TaskMetaRow(sent, std::nullopt, row));
    if (request.note && !request.note->isEmpty())
        column->addWidget(new Hint(*request.note, OV::smoke(), row));
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    auto* dismiss = new TechButton(QStringLiteral("Dismiss"), TechButton::Tone::secondary, true, true, row);
    dismiss->setObjectName(QStringLiteral("Dismiss"));
    // One release of a request at a time: a second press would send it twice.
    auto* send = new TechButton(QStringLiteral("Send"), TechButton::Tone::primary,
                                m_collab.signedIn() && !m_collab.releasing(request.id), true, row);
    send->setObjectName(QStringLiteral("Send"));
    actions->addWidget(dismiss);
    actions->addWidget(send);
    column->addLayout(actions);
    // The request is captured by value: the pending list can change, and its entries go, while the
    // row and its buttons are still there.
    connect(dismiss, &QAbstractButton::clicked, this, [this, request] {
        Haptics::shared().tap();
        m_collab.dismiss(request);
    });
    connect(send, &QAbstractButton::clicked, this, [this, request] {
        Haptics::shared().confirm();
        m_collab.release(request);
    });
    return row;
}

// Compares with the state the columns were last built for, so a repeated signal for the same state
// keeps the cards and what was typed in them. The sign-in panel is set before that check, on each
// call.
void CoworkerScreen::rebuildColumns()
{
    const bool signedIn = m_collab.signedIn();
    m_signedOut->setVisible(!signedIn);
    if (m_shownSignedIn == signedIn)
        return;
    m_shownSignedIn = signedIn;
    // Built anew at each change: the cards' own state (a typed code, a draft) starts fresh.
    clearLayout(m_columns);
    if (!signedIn)
        return;
    auto* left = new QVBoxLayout;
    left->setSpacing(12);
    // The cards are children of m_page, not of the column layouts, so removing them takes
    // clearLayout(); deleting the layouts alone would leave them on the page.
    m_peers = new PeersCard(m_collab, m_page);
    m_composer = new ComposerCard(m_store, m_collab, m_page);
    left->addWidget(m_peers);
    left->addWidget(m_composer);
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->setSpacing(12);
    m_inbox = new InboxCard(m_collab, m_page);
    m_outbox = new OutboxCard(m_collab, m_page);
    right->addWidget(m_inbox);
    right->addWidget(m_outbox);
    right->addStretch(1);
    // Equal stretch factors share the width evenly as far as the cards' minimum widths allow; the
    // stretch at the foot of each column keeps its cards at the top.
    m_columns->addLayout(left, 1);
    m_columns->addLayout(right, 1);
}

} // namespace corvantis
