/*
 * Shows the account and GitHub state in one settings column and turns button presses into calls on
 * the two services. A change of account runs rebuild(), which throws the body away and lays out
 * either the sign-in rows or the identity rows. Busy, error and sync changes run refreshDynamic()
 * and GitHub changes run refreshGitHub(), both on the widgets already there; pointers to rows of
 * the other layout are null, so they are tested first. The linked providers come from a separate
 * request, sent when the panel is visible and signed in, and its answer is kept until the user id
 * changes or the account goes.
 */
#include "ui/settings/AccountPanel.h"

#include "accounts/AccountService.h"
#include "accounts/AccountTexts.h"
#include "accounts/GitHubService.h"
#include "service/ServiceBase.h"
#include "service/ServiceRequest.h"
#include "ui/controls/Buttons.h"
#include "ui/controls/Fields.h"
#include "ui/controls/Indicators.h"
#include "ui/design/AgentMark.h"
#include "ui/design/Casing.h"
#include "ui/design/InkLabel.h"
#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/design/Surface.h"
#include "ui/design/Transition.h"
#include "ui/design/Typeface.h"
#include "ui/kit/ViewEnvironment.h"
#include "ui/settings/SettingsLayout.h"

#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QNetworkReply>
#include <QPainter>
#include <QVBoxLayout>

namespace corvantis {

namespace {

constexpr int kRecordTimeoutMs = 20000;

// The round badge of the signed-in person: their initials on the graphite well.
class InitialsBadge : public QWidget {
public:
    InitialsBadge(const QString& initials, double diameter, QWidget* parent)
        : QWidget(parent), m_initials(initials), m_diameter(diameter)
    {
        setFixedSize(int(diameter), int(diameter));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool dark = ViewEnvironment::isDarkFor(this);
        // Inset by half a pixel so the 1-pixel outline lies wholly inside the widget: at diameter
        // 36 the disc runs from 0.5 to 35.5 and its stroke from 0 to 36.
        const QRectF disc(0.5, 0.5, m_diameter - 1, m_diameter - 1);
        p.setBrush(OV::graphite().resolve(dark));
        p.setPen(QPen(OV::ash().resolve(dark), 1));
        p.drawEllipse(disc);
        p.setPen(OV::bone().resolve(dark));
        p.setFont(Typeface::system(m_diameter * 0.36, QFont::DemiBold));
        p.drawText(disc, Qt::AlignCenter, m_initials);
    }

private:
    QString m_initials;
    double m_diameter;
};

// Takes the first letter of up to two words of the trimmed name, so "one two three" gives "OT". A
// missing or blank name falls back to the email, which without spaces counts as one word and gives
// one letter. With neither, a middle dot keeps the badge from being empty.
QString initialsOf(const std::optional<QString>& name, const std::optional<QString>& email)
{
    QString source = name && !name->trimmed().isEmpty() ? name->trimmed() : email.value_or(QString());
    QString out;
    for (const QString& word : source.split(u' ', Qt::SkipEmptyParts)) {
        if (out.size() == 2)
            break;
        out += word.left(1).toUpper();
    }
    return out.isEmpty() ? QStringLiteral("\u00B7") : out;
}

// Puts a new button in the old one's layout slot, with the same parent and enabled state. Signal
// connections do not carry over, so the caller must connect the returned button and drop its
// pointer to the old one.
TechButton* replaceButton(TechButton* old, const QString& title, TechButton::Tone tone)
{
    auto* fresh = new TechButton(title, tone, old->isEnabled(), false, old->parentWidget());
    // replaceWidget() searches nested layouts too and hands back the layout item that held the old
    // button; that item now belongs to us, hence the delete. It gives null when the button was not
    // found, which delete accepts.
    if (QLayout* l = old->parentWidget()->layout())
        delete l->replaceWidget(old, fresh);
    // Deferred because the old button may be the one whose click is being handled right now.
    old->deleteLater();
    return fresh;
}

} // namespace

// The two flags are whether the pip is lit and whether the text takes the alert colour: standby is
// dark, a retry is both lit and alerting. A finished sync shows its time on the local clock, so
// 14:05 UTC on a machine two hours ahead reads 16:05. The C locale keeps the digits and layout the
// same whatever the system language.
AccountPanel::SyncReadout AccountPanel::syncReadout(const SyncStatus& status)
{
    switch (status.kind) {
    case SyncStatus::Kind::idle:
        return {QStringLiteral("sync \u00B7 standby"), false, false};
    case SyncStatus::Kind::syncing:
        return {QStringLiteral("sync \u00B7 running"), true, false};
    case SyncStatus::Kind::retrying:
        return {QStringLiteral("sync \u00B7 retry"), true, true};
    case SyncStatus::Kind::ok:
        return {QStringLiteral("sync \u00B7 ") + QLocale::c().toString(status.at.toLocalTime().time(), QStringLiteral("HH:mm")),
                true, false};
    }
    return {};
}

// The name wins, then the email, then fixed words, so the header has a title even for an account
// that carries neither.
QString AccountPanel::identityTitle(const std::optional<QString>& name, const std::optional<QString>& email)
{
    if (name && !name->isEmpty())
        return *name;
    if (email && !email->isEmpty())
        return *email;
    return QStringLiteral("Signed in");
}

AccountPanel::AccountPanel(AccountService* account, GitHubService* github, SyncStatusBoard* sync,
                           const QUrl& serviceBase, QWidget* parent)
    : QWidget(parent), m_account(account), m_github(github), m_sync(sync),
      m_serviceBase(serviceBase.isEmpty() ? ServiceBase::url() : serviceBase)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // Each of the three sources may be null. Its signals are then left unconnected, and the
    // methods below treat the case as signed out, sync on standby or GitHub unavailable.
    if (m_account) {
        connect(m_account, &AccountService::accountChanged, this, &AccountPanel::rebuild);
        connect(m_account, &AccountService::busyChanged, this, &AccountPanel::refreshDynamic);
        connect(m_account, &AccountService::lastErrorChanged, this, &AccountPanel::refreshDynamic);
    }
    if (m_sync)
        connect(m_sync, &SyncStatusBoard::changed, this, &AccountPanel::refreshDynamic);
    if (m_github) {
        connect(m_github, &GitHubService::stateChanged, this, &AccountPanel::refreshGitHub);
        connect(m_github, &GitHubService::keyringNoticeChanged, this, &AccountPanel::refreshGitHub);
    }
    // The panel is not on screen yet, so this first build sends no provider request; showEvent()
    // does that.
    rebuild();
}

