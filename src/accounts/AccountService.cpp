/*
 * Holds the signed-in account in memory, mirrors it in a keyring item and runs the browser
 * sign-ins that replace it. Apple's answer arrives through handleCallback; Google's arrives at a
 * loopback listener and needs two more requests, code for ID token and ID token for session. A
 * successful sign-in by either path ends in adopt, which sets the account, saves it and signs out
 * the session it replaced. m_signIn is the attempt in progress, and network replies compare its
 * serial before acting, so one that belongs to an ended attempt changes nothing.
 */
#include "accounts/AccountService.h"

#include "accounts/AccountLog.h"
#include "accounts/AccountTexts.h"
#include "accounts/AppleWebAuth.h"
#include "accounts/Browser.h"
#include "accounts/HttpCall.h"
#include "accounts/KeyringItem.h"
#include "accounts/LoopbackRedirect.h"
#include "accounts/OAuthCommon.h"
#include "service/ServiceBase.h"
#include "service/ServiceRequest.h"
#include "util/StrictJson.h"
#include "util/SupportPaths.h"

#include <QDir>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrlQuery>

namespace corvantis {

namespace {

// Given to each of the two Google requests separately; the limit on the whole sign-in keeps
// running across both.
constexpr int exchangeTimeoutMs = 20000;

// Only a short code of plain letters goes on screen: the callback can be opened by any web
// page, so its text is not ours to show.
bool isPlainErrorCode(const QString& code)
{
    // A code such as invalid_scope passes, while an empty string, a sentence with spaces or markup
    // does not and gets the general text.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_.-]{1,40}$"));
    return plain.match(code).hasMatch();
}

} // namespace

// Two names keep a scratch run from reading or overwriting the real session. Renaming either would
// leave sessions already saved under it unfound.
const QString AccountService::sessionItem = QStringLiteral("app.corvantis.session");
const QString AccountService::scratchSessionItem = QStringLiteral("app.corvantis.session.scratch");

// What one attempt needs until it ends, dropped as a whole by endSignIn. Apple uses only the
// provider, serial and state; Google fills in the rest.
struct AccountService::SignIn {
    Provider provider = Provider::none;
    quint64 serial = 0;
    QString state;
    GoogleOAuth::PKCE pkce;
    QString redirectUri;
    std::unique_ptr<LoopbackRedirect> loopback;
    // Follows whichever Google request is out, first the code exchange and then the ID token
    // exchange. It turns null if the reply is deleted, so endSignIn can test it before aborting.
    QPointer<QNetworkReply> reply;
};

AccountService::AccountService(AccountSetup setup, QObject* parent)
    : SessionSource(parent), m_setup(std::move(setup))
{
    // Preconditions on the caller: the sign-ins call the browser without a null check of their
    // own.
    Q_ASSERT(m_setup.keyring && m_setup.browser);
    m_signInLimit.setSingleShot(true);
    connect(&m_signInLimit, &QTimer::timeout, this, &AccountService::signInTimedOut);
    // A value in the setup wins, even false. Otherwise the variable only has to exist; set to an
    // empty string it still counts.
    m_scratch = m_setup.scratch.value_or(qEnvironmentVariableIsSet("CORVANTIS_VAULT"));
    const QString folder = m_setup.pendingFolder.isEmpty()
        ? QDir(SupportPaths::supportFolder()).filePath(QStringLiteral("keyring"))
        : m_setup.pendingFolder;
    m_item = new KeyringItem(m_setup.keyring, m_scratch ? scratchSessionItem : sessionItem,
                             QStringLiteral("Corvantis account session"), folder, this);
    // An empty list leaves the item's own retry delays in place.
    if (!m_setup.keyringRetryDelaysMs.isEmpty())
        m_item->setRetryDelays(m_setup.keyringRetryDelaysMs);
    connect(m_item, &KeyringItem::removalFailed, this, [this](const QString& error) {
        qCWarning(lcAccounts, "Corvantis: removing the saved session from the keyring failed (%s); will retry",
                  qPrintable(error));
        setLastError(AccountTexts::keyringRemoveFailed());
    });
    connect(m_item, &KeyringItem::removalDone, this, [this] {
        qCInfo(lcAccounts, "Corvantis: the saved session is now gone from the keyring");
        // Clears only the message this failure put up, so a newer error about something else
        // stays.
        if (m_lastError == AccountTexts::keyringRemoveFailed())
            setLastError(QString());
    });
    // Last, because it needs m_item and its outcome may set errors and emit signals.
    restore();
}

// Defined here, where SignIn is a complete type, as destroying a unique_ptr to it requires.
AccountService::~AccountService() = default;

void AccountService::restore()
{
    // The read may finish after the service is gone, so the callback holds a guarded pointer and
    // not this.
    QPointer<AccountService> self(this);
    m_item->load([self](const KeyringRead& read) {
        if (!self)
            return;
        // A sign-in or sign-out that finished first knows better than the stored item.
        if (!self->m_accountTouched) {
            switch (read.status) {
            case KeyringRead::Status::found:
                // Stored bytes that don't read as a usable account leave the person signed out,
                // with no error text.
                if (auto account = Account::fromJson(read.data))
                    self->setAccount(std::move(account));
                break;
            case KeyringRead::Status::missing:
                break;
            case KeyringRead::Status::unavailable:
                qCWarning(lcAccounts, "Corvantis: no keyring is running (%s); starting signed out",
                          qPrintable(read.error));
                // Where this build can't sign in at all, there is no sign-in to keep: the
                // warning would only stand under rows that say so already.
                if (self->signInConfigured())
                    self->setLastError(AccountTexts::noKeyring());
                break;
            case KeyringRead::Status::failed:
                qCWarning(lcAccounts, "Corvantis: couldn't read the saved session (%s); starting signed out",
                          qPrintable(read.error));
                self->setLastError(AccountTexts::keyringUnreadable());
                break;
            }
        }
        // Reached on every outcome, including a result that was ignored, or the service would stay
        // in its restoring state.
        self->setRestoring(false);
    });
}

AccountService::Provider AccountService::signingIn() const
{
    return m_signIn ? m_signIn->provider : Provider::none;
}

bool AccountService::setUpFor(Provider provider) const
{
    // An empty client id is how a build says it has no sign-in with that provider.
    switch (provider) {
    case Provider::apple:
        return !m_setup.endpoints.appleClientId.isEmpty();
    case Provider::google:
        return !m_setup.endpoints.googleClientId.isEmpty();
    case Provider::none:
        break;
    }
    return false;
}

bool AccountService::signInConfigured() const
{
    return setUpFor(Provider::apple) || setUpFor(Provider::google);
}

std::optional<QString> AccountService::collabToken() const
{
    return m_account ? std::optional<QString>(m_account->token) : std::nullopt;
}

std::optional<QString> AccountService::collabUserId() const
{
    return m_account ? std::optional<QString>(m_account->userId) : std::nullopt;
}

std::optional<ServiceSession> AccountService::session() const
{
    if (!m_account)
        return std::nullopt;
    return ServiceSession{m_account->userId, m_account->token};
}

void AccountService::setAccount(std::optional<Account> account)
{
    // Set before the comparison on purpose: signing out while the keyring is still being read
    // changes nothing here, yet must stop the stored account from coming back when the read ends.
    m_accountTouched = true;
    if (account == m_account)
        return;
    // A session is only user id and token, so a rename emits accountChanged alone while a new
    // token emits both. The account is replaced before either signal, so receivers read the new
    // one.
    const std::optional<ServiceSession> before = session();
    m_account = std::move(account);
    emit accountChanged();
    if (session() != before)
        emit sessionChanged();
}

void AccountService::setLastError(const QString& text)
{
    // Repeating the same text emits nothing; an empty text means there is no error.
    if (text == m_lastError)
        return;
    m_lastError = text;
    emit lastErrorChanged();
}

void AccountService::setRestoring(bool on)
{
    if (on == m_restoring)
        return;
    m_restoring = on;
    emit restoringChanged();
}

void AccountService::busyMayHaveChanged(bool before)
{
    // Callers read busy() before their change and pass it in. If something else keeps the service
    // busy before and after, no signal goes out.
    if (busy() != before)
        emit busyChanged();
}

bool AccountService::serviceUsable() const
{
    // Asked before a token or a sign-in goes to the service, so an unacceptable address stops the
    // work before any request is made.
    if (ServiceBase::isAcceptable(m_setup.endpoints.serviceBase()))
        return true;
    qCWarning(lcAccounts, "Corvantis: the service address is neither https nor this machine; nothing is sent to it");
    return false;
}

QUrl AccountService::serviceUrl(const QStringList& segments) const
{
    return ServiceBase::join(m_setup.endpoints.serviceBase(), segments);
}

QNetworkReply* AccountService::send(const QByteArray& verb, const QNetworkRequest& request, const QByteArray& body,
                                    std::function<void(const HttpResult&)> done)
{
    return HttpCall::send(m_network, verb, request, body, this, std::move(done));
}

// ---- sign-in ----

bool AccountService::beginSignIn(Provider provider)
{
    // Read before m_signIn is set, or the change to busy would go unnoticed. Callers have already
    // returned if the service was busy, so no running attempt is overwritten.
    const bool before = busy();
    m_signIn = std::make_unique<SignIn>();
    m_signIn->provider = provider;
    // A fresh number for each attempt: a reply that captured 4 is ignored once attempt 5 is in
    // m_signIn.
    m_signIn->serial = ++m_signInSerial;
    m_signInLimit.start(m_setup.signInTimeLimitMs);
    busyMayHaveChanged(before);
    return true;
}

void AccountService::endSignIn()
{
    if (!m_signIn)
        return;
    const bool before = busy();
    // Taken out of m_signIn before anything is closed. Aborting a reply can run its callback at
    // once, and that callback must find no sign-in and return, not report a failure or end the
    // attempt a second time.
    std::unique_ptr<SignIn> ending = std::move(m_signIn);
    m_signInLimit.stop();
    // The listener may be the one whose signal brought us here.
    if (ending->loopback) {
        // Stops listening right away, while the object itself lives until control is back in the
        // event loop.
        ending->loopback->close();
        ending->loopback.release()->deleteLater();
    }
    if (ending->reply)
        ending->reply->abort();
    busyMayHaveChanged(before);
}

void AccountService::cancelSignIn()
{
    // Sets no error, since the person chose to stop.
    endSignIn();
}

void AccountService::signInTimedOut()
{
    if (!m_signIn)
        return;
    // The attempt ends before the text is set, so whoever reacts to the error finds no sign-in in
    // progress.
    endSignIn();
    setLastError(AccountTexts::timedOut());
}

void AccountService::signInWithApple()
{
    // A second click, or one during another account call, does nothing and leaves the current
    // error text alone.
    if (busy())
        return;
    setLastError(QString());
    if (m_setup.endpoints.appleClientId.isEmpty()) {
        setLastError(AccountTexts::appleNotSetUp());
        return;
    }
    // Ties the callback to this attempt. Without a random value there is nothing to check the
    // answer against, so the browser isn't opened.
    const std::optional<QString> state = AppleWebAuth::randomState();
    if (!state || !serviceUsable()) {
        setLastError(AccountTexts::windowFailed());
        return;
    }
    // Must come before the browser opens: handleCallback drops an answer when no Apple sign-in is
    // waiting.
    beginSignIn(Provider::apple);
    m_signIn->state = *state;
    const QUrl url = AppleWebAuth::authorizeUrl(m_setup.endpoints.appleAuthorize, m_setup.endpoints.appleClientId,
                                                m_setup.endpoints.serviceBase(), *state);
    if (!m_setup.browser->open(url)) {
        endSignIn();
        setLastError(AccountTexts::windowFailed());
    }
}

bool AccountService::handleCallback(const QString& raw)
{
    // Returns true when the callback answered the waiting sign-in, even if the answer was an error
    // or a cancellation, and false when it was dropped. The length is checked before any parsing.
    if (raw.size() > maxCallbackLength) {
        qCWarning(lcAccounts, "Corvantis: dropped an oversized sign-in callback");
        return false;
    }
    if (!m_signIn || m_signIn->provider != Provider::apple) {
        qCInfo(lcAccounts, "Corvantis: dropped a sign-in callback with no Apple sign-in waiting");
        return false;
    }
    // Strict mode makes a malformed address an invalid URL where Qt would otherwise try to repair
    // it.
    const AppleWebAuth::Result result = AppleWebAuth::result(QUrl(raw, QUrl::StrictMode));
    // The state comes first: a callback that does not carry this sign-in's state is not an
    // answer to it, whatever else it says, and the sign-in goes on waiting.
    if (!result.state || *result.state != m_signIn->state) {
        qCInfo(lcAccounts, "Corvantis: dropped a sign-in callback whose state didn't match");
        return false;
    }
    // From here the answer is used up, so the same callback delivered twice is dropped the second
    // time.
    endSignIn();
    if (result.error) {
        if (*result.error == u"user_cancelled_authorize")
            return true;
        setLastError(isPlainErrorCode(*result.error) ? AccountTexts::appleFailedWith(*result.error)
                                                     : AccountTexts::appleFailed());
        return true;
    }
    Account account;
    // A missing token or user id becomes empty and is left to isUsable below, which gives one
    // error for both cases.
    account.token = result.token.value_or(QString());
    account.userId = result.userId.value_or(QString());
    account.email = result.email;
    account.name = result.name;
    if (!account.isUsable()) {
        setLastError(AccountTexts::appleInvalid());
        return true;
    }
    adopt(account);
    return true;
}

void AccountService::signInWithGoogle()
{
    if (busy())
        return;
    setLastError(QString());
    if (m_setup.endpoints.googleClientId.isEmpty()) {
        setLastError(AccountTexts::googleNotSetUp());
        return;
    }
    const std::optional<GoogleOAuth::PKCE> pkce = GoogleOAuth::makePKCE();
    const std::optional<QString> state = AppleWebAuth::randomState();
    // Google's token address is checked as well as the service's, because the code and any client
    // secret are sent there.
    if (!pkce || !state || !serviceUsable() || !ServiceBase::isAcceptable(m_setup.endpoints.googleToken)) {
        setLastError(AccountTexts::windowFailed());
        return;
    }
    auto loopback = std::make_unique<LoopbackRedirect>(*state);
    // Listening starts before the attempt does, so a failure here has no sign-in to undo and the
    // listener is freed on return.
    if (!loopback->listen()) {
        qCWarning(lcAccounts, "Corvantis: couldn't listen on 127.0.0.1 for Google's answer");
        setLastError(AccountTexts::windowFailed());
        return;
    }
    beginSignIn(Provider::google);
    m_signIn->state = *state;
    m_signIn->pkce = *pkce;
    // Kept because the token request has to repeat the address the authorize page was given.
    m_signIn->redirectUri = loopback->redirectUri();
    // Connected before the browser opens, so that a quick answer isn't missed.
    connect(loopback.get(), &LoopbackRedirect::answered, this, &AccountService::googleAnswered);
    m_signIn->loopback = std::move(loopback);
    const QUrl url = GoogleOAuth::authorizeUrl(m_setup.endpoints.googleAuthorize, m_setup.endpoints.googleClientId,
                                               m_signIn->redirectUri, pkce->challenge, *state);
    if (!m_setup.browser->open(url)) {
        endSignIn();
        setLastError(AccountTexts::windowFailed());
    }
}

void AccountService::googleAnswered(const QUrl& request)
{
    // An answer that comes after a cancel or the time limit finds no Google sign-in and is
    // ignored.
    if (!m_signIn || m_signIn->provider != Provider::google)
        return;
    const QUrlQuery query(request);
    // An error is looked for first, so an answer carrying both an error and a code counts as
    // refused.
    if (query.hasQueryItem(QStringLiteral("error"))) {
        const QString error = query.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded);
        endSignIn();
        // Declining on Google's page is the person's choice, like closing the window.
        if (error != u"access_denied")
            setLastError(AccountTexts::googleFailed());
        return;
    }
    const std::optional<QString> code = GoogleOAuth::code(request);
    if (!code || code->isEmpty()) {
        endSignIn();
        setLastError(AccountTexts::googleNoCode());
        return;
    }
    finishGoogle(*code);
}

