#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace corvantis {

// The signed-in account: the service's bearer token, the user id the service knows us by
// (the key of per-user sync state), and what it told us of the person. Kept in the keyring
// as one small JSON object.
struct Account {
    QString token;
    QString userId;
    std::optional<QString> email;
    std::optional<QString> name;

    friend bool operator==(const Account&, const Account&) = default;

    // Token and user id both fit to send and to key state with.
    bool isUsable() const;

    // {"token","userID"} always, "email" and "name" only when present (never null).
    QByteArray toJson() const;
    // Needs "token" and "userID" as strings; "email" and "name" may be missing or null.
    // Other keys are ignored. Anything else, or an unusable token or user id, reads as nothing.
    static std::optional<Account> fromJson(const QByteArray& bytes);
};

} // namespace corvantis