bool AccountPanel::appleSetUp() const
{
    return m_account && m_account->setUpFor(AccountService::Provider::apple);
}

bool AccountPanel::googleSetUp() const
{
    return m_account && m_account->setUpFor(AccountService::Provider::google);
}

QString AccountPanel::shownError() const
{
    // isHidden() is true only when the label itself was hidden, unlike !isVisible(), which would
    // also be true while a parent is off screen. The error can therefore be read before the panel
    // is shown.
    return m_error && !m_error->isHidden() ? m_error->text() : QString();
}

void AccountPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Repeated shows cost nothing extra: fetchProviders() returns early once an answer is held or
    // a request is out.
    fetchProviders();
}

void AccountPanel::rebuild()
{
    // The old body is hidden at once so that two bodies are not seen together, but deleted later,
    // since a click on a button inside it can lead here while that button's handler is still
    // running.
    if (m_body) {
        m_column->removeWidget(m_body);
        m_body->hide();
        m_body->deleteLater();
    }
    const std::optional<Account> account = m_account ? m_account->account() : std::nullopt;
    m_signedInLayout = account.has_value();
    // The provider answer belongs to one user id. A rebuild for the same person, after a name
    // change for example, keeps it and shows the marks without asking again.
    if (!account || account->userId != m_providersFor) {
        m_providers.reset();
        m_providersFor = account ? account->userId : QString();
        // abort() makes the reply emit finished, and its handler in fetchProviders() is what
        // disposes of it.
        if (m_providersReply)
            m_providersReply->abort();
    }

    QVBoxLayout* l = nullptr;
    QWidget* content = SettingsLayout::column(12, &l, nullptr);
    // These point into the body being deleted, so all are cleared before either branch sets its
    // own. One left over would pass the null tests in refreshDynamic() and be used after its
    // widget is gone.
    m_apple = m_google = m_signOut = m_delete = m_nameSave = nullptr;
    m_nameField = nullptr;
    m_deleteDetail = nullptr;
    m_deleteRow = nullptr;
    m_syncPip = nullptr;
    m_syncLabel = nullptr;
    m_providerBox = nullptr;
    m_title.clear();
    m_email.reset();

    auto* rows = new QVBoxLayout;
    rows->setSpacing(16);
    if (!account) {
        auto* hint = new Hint(QStringLiteral("Signing in keeps this computer and your iPhone in step."), OV::smoke(),
                              content);
        l->addWidget(hint);
        // A provider this build can't sign in with says so in its row, and its button stays off
        // rather than offering a way that could only fail.
        const bool apple = appleSetUp();
        const bool google = googleSetUp();
        m_apple = new TechButton(QStringLiteral("Continue"), apple ? TechButton::Tone::primary : TechButton::Tone::secondary,
                                 apple, false);
        m_google = new TechButton(QStringLiteral("Continue"), TechButton::Tone::secondary, google, false);
        rows->addWidget(SettingsLayout::settingRow(
            QStringLiteral("Sign in with Apple"),
            apple ? QStringLiteral("The same account as your iPhone") : AccountTexts::providerNotSetUp(),
            new AppleMark(15, OV::bone()), m_apple, content));
        rows->addWidget(SettingsLayout::settingRow(
            QStringLiteral("Sign in with Google"),
            google ? QStringLiteral("Linked by email to the same account") : AccountTexts::providerNotSetUp(),
            new GoogleMark(15), m_google, content));
        connect(m_apple, &QAbstractButton::clicked, this, [this] {
            Haptics::shared().tap();
            if (m_account)
                m_account->signInWithApple();
        });
        connect(m_google, &QAbstractButton::clicked, this, [this] {
            Haptics::shared().tap();
            if (m_account)
                m_account->signInWithGoogle();
        });
    } else {
        // Identity header: who, and the state of sync.
        auto* header = new QHBoxLayout;
        header->setSpacing(12);
        header->addWidget(new InitialsBadge(initialsOf(account->name, account->email), 36, content), 0, Qt::AlignTop);
        auto* who = new QVBoxLayout;
        who->setSpacing(3);
        m_title = identityTitle(account->name, account->email);
        auto* title = new InkLabel(m_title, OV::chalk(), content);
        title->setFont(Typeface::system(13, QFont::Medium));
        who->addWidget(title);
        // The email gets its own line only when the name is already the title. Without a name
        // identityTitle() shows the email there, and it would appear twice.
        if (account->name && !account->name->isEmpty() && account->email && !account->email->isEmpty()) {
            m_email = *account->email;
            auto* email = new InkLabel(*account->email, OV::whisper(), content);
            email->setFont(Typeface::monospaced(11));
            who->addWidget(email);
        }
        header->addLayout(who, 1);
        header->addSpacing(8);
        auto* syncRow = new QHBoxLayout;
        syncRow->setSpacing(8);
        // Made dark and without text; refreshDynamic() fills in both the pip and the label at the
        // end of the rebuild.
        m_syncPip = new GlyphPip(false, DotInk::burnInk(), 5, content);
        m_syncLabel = new StencilLabel(QString(), 9, QFont::Medium, OV::smoke(), content);
        syncRow->addWidget(m_syncPip, 0, Qt::AlignVCenter);
        syncRow->addWidget(m_syncLabel, 0, Qt::AlignVCenter);
        header->addLayout(syncRow);
        l->addLayout(header);

        // Left empty here for refreshDynamic() to fill. The fixed height keeps the row from
        // jumping when "checking" gives way to the provider marks.
        m_providerBox = new QWidget;
        m_providerBox->setFixedHeight(30);
        new QHBoxLayout(m_providerBox);
        m_providerBox->layout()->setContentsMargins(0, 0, 0, 0);
        m_providerBox->layout()->setSpacing(4);
        rows->addWidget(SettingsLayout::settingRow(QStringLiteral("Signed in with"),
                                                   QStringLiteral("Either provider reaches the same account"), nullptr,
                                                   m_providerBox, content));

        auto* id = new InkLabel(account->userId, OV::smoke());
        id->setFont(Typeface::monospaced(11));
        id->setTextInteractionFlags(Qt::TextSelectableByMouse);
        id->setContentsMargins(8, 0, 8, 0);
        id->setFixedHeight(26);
        Surface::apply(id, SurfaceRole::well, 8);
        auto* idFrame = new QWidget;
        // The 26-pixel well plus 2 above and 2 below makes 30, the same height as the provider box
        // in the row above.
        idFrame->setFixedHeight(30);
        auto* idLine = new QHBoxLayout(idFrame);
        idLine->setContentsMargins(0, 2, 0, 2);
        id->setParent(idFrame);
        idLine->addWidget(id);
        rows->addWidget(SettingsLayout::settingRow(QStringLiteral("Account ID"),
                                                   QStringLiteral("Quote this if you ever write to support"), nullptr,
                                                   idFrame, content));

        auto* nameBox = new QWidget;
        auto* nameLine = new QHBoxLayout(nameBox);
        nameLine->setContentsMargins(0, 0, 0, 0);
        nameLine->setSpacing(8);
        m_nameField = new TechField(QStringLiteral("Your name"), 12, false, nameBox);
        m_nameField->setText(account->name.value_or(QString()));
        m_nameField->setFixedWidth(180);
        m_nameSave = new TechButton(QStringLiteral("Save"), TechButton::Tone::secondary, true, false, nameBox);
        nameLine->addWidget(m_nameField);
        nameLine->addWidget(m_nameSave);
        rows->addWidget(SettingsLayout::settingRow(QStringLiteral("Name"), QStringLiteral("What your co-workers see"),
                                                   nullptr, nameBox, content));
        // The button and the field's submit share one slot, so the checks in saveName() cover
        // both.
        connect(m_nameSave, &QAbstractButton::clicked, this, &AccountPanel::saveName);
        connect(m_nameField, &TechField::submitted, this, &AccountPanel::saveName);

        m_signOut = new TechButton(QStringLiteral("Sign out"), TechButton::Tone::secondary, true, false);
        rows->addWidget(SettingsLayout::settingRow(QStringLiteral("Sign out everywhere"),
                                                   QStringLiteral("Ends every session on every device"), nullptr,
                                                   m_signOut, content));
        connect(m_signOut, &QAbstractButton::clicked, this, &AccountPanel::signOut);

        // The confirming state is kept in a member, not in the button, so a rebuild between the
        // two presses brings the row back still asking for confirmation.
        m_delete = new TechButton(m_confirmingDelete ? QStringLiteral("Confirm") : QStringLiteral("Delete"),
                                  m_confirmingDelete ? TechButton::Tone::accent : TechButton::Tone::secondary, true,
                                  false);
        QWidget* deleteRow = SettingsLayout::settingRow(
            QStringLiteral("Delete account"),
            m_confirmingDelete ? QStringLiteral("This cannot be undone \u2014 the files on this computer stay")
                               : QStringLiteral("Removes the account and everything synced to it"),
            nullptr, m_delete, content);
        const QList<InkLabel*> texts = deleteRow->findChildren<InkLabel*>();
        // The last ink label found in the row is taken as its detail text, which pressDelete()
        // rewords. This leans on the order in which settingRow() creates its labels, so a change
        // there must be checked here.
        m_deleteDetail = texts.isEmpty() ? nullptr : texts.last();
        m_deleteRow = deleteRow;
        rows->addWidget(deleteRow);
        connect(m_delete, &QAbstractButton::clicked, this, &AccountPanel::pressDelete);
    }
    l->addLayout(rows);
    // Made in both layouts, because refreshDynamic() uses it without a null test.
    m_error = new Hint(QString(), OV::ignition(), content);
    l->addWidget(m_error);

    m_body = new QWidget(this);
    auto* bodyColumn = new QVBoxLayout(m_body);
    bodyColumn->setContentsMargins(SettingsLayout::gutter, SettingsLayout::shadowRoom, SettingsLayout::gutter, 0);
    bodyColumn->setSpacing(0);
    SettingsLayout::bare(bodyColumn, content);
    SettingsLayout::section(bodyColumn, QStringLiteral("github"), githubRow(m_body));
    m_column->addWidget(m_body);
    // These come last because they write into widgets made above: the error line, the sync label
    // and provider box when signed in, and the GitHub row.
    refreshDynamic();
    refreshGitHub();
    // A panel already on screen gets no new show event when somebody signs in, so the request has
    // to start here.
    if (isVisible())
        fetchProviders();
}

