#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

namespace corvantis {

// One secret as the keyring holds it: the item's service name groups it with the others of
// its kind, `key` tells one write from another, `stamp` orders writes.
struct SecretItem {
    QString key;
    qint64 stamp = 0;
    QByteArray data;
};

// How a keyring call went. `error` is a short description for the log: never a secret.
struct SecretStatus {
    enum class Code { ok, unavailable, failed };
    Code code = Code::ok;
    QString error;

    bool ok() const { return code == Code::ok; }
    static SecretStatus success() { return {}; }
};

// The desktop's keyring, asynchronous: every answer comes later on the main thread, never
// from inside the call. The real one is the Secret Service; tests use one in memory. There
// is no plaintext fallback anywhere behind this interface.
class SecretStore {
public:
    using ListDone = std::function<void(const SecretStatus&, const QList<SecretItem>&)>;
    using Done = std::function<void(const SecretStatus&)>;

    virtual ~SecretStore() = default;

    // Every item of `service`, with its data.
    virtual void list(const QString& service, ListDone done) = 0;
    // Adds an item beside any that exist; never replaces one.
    virtual void add(const QString& service, const SecretItem& item, const QString& label, Done done) = 0;
    // Removes the item of `service` with `key`; removing one that is not there is no failure.
    virtual void remove(const QString& service, const QString& key, Done done) = 0;
};

} // namespace corvantis
