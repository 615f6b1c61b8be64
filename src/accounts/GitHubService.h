#pragma once

#include "accounts/AccountSettings.h"
#include "accounts/GitHubOAuth.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

namespace corvantis {

class Browser;
class KeyringItem;
class Pacer;
class SecretStore;
struct HttpResult;

// The connection's state as the Log screen shows it.
struct GitHubState {
    enum class Kind { disconnected, awaitingCode, connected, failed };
    Kind kind = Kind::disconnected;
    GitHubOAuth::DeviceCode code;  // awaitingCode
    std::optional<QString> login;  // connected
    QString message;               // failed

    friend bool operator==(const GitHubState&, const GitHubState&) = default;
    static GitHubState disconnected() { return {}; }
    static GitHubState awaiting(const GitHubOAuth::DeviceCode& c) { return {Kind::awaitingCode, c, {}, {}}; }
    static GitHubState connected(std::optional<QString> login) { return {Kind::connected, {}, std::move(login), {}}; }
    static GitHubState failed(QString message) { return {Kind::failed, {}, {}, std::move(message)}; }
};

struct GitHubSetup {
    GitHubEndpoints endpoints = GitHubEndpoints::fromBuild();
    SecretStore* keyring = nullptr;  // required
    Browser* browser = nullptr;      // required, for the verification page
    Pacer* pacer = nullptr;          // the poll's waits; empty: the system's
    QString pendingFolder;           // as for the account service; empty: the support folder's "keyring"
    std::optional<bool> scratch;     // unset asks the environment for CORVANTIS_VAULT
    QList<int> keyringRetryDelaysMs;
};

// The GitHub connection and its contribution counts for the Log screen's year grid. The token
// comes from GitHub's device flow and is kept in the keyring with the login name; the counts
// live in memory only. Independent of the account service.
class GitHubService : public QObject {
    Q_OBJECT
public:
    explicit GitHubService(GitHubSetup setup, QObject* parent = nullptr);
    ~GitHubService() override;

    static const QString tokenItem;
    static const QString loginItem;
    // Longest a device code is polled, whatever GitHub says of its life.
    static constexpr qint64 maxCodeLifeSeconds = 1800;

    const GitHubState& state() const { return m_state; }
    const QMap<QString, int>& counts() const { return m_counts; }
    std::optional<QDateTime> lastFetched() const { return m_lastFetched; }
    bool loading() const { return m_loading; }
    bool restoring() const { return m_restoring; }
    // Whether this build knows who it is to GitHub (has its client id). Without it a
    // connection ends at once in "GitHub isn't set up in this build."; one made in an earlier
    // run still works, and can be ended.
    bool setUp() const { return !m_setup.endpoints.clientId.isEmpty(); }
    // A keyring problem the person should know of; empty when none.
    QString keyringNotice() const { return m_keyringNotice; }

    // Starts a device-flow run, cancelling any earlier one; returns at once.
    void connectAccount();
    // Stops the run under way; a working connection is kept.
    void cancelConnect();
    // Ends the connection: the token and login leave memory and the keyring, counts are
    // cleared. A failed removal from the keyring is reported and retried.
    void disconnectAccount();
    // Opens the code's verification page in the browser, only when it is an https address.
    bool openVerificationPage();
    static bool isOpenableVerificationUri(const QString& uri);

    // Fetches the counts when connected and the last fetch is missing or 6 hours old or more.
    void refreshIfStale();
    void refresh();

signals:
    void stateChanged();
    void countsChanged();
    void loadingChanged();
    void lastFetchedChanged();
    void restoringChanged();
    void keyringNoticeChanged();

private:
    struct TokenCheck {
        std::optional<QString> accessToken;
        bool transient = false; // GitHub could not be asked; the token is kept
    };
    using TokenWaiter = std::function<void(const TokenCheck&)>;
    struct PollRound;

    void restore();
    void setState(const GitHubState& s);
    void setLoading(bool on);
    void setKeyringNotice(const QString& text);

    void runDeviceFlow(QObject* run);
    void poll(QObject* run, std::shared_ptr<PollRound> round);
    void pollAnswered(QObject* run, std::shared_ptr<PollRound> round, const HttpResult& r);
    void connected(QObject* run, const GitHubOAuth::Token& token);

    void validToken(TokenWaiter done);
    void refreshFinished(const GitHubOAuth::Token& refreshed, const HttpResult& r);
    void forgetToken();
    void saveToken(const GitHubOAuth::Token& token);

    bool endpointsUsable() const;
    QNetworkReply* send(const QByteArray& verb, const QNetworkRequest& request, const QByteArray& body,
                        QObject* context, std::function<void(const HttpResult&)> done);

    GitHubSetup m_setup;
    std::unique_ptr<Pacer> m_ownPacer;
    Pacer* m_pacer = nullptr;
    bool m_scratch = false;
    QNetworkAccessManager m_network;
    KeyringItem* m_tokenItem = nullptr;
    KeyringItem* m_loginItem = nullptr;

    GitHubState m_state;
    QMap<QString, int> m_counts;
    std::optional<QDateTime> m_lastFetched;
    bool m_loading = false;
    bool m_restoring = true;
    bool m_touched = false;
    QString m_keyringNotice;

    std::optional<GitHubOAuth::Token> m_token;
    std::optional<QString> m_login;
    QPointer<QObject> m_run;
    bool m_fetching = false;
    bool m_refreshing = false;
    QList<TokenWaiter> m_refreshWaiters;
    // Bumped whenever the connection is replaced or ended, so late answers for the old one
    // change nothing.
    quint64 m_generation = 0;
};

} // namespace corvantis