void AccountService::finishGoogle(const QString& code)
{
    const AccountEndpoints& e = m_setup.endpoints;
    QList<QPair<QString, QString>> fields{{QStringLiteral("client_id"), e.googleClientId}};
    // Left out entirely when not configured, not sent as an empty field.
    if (!e.googleClientSecret.isEmpty())
        fields.append({QStringLiteral("client_secret"), e.googleClientSecret});
    // The verifier is the secret half of the challenge sent to the authorize page; it shows that
    // whoever redeems the code also started the sign-in.
    fields.append({{QStringLiteral("code"), code},
                   {QStringLiteral("code_verifier"), m_signIn->pkce.verifier},
                   {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                   {QStringLiteral("redirect_uri"), m_signIn->redirectUri}});
    QNetworkRequest request = ServiceRequest::make(e.googleToken, QString(), exchangeTimeoutMs);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    // Captured by value, since m_signIn may be gone or belong to another attempt when the reply
    // arrives.
    const quint64 serial = m_signIn->serial;
    m_signIn->reply = send("POST", request, OAuthCommon::formEncode(fields), [this, serial](const HttpResult& r) {
        if (!m_signIn || m_signIn->serial != serial)
            return;
        if (!r.answered) {
            qCWarning(lcAccounts, "Corvantis: Google's token endpoint: %s", qPrintable(HttpCall::describe(r)));
            endSignIn();
            setLastError(AccountTexts::googleUnreachable());
            return;
        }
        if (r.status != 200) {
            qCWarning(lcAccounts, "Corvantis: Google's token endpoint: %s", qPrintable(HttpCall::describe(r)));
            endSignIn();
            setLastError(AccountTexts::googleExchangeFailed());
            return;
        }
        const std::optional<GoogleOAuth::TokenResponse> reply = GoogleOAuth::parseTokenResponse(r.body);
        // A 200 whose body can't be read is shown like no answer at all, while a readable one
        // without an ID token counts as a failed exchange.
        if (!reply) {
            endSignIn();
            setLastError(AccountTexts::googleUnreachable());
            return;
        }
        if (!reply->idToken || reply->idToken->isEmpty()) {
            endSignIn();
            setLastError(AccountTexts::googleExchangeFailed());
            return;
        }
        // The attempt stays open: the next request uses the same serial, still counts as busy and
        // can still be cancelled.
        exchangeIdToken(*reply->idToken);
    });
}

void AccountService::exchangeIdToken(const QString& idToken)
{
    const QNetworkRequest request = ServiceRequest::makeJson(
        serviceUrl({QStringLiteral("v1"), QStringLiteral("auth"), QStringLiteral("google")}), QString(), exchangeTimeoutMs);
    const QByteArray body = StrictJson::compact(QJsonObject{{QStringLiteral("id_token"), idToken}});
    const quint64 serial = m_signIn->serial;
    // Replaces the finished code exchange as the reply that endSignIn aborts.
    m_signIn->reply = send("POST", request, body, [this, serial](const HttpResult& r) {
        if (!m_signIn || m_signIn->serial != serial)
            return;
        // Every outcome of this last request ends the attempt, so it is closed once here, after
        // the serial check and before any error or account is set.
        endSignIn();
        if (!r.answered) {
            qCWarning(lcAccounts, "Corvantis: the service's Google sign-in: %s", qPrintable(HttpCall::describe(r)));
            setLastError(AccountTexts::serverUnreachable());
            return;
        }
        if (r.status != 200) {
            qCWarning(lcAccounts, "Corvantis: the service's Google sign-in: %s", qPrintable(HttpCall::describe(r)));
            setLastError(AccountTexts::rejected());
            return;
        }
        const auto o = StrictJson::object(r.body);
        if (!o) {
            setLastError(AccountTexts::serverUnreachable());
            return;
        }
        StrictJson::Reader reader(*o);
        Account account;
        account.token = reader.text(QStringLiteral("token"));
        // The service's reply spells this key user_id, while the saved account uses userID, so
        // Account::fromJson can't read this body.
        account.userId = reader.text(QStringLiteral("user_id"));
        account.email = reader.optionalText(QStringLiteral("email"));
        account.name = reader.optionalText(QStringLiteral("name"));
        if (!reader.ok()) {
            setLastError(AccountTexts::serverUnreachable());
            return;
        }
        // An empty token or user id, or one with "|" (which would run into another user's
        // sync keys), is no session we can keep.
        if (!account.isUsable()) {
            setLastError(AccountTexts::googleInvalid());
            return;
        }
        adopt(account);
    });
}

void AccountService::adopt(const Account& account)
{
    // Copied first because setAccount overwrites it. Another user id announces that the old
    // account is being forgotten, while m_account still holds it. The same user with a new token
    // skips that, but the old token is still signed out below.
    const std::optional<Account> previous = m_account;
    if (previous && previous->userId != account.userId)
        emit forgettingAccount(previous->userId);
    // Memory comes before the keyring, so a failed save leaves the person signed in for this run.
    setAccount(account);
    saveSession(account);
    // The session this sign-in replaces would otherwise stay open on the service.
    if (previous && previous->token != account.token)
        sendSignOut(previous->token);
}

void AccountService::saveSession(const Account& account)
{
    QPointer<AccountService> self(this);
    m_item->save(account.toJson(), [self](const SecretStatus& status) {
        // The account in memory is left as it is on failure; only the error text tells that the
        // session wasn't kept.
        if (!self || status.ok())
            return;
        qCWarning(lcAccounts, "Corvantis: couldn't save the session in the keyring (%s)", qPrintable(status.error));
        self->setLastError(status.code == SecretStatus::Code::unavailable ? AccountTexts::noKeyring()
                                                                          : AccountTexts::keyringSaveFailed());
    });
}

} // namespace corvantis
