#pragma once

#include <QObject>
#include <QString>
#include <optional>

namespace corvantis {

// The signed-in account as the service's clients need it.
struct ServiceSession {
    QString userId;
    QString token;

    friend bool operator==(const ServiceSession&, const ServiceSession&) = default;
};

// Where clients of the service (calls, reminders, sync, co-workers) learn whether someone is
// signed in and with which token. The account service is the real source; tests use a fixed
// one. Kept below the clients so none of them depends on the account code itself.
class SessionSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Nothing when signed out.
    virtual std::optional<ServiceSession> session() const = 0;

    // A request made with `token` was refused as a dead session (401/410): the source forgets
    // the account, but only while `token` is still the one signed in.
    virtual void reportDeadSession(const QString& token) = 0;

signals:
    void sessionChanged();
};

// A session set by hand: tests, and the app before any account code is wired.
class FixedSessionSource : public SessionSource {
    Q_OBJECT
public:
    using SessionSource::SessionSource;

    std::optional<ServiceSession> session() const override { return m_session; }
    void reportDeadSession(const QString& token) override;
    void setSession(std::optional<ServiceSession> session);

private:
    std::optional<ServiceSession> m_session;
};

} // namespace corvantis
