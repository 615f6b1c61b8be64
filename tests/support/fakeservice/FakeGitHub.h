#pragma once

#include "fakeservice/FakeService.h"

#include <QList>
#include <QMap>
#include <QString>

namespace corvantis::test {

// GitHub's device flow, token refresh, /user and GraphQL contribution calendar, played on a
// FakeService of its own (its base URL stands for both GitHub hosts):
//   POST /login/device/code, POST /login/oauth/access_token, GET /user, POST /graphql
class FakeGitHub {
public:
    explicit FakeGitHub(FakeService& server);

    // The device code handed out.
    QString userCode = QStringLiteral("WDJB-MJHT");
    QString verificationUri = QStringLiteral("https://github.com/login/device");
    qint64 interval = 5;
    qint64 expiresIn = 900;
    // Lifetime of issued access tokens in seconds; 0 issues tokens that do not expire (and no
    // refresh token).
    qint64 tokenLifetime = 0;
    QString login = QStringLiteral("octocat");
    // Days and counts the calendar reports.
    QMap<QString, int> days;

    // Answers of the token endpoint to device-code polls, in order; once used up the user
    // approves: a token is issued.
    void scriptPolls(QList<FakeReply> replies) { m_polls = std::move(replies); }
    static FakeReply pending();
    static FakeReply slowDown(std::optional<qint64> interval = std::nullopt);
    static FakeReply error(const QString& code);
    static FakeReply htmlError(int status);

    // Issues a token pair directly (as if a device flow had finished earlier).
    struct Issued {
        QString accessToken;
        QString refreshToken;
    };
    Issued issue(qint64 lifetimeSeconds);
    // Answers of the refresh grant, in order; once used up a valid refresh token is honoured.
    void scriptRefreshes(QList<FakeReply> replies) { m_refreshes = std::move(replies); }
    void revokeAccess(const QString& accessToken) { m_access.remove(accessToken); }

    int pollCount() const { return m_pollCount; }
    int refreshCount() const { return m_refreshCount; }
    QList<QByteArray> tokenBodies() const { return m_tokenBodies; }
    QString lastIssuedAccess() const { return m_lastAccess; }

private:
    FakeReply tokenReply();
    FakeReply calendar() const;

    FakeService& m_server;
    QList<FakeReply> m_polls;
    QList<FakeReply> m_refreshes;
    QSet<QString> m_deviceCodes;
    QSet<QString> m_access;
    QSet<QString> m_refresh;
    QList<QByteArray> m_tokenBodies;
    QString m_lastAccess;
    int m_pollCount = 0;
    int m_refreshCount = 0;
    int m_serial = 0;
};

} // namespace corvantis::test
