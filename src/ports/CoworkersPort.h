#pragma once

#include <QObject>
#include <QString>
#include <optional>

namespace corvantis {

class AccountsPort;
class ScheduleStore;

// What the app needs of the co-worker hand-off service: binding it to the account and the
// store once (it then polls every 60 s and reads agents' hand-off requests every 5 s), a poll
// now, and the count of unread hand-offs the Coworker row shows. Without the service: no
// co-workers, nothing unread.
class CoworkersPort : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void configure(AccountsPort& accounts, ScheduleStore& store) = 0;
    virtual void kick() = 0;
    virtual int unreadCount() const = 0;
    // What the windows say while hand-offs can't reach this computer; nothing once they can.
    virtual std::optional<QString> unavailableNote() const { return std::nullopt; }

signals:
    void unreadCountChanged();
};

class NoCoworkers final : public CoworkersPort {
    Q_OBJECT
public:
    using CoworkersPort::CoworkersPort;
    void configure(AccountsPort&, ScheduleStore&) override {}
    void kick() override {}
    int unreadCount() const override { return 0; }
    std::optional<QString> unavailableNote() const override
    {
        return QStringLiteral("Co-workers aren't connected yet: no hand-offs arrive here.");
    }
};

} // namespace corvantis