void AccountPanel::refreshDynamic()
{
    const bool busy = m_account && m_account->busy();
    // The two sign-in buttons are made together, so one test stands for both.
    if (m_apple) {
        m_apple->setEnabled(appleSetUp() && !busy);
        m_google->setEnabled(googleSetUp() && !busy);
    }
    if (m_delete)
        m_delete->setEnabled(!busy);
    if (m_nameSave)
        m_nameSave->setEnabled(!busy);
    const QString error = m_account ? m_account->lastError() : QString();
    // The service's words, begun as a sentence.
    m_error->setText(Casing::sentence(error));
    m_error->setVisible(!error.isEmpty());

    if (m_syncLabel) {
        // Without a status board a default status is read, which keeps the label filled.
        const SyncReadout r = syncReadout(m_sync ? m_sync->status() : SyncStatus{});
        m_syncText = r.text;
        m_syncLabel->setText(r.text);
        m_syncLabel->setColor(r.alert ? OV::ignition() : OV::smoke());
        m_syncPip->setLit(r.lit);
    } else {
        m_syncText.clear();
    }

    m_providerTexts.clear();
    if (m_providerBox) {
        QLayout* box = m_providerBox->layout();
        // takeAt() hands over the layout item but not the widget it holds, so each is disposed of
        // separately; deleting the item alone would leave the old marks in the box.
        while (QLayoutItem* item = box->takeAt(0)) {
            if (item->widget())
                item->widget()->deleteLater();
            delete item;
        }
        // No value means no answer has been taken yet, while an empty list is an answer naming
        // neither provider and leaves the box empty.
        if (!m_providers) {
            m_providerTexts << QStringLiteral("checking");
            box->addWidget(new StencilLabel(QStringLiteral("checking"), 9, QFont::Medium, OV::whisper(), m_providerBox));
        } else {
            for (const QString& provider : *m_providers) {
                m_providerTexts << provider;
                // fetchProviders() puts only "apple" and "google" in the list, so the other branch
                // is Google. A third provider would need its own case here.
                if (provider == QStringLiteral("apple"))
                    box->addWidget(new AppleMark(14, OV::smoke(), m_providerBox));
                else
                    box->addWidget(new GoogleMark(14, m_providerBox));
            }
        }
    }
}

