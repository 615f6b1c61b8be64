// The account service's calls on a session that exists: sign-out, forgetting a dead session,
// deletion and rename.
#include "accounts/AccountService.h"

#include "accounts/AccountLog.h"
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
        qCWarning(lcAccounts, "Corvantis: the sign-out request failed: %s", qPrintable(HttpCall::describe(r)));
        setLastError(AccountTexts::signOutFailed());
    });
}

// The deletion and the rename: each is sent with the account signed in when it starts, keeps
// the service busy while it is out, and answers `done` once.
void AccountService::accountCall(const QByteArray& verb, const QByteArray& body,
                                 std::function<bool(const Account& sent, const HttpResult&)> settle,
                                 std::function<void(bool)> done)
{
    const auto answer = [done](bool ok) {
        if (done)
            done(ok);
    };
    if (!m_account) {
        answer(false);
        return;
    }
    if (!serviceUsable()) {
        setLastError(AccountTexts::serverUnreachable());
        answer(false);
        return;
    }
    const Account sent = *m_account;
    const bool before = busy();
    ++m_callsInFlight;
    busyMayHaveChanged(before);
    const QUrl url = serviceUrl({QStringLiteral("v1"), QStringLiteral("me")});
    const QNetworkRequest request = body.isEmpty() ? ServiceRequest::make(url, sent.token, accountCallTimeoutMs)
                                                   : ServiceRequest::makeJson(url, sent.token, accountCallTimeoutMs);
    send(verb, request, body, [this, sent, settle = std::move(settle), answer](const HttpResult& r) {
        const bool before = busy();
        bool ok = false;
        if (!r.answered)
            setLastError(AccountTexts::serverUnreachable());
        else
            ok = settle(sent, r);
        if (!r.answered || (!ok && r.status != 200))
            qCWarning(lcAccounts, "Corvantis: the account call failed: %s", qPrintable(HttpCall::describe(r)));
        --m_callsInFlight;
        busyMayHaveChanged(before);
        answer(ok);
    });
}

void AccountService::deleteAccount(std::function<void(bool)> done)
{
    accountCall("DELETE", QByteArray(), [this](const Account& deleted, const HttpResult& r) {
        if (r.status == 204 || r.status == 410) {
            // Only the deleted account is forgotten; if someone else signed in meanwhile,
            // they stay signed in.
            if (m_account && (m_account->token == deleted.token || m_account->userId == deleted.userId))
                forget(*m_account);
            else
                emit forgettingAccount(deleted.userId);
            return true;
        }
        setLastError(r.status == 401 ? AccountTexts::deleteExpired() : AccountTexts::deleteFailed());
        return false;
    }, std::move(done));
}

void AccountService::updateName(const QString& name, std::function<void(bool)> done)
{
    const QByteArray body = StrictJson::compact(QJsonObject{{QStringLiteral("name"), name}});
    accountCall("PATCH", body, [this, name](const Account& renamed, const HttpResult& r) {
        const bool stillSignedIn = m_account && m_account->token == renamed.token;
        if (r.status == 200) {
            // A reply for an account that has since gone never brings it back.
            if (!stillSignedIn)
                return false;
            Account updated = *m_account;
            updated.name = name;
            setAccount(updated);
            saveSession(updated);
            setLastError(QString());
            return true;
        }
        if (r.status == 401 || r.status == 410) {
            // A refusal of an account that has since gone says nothing of the one signed in.
            if (stillSignedIn) {
                reportDeadSession(renamed.token);
                setLastError(AccountTexts::sessionExpired());
            }
            return false;
        }
        setLastError(AccountTexts::renameFailed());
        return false;
    }, std::move(done));
}

} // namespace corvantis
