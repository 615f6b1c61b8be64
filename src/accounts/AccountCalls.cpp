// The account service's calls on a session that exists: sign-out, forgetting a dead session,
// deletion and rename.
#include "accounts/AccountService.h"

#include "accounts/AccountTexts.h"
#include "accounts/HttpCall.h"
#include "accounts/KeyringItem.h"
#include "service/ServiceRequest.h"
#include "util/StrictJson.h"

#include <QJsonObject>
#include <QPointer>

namespace corvantis {

namespace {

constexpr int signOutTimeoutMs = 15000;
constexpr int accountCallTimeoutMs = 20000;

} // namespace

void AccountService::forget(const Account& account)
{
    emit forgettingAccount(account.userId);
    setAccount(std::nullopt);
    m_item->clear();
}

void AccountService::reportDeadSession(const QString& token)
{
    // A refusal that arrives late speaks only for the token its request carried: whoever is
    // signed in by then with another token stays signed in.
    if (m_account && !token.isEmpty() && m_account->token == token)
        forget(*m_account);
}

void AccountService::signOut()
{
    if (m_account) {
        const Account leaving = *m_account;
        sendSignOut(leaving.token);
        forget(leaving);
        return;
    }
    setAccount(std::nullopt);
    m_item->clear();
}

void AccountService::sendSignOut(const QString& token)
{
    if (!serviceUsable())
        return;
    const QNetworkRequest request = ServiceRequest::make(
        serviceUrl({QStringLiteral("v1"), QStringLiteral("auth"), QStringLiteral("signout")}), token, signOutTimeoutMs);
    send("POST", request, QByteArray(), [this](const HttpResult& r) {
        // 401 and 410 mean the service had already ended it.
        if (r.answered && ((r.status >= 200 && r.status < 300) || r.status == 401 || r.status == 410))
            return;
        qWarning("Corvantis: the sign-out request failed: %s", qPrintable(HttpCall::describe(r)));
        setLastError(AccountTexts::signOutFailed());
    });
}

void AccountService::deleteAccount(std::function<void(bool)> done)
{
    const auto finish = [done](bool ok) {
        if (done)
            done(ok);
    };
    if (!m_account) {
        finish(false);
        return;
    }
    if (!serviceUsable()) {
        setLastError(AccountTexts::serverUnreachable());
        finish(false);
        return;
    }
    const Account deleting = *m_account;
    const bool before = busy();
    ++m_callsInFlight;
    busyMayHaveChanged(before);
    const QNetworkRequest request = ServiceRequest::make(serviceUrl({QStringLiteral("v1"), QStringLiteral("me")}),
                                                         deleting.token, accountCallTimeoutMs);
    send("DELETE", request, QByteArray(), [this, deleting, finish](const HttpResult& r) {
        const bool before = busy();
        bool ok = false;
        if (!r.answered) {
            setLastError(AccountTexts::serverUnreachable());
        } else if (r.status == 204 || r.status == 410) {
            ok = true;
            // Only the deleted account is forgotten; if someone else signed in meanwhile,
            // they stay signed in.
            if (m_account && (m_account->token == deleting.token || m_account->userId == deleting.userId))
                forget(*m_account);
            else
                emit forgettingAccount(deleting.userId);
        } else if (r.status == 401) {
            setLastError(AccountTexts::deleteExpired());
        } else {
            setLastError(AccountTexts::deleteFailed());
        }
        if (!ok)
            qWarning("Corvantis: deleting the account failed: %s", qPrintable(HttpCall::describe(r)));
        --m_callsInFlight;
        busyMayHaveChanged(before);
        finish(ok);
    });
}

void AccountService::updateName(const QString& name, std::function<void(bool)> done)
{
    const auto finish = [done](bool ok) {
        if (done)
            done(ok);
    };
    if (!m_account) {
        finish(false);
        return;
    }
    if (!serviceUsable()) {
        setLastError(AccountTexts::serverUnreachable());
        finish(false);
        return;
    }
    const Account renaming = *m_account;
    const bool before = busy();
    ++m_callsInFlight;
    busyMayHaveChanged(before);
    const QNetworkRequest request = ServiceRequest::makeJson(serviceUrl({QStringLiteral("v1"), QStringLiteral("me")}),
                                                             renaming.token, accountCallTimeoutMs);
    const QByteArray body = StrictJson::compact(QJsonObject{{QStringLiteral("name"), name}});
    send("PATCH", request, body, [this, renaming, name, finish](const HttpResult& r) {
        const bool before = busy();
        const bool stillSignedIn = m_account && m_account->token == renaming.token;
        bool ok = false;
        if (!r.answered) {
            setLastError(AccountTexts::serverUnreachable());
        } else if (r.status == 200) {
            // A reply for an account that has since gone never brings it back.
            if (stillSignedIn) {
                Account renamed = *m_account;
                renamed.name = name;
                setAccount(renamed);
                saveSession(renamed);
                setLastError(QString());
                ok = true;
            }
        } else if (r.status == 401 || r.status == 410) {
            if (stillSignedIn) {
                reportDeadSession(renaming.token);
                setLastError(AccountTexts::sessionExpired());
            }
        } else {
            setLastError(AccountTexts::renameFailed());
        }
        if (!ok && r.status != 200)
            qWarning("Corvantis: saving the name failed: %s", qPrintable(HttpCall::describe(r)));
        --m_callsInFlight;
        busyMayHaveChanged(before);
        finish(ok);
    });
}

} // namespace corvantis