void AccountPanel::fetchProviders()
{
    // There is nothing to ask without an account, and nothing to repeat once an answer is held or
    // a request is out.
    if (!m_account || !m_account->account() || m_providers || m_providersReply)
        return;
    // The request is given the session token, so it is not made for an address that ServiceBase
    // does not accept.
    if (!ServiceBase::isAcceptable(m_serviceBase))
        return;
    // Copied, because the signed-in account can change while the request is out; the handler
    // compares this token with the current one.
    const Account sent = *m_account->account();
    const QNetworkRequest request =
        ServiceRequest::make(ServiceBase::join(m_serviceBase, {QStringLiteral("v1"), QStringLiteral("me")}), sent.token,
                             kRecordTimeoutMs);
    QNetworkReply* reply = m_network.get(request);
    m_providersReply = reply;
    // Passing the panel as context drops the connection when the panel is destroyed, so the
    // handler cannot run on a dead one.
    connect(reply, &QNetworkReply::finished, this, [this, reply, sent] {
        reply->deleteLater();
        // When no HTTP response arrived, as on a timeout or an abort, the attribute is missing and
        // this reads 0, which ends at the "not 200" return below.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // A record for an account that is no longer the signed-in one says nothing now.
        if (!m_account || !m_account->account() || m_account->account()->token != sent.token)
            return;
        // The service no longer accepts this session. The account service is told which token it
        // was, and the panel changes nothing itself.
        if (status == 401 || status == 410) {
            m_account->reportDeadSession(sent.token);
            return;
        }
        if (status != 200)
            return;
        // A body that is not a JSON object becomes an empty object, and a field that is missing or
        // not a boolean counts as false, so either just leaves that provider out.
        const QJsonObject record = QJsonDocument::fromJson(reply->readAll()).object();
        QStringList providers;
        if (record.value(QStringLiteral("has_apple")).toBool(false))
            providers << QStringLiteral("apple");
        if (record.value(QStringLiteral("has_google")).toBool(false))
            providers << QStringLiteral("google");
        m_providers = providers;
        // Run after the list is stored, since it draws the provider box from the stored value.
        refreshDynamic();
    });
}

