#pragma once

#include "accounts/Account.h"
#include "accounts/AccountSettings.h"
#include "accounts/GoogleOAuth.h"
#include "service/SessionSource.h"

#include <QList>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class QNetworkReply;

namespace corvantis {

class Browser;
class KeyringItem;
class LoopbackRedirect;
class SecretStore;
struct HttpResult;

// What the account service is built from. The app passes the keyring and the browser; tests
// pass fakes and point every address at 127.0.0.1.
struct AccountSetup {
    AccountEndpoints endpoints = AccountEndpoints::fromBuild();
    SecretStore* keyring = nullptr;   // required
    Browser* browser = nullptr;       // required
    // Where unfinished keyring removals are remembered; empty: the support folder's "keyring".
    QString pendingFolder;
    // A scratch vault (CORVANTIS_VAULT present, whatever its value) keeps its session in an
    // item of its own; unset asks the environment.
    std::optional<bool> scratch;
    int signInTimeLimitMs = 10 * 60 * 1000;
    QList<int> keyringRetryDelaysMs; // empty: the keyring item's own
};

// The app's one account service: the signed-in account, sign-in with Apple and Google through
// the system browser, the session kept in the keyring, and the account calls (sign-out,
// deletion, rename). It is the SessionSource every client of the service takes.
//
// Signals carry no secrets. Texts in lastError() are the system's own one-line messages.
class AccountService : public SessionSource {
    Q_OBJECT
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY accountChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)
    Q_PROPERTY(bool restoring READ restoring NOTIFY restoringChanged)
public:
    enum class Provider { none, apple, google };

    explicit AccountService(AccountSetup setup, QObject* parent = nullptr);
    ~AccountService() override;

    // The keyring items: the person's own, and the one a scratch vault uses instead.
    static const QString sessionItem;
    static const QString scratchSessionItem;
    // Callbacks longer than this are dropped unread.
    static constexpr qsizetype maxCallbackLength = 8192;

    const std::optional<Account>& account() const { return m_account; }
    bool signedIn() const { return m_account.has_value(); }
    bool busy() const { return m_signIn != nullptr || m_callsInFlight > 0; }
    QString lastError() const { return m_lastError; }
    // True until the saved session has been read from the keyring at start.
    bool restoring() const { return m_restoring; }
    // The way of signing in that is under way, if any.
    Provider signingIn() const;
    // Whether this build knows who it is to the provider (has its client id); a sign-in with one
    // it doesn't ends at once in "... isn't set up in this build".
    bool setUpFor(Provider provider) const;
    // This build knows who it is to at least one provider.
    bool signInConfigured() const;
    bool scratch() const { return m_scratch; }

    std::optional<QString> collabToken() const;
    std::optional<QString> collabUserId() const;

    // SessionSource
    std::optional<ServiceSession> session() const override;
    void reportDeadSession(const QString& token) override;

    // Both return at once; the outcome shows in account(), busy() and lastError(). Nothing
    // happens while busy().
    void signInWithApple();
    void signInWithGoogle();
    // Ends the sign-in under way without a message.
    void cancelSignIn();

    // The entry point for "corvantis:" URLs the desktop hands to the running app. The raw URL
    // is never logged or kept. True when it answered the Apple sign-in under way; a callback
    // with no sign-in waiting, the wrong state, or over maxCallbackLength is dropped.
    bool handleCallback(const QString& url);

    // Ends the session here at once and tells the service in the background.
    void signOut();
    // `done` gets true when the account is gone on the service.
    void deleteAccount(std::function<void(bool)> done = {});
    // Sends the name as given (trimming is the caller's); `done` gets true when it was taken.
    void updateName(const QString& name, std::function<void(bool)> done = {});

signals:
    void accountChanged();
    void busyChanged();
    void lastErrorChanged();
    void restoringChanged();
    // Emitted before an account is forgotten or replaced by another user's, so the sync engine
    // can clear that user's stored agreements first.
    void forgettingAccount(const QString& userId);

private:
    struct SignIn;

    void restore();
    void setAccount(std::optional<Account> account);
    void setLastError(const QString& text);
    void setRestoring(bool on);
    void busyMayHaveChanged(bool before);

    bool beginSignIn(Provider provider);
    void endSignIn();
    void signInTimedOut();
    void googleAnswered(const QUrl& request);
    void finishGoogle(const QString& code);
    void exchangeIdToken(const QString& idToken);
    void adopt(const Account& account);
    void forget(const Account& account);
    void saveSession(const Account& account);
    void sendSignOut(const QString& token);
    void accountCall(const QByteArray& verb, const QByteArray& body,
                     std::function<bool(const Account& sent, const HttpResult&)> settle,
                     std::function<void(bool)> done);

    QUrl serviceUrl(const QStringList& segments) const;
    bool serviceUsable() const;
    QNetworkReply* send(const QByteArray& verb, const QNetworkRequest& request, const QByteArray& body,
                        std::function<void(const HttpResult&)> done);

    AccountSetup m_setup;
    bool m_scratch = false;
    QNetworkAccessManager m_network;
    KeyringItem* m_item = nullptr;
    std::optional<Account> m_account;
    QString m_lastError;
    bool m_restoring = true;
    bool m_accountTouched = false;
    int m_callsInFlight = 0;
    std::unique_ptr<SignIn> m_signIn;
    QTimer m_signInLimit;
    quint64 m_signInSerial = 0;
};

} // namespace corvantis