void AccountPanel::signOut()
{
    // The account is forgotten here at once; the service is told in the background, and if it
    // never confirms, the account service says so in its error line, which stays on screen.
    m_confirmingDelete = false;
    // The confirming flag is cleared before this call because rebuild() reads it: the next account
    // shown must not start one press away from deletion.
    if (m_account)
        m_account->signOut();
}

// Deletion takes two presses. The first only turns the row to its confirming form in place,
// without a rebuild; the second, coming through the new button to this same method, asks the
// service.
void AccountPanel::pressDelete()
{
    if (!m_account || !m_account->account())
        return;
    if (!m_confirmingDelete) {
        Haptics::shared().tap();
        m_confirmingDelete = true;
        // The row turns to its confirming words and button in a fade on the crisp spring.
        Transition::crossFade(m_deleteRow, Motion::crisp());
        m_delete = replaceButton(m_delete, QStringLiteral("Confirm"), TechButton::Tone::accent);
        // The new button starts with no connections; without this line the second press would do
        // nothing.
        connect(m_delete, &QAbstractButton::clicked, this, &AccountPanel::pressDelete);
        if (m_deleteDetail)
            m_deleteDetail->setText(QStringLiteral("This cannot be undone \u2014 the files on this computer stay"));
        refreshDynamic();
        return;
    }
    // The answer may come after the panel is closed, so the callback holds a guarded pointer that
    // turns null with it. When deletion fails the flag stays set, and another press on "Confirm"
    // asks again.
    QPointer<AccountPanel> self(this);
    m_account->deleteAccount([self](bool deleted) {
        if (self && deleted) {
            self->m_confirmingDelete = false;
            self->rebuild();
        }
    });
}

void AccountPanel::saveName()
{
    if (!m_account || !m_nameField)
        return;
    const QString name = m_nameField->text().trimmed();
    // A blank name, or one equal to the current name after trimming, is not sent. An account with
    // no name yet equals no text, so its first name goes through.
    if (name.isEmpty() || (m_account->account() && m_account->account()->name == name))
        return;
    Haptics::shared().confirm();
    m_account->updateName(name);
}

// Lays out the row and its status line and wires the buttons. The titles and line given here are
// placeholders that refreshGitHub() replaces, so it must run after this, as rebuild() does.
QWidget* AccountPanel::githubRow(QWidget* parent)
{
    QVBoxLayout* l = nullptr;
    QWidget* content = SettingsLayout::column(8, &l, parent);
    m_githubControls = new QWidget;
    auto* controls = new QHBoxLayout(m_githubControls);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(8);
    m_githubCancel = new TechButton(QStringLiteral("Cancel"), TechButton::Tone::secondary, true, false, m_githubControls);
    m_githubAction = new TechButton(QStringLiteral("Connect"), TechButton::Tone::secondary, true, false, m_githubControls);
    controls->addWidget(m_githubCancel);
    controls->addWidget(m_githubAction);
    QWidget* row = SettingsLayout::settingRow(QStringLiteral("Contribution calendar"), githubDetail(), nullptr,
                                              m_githubControls, content);
    // The row's detail, kept to say so when connecting becomes something this build can't do.
    m_githubDetail = nullptr;
    // Stencil labels and anything inside the button box are passed over. There is no break, so the
    // last label that qualifies is kept as the detail.
    for (InkLabel* label : row->findChildren<InkLabel*>()) {
        if (!qobject_cast<StencilLabel*>(label) && !m_githubControls->isAncestorOf(label))
            m_githubDetail = label;
    }
    l->addWidget(row);
    m_githubLine = new Hint(QString(), OV::smoke(), content);
    m_githubLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->addWidget(m_githubLine);
    connect(m_githubAction, &QAbstractButton::clicked, this, [this] {
        Haptics::shared().tap();
        if (!m_github)
            return;
        // One button serves every state, chosen from the state at the moment of the click. The
        // cases must stay in step with the titles set in refreshGitHub(): "Disconnect", "Open",
        // and "Connect" or "Retry".
        switch (m_github->state().kind) {
        case GitHubState::Kind::connected:
            m_github->disconnectAccount();
            break;
        case GitHubState::Kind::awaitingCode:
            m_github->openVerificationPage();
            break;
        case GitHubState::Kind::disconnected:
        case GitHubState::Kind::failed:
            m_github->connectAccount();
            break;
        }
    });
    connect(m_githubCancel, &QAbstractButton::clicked, this, [this] {
        Haptics::shared().tap();
        if (m_github)
            m_github->cancelConnect();
    });
    return content;
}

bool AccountPanel::githubActionUsable() const
{
    // Connected, or waiting on a code, the button ends or opens what is there; otherwise it
    // connects, which a build without GitHub's client id can't.
    if (!m_github)
        return false;
    const GitHubState::Kind kind = m_github->state().kind;
    return kind == GitHubState::Kind::connected || kind == GitHubState::Kind::awaitingCode || m_github->setUp();
}

// Without a GitHub service the usual words stay, because the line below already says it is
// unavailable. "Not set up" is kept for a service that is there but can neither connect nor act on
// what it has.
QString AccountPanel::githubDetail() const
{
    return !m_github || githubActionUsable() ? QStringLiteral("Your GitHub contributions beside your own on the Log")
                                                 : AccountTexts::providerNotSetUp();
}

void AccountPanel::refreshGitHub()
{
    if (!m_githubLine)
        return;
    if (m_githubDetail)
        m_githubDetail->setText(githubDetail());
    m_githubAction->setEnabled(githubActionUsable());
    QString line;
    // These defaults fit the disconnected state and the missing service; the cases below change
    // only what differs.
    QString action = QStringLiteral("Connect");
    bool cancel = false;
    Color ink = OV::smoke();
    if (!m_github) {
        line = QStringLiteral("GitHub isn't available in this window.");
    } else {
        const GitHubState& s = m_github->state();
        switch (s.kind) {
        case GitHubState::Kind::disconnected:
            line = QStringLiteral("Not connected.");
            break;
        case GitHubState::Kind::awaitingCode:
            line = QStringLiteral("Enter the code ") + s.code.userCode + QStringLiteral(" at ") +
                   s.code.verificationUri;
            action = QStringLiteral("Open");
            cancel = true;
            break;
        case GitHubState::Kind::connected:
            // The login is optional even when connected, so the line has a form without it.
            line = s.login ? QStringLiteral("Connected as @") + *s.login : QStringLiteral("Connected.");
            action = QStringLiteral("Disconnect");
            break;
        case GitHubState::Kind::failed:
            line = s.message;
            ink = OV::ignition();
            action = QStringLiteral("Retry");
            break;
        }
        // The keyring notice is added to whatever the state said, after a space, and turns the
        // whole line to the alert colour, even when the state is connected.
        if (!m_github->keyringNotice().isEmpty()) {
            line += u' ' + m_github->keyringNotice();
            ink = OV::ignition();
        }
    }
    m_githubText = line;
    m_githubLine->setText(line);
    m_githubLine->setColor(ink);
    m_githubAction->setTitle(action);
    // Cancel shows only while a code is awaited, the one state that sets the flag.
    m_githubCancel->setVisible(cancel);
}

} // namespace corvantis
