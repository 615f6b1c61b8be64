#pragma once

#include "accounts/SecretStore.h"

#include <QHash>
#include <QObject>

namespace corvantis {

// A keyring that lives only as long as the object: for tests, which also use its switches
// to play a keyring that is missing, locked or failing.
class MemorySecretStore : public QObject, public SecretStore {
    Q_OBJECT
public:
    using QObject::QObject;

    void list(const QString& service, ListDone done) override;
    void add(const QString& service, const SecretItem& item, const QString& label, Done done) override;
    void remove(const QString& service, const QString& key, Done done) override;

    // No keyring at all: every call answers `unavailable`.
    void setUnavailable(bool on) { m_unavailable = on; }
    // The next `count` adds (or removes) fail; -1 fails all until set to 0.
    void failAdds(int count) { m_failAdds = count; }
    void failRemoves(int count) { m_failRemoves = count; }

    // What a test inspects or plants (an item written by something else).
    QList<SecretItem> items(const QString& service) const { return m_items.value(service); }
    void plant(const QString& service, const QByteArray& data);
    int calls() const { return m_calls; }

private:
    static bool take(int& counter);
    SecretStatus refusal(const char* what) const;

    QHash<QString, QList<SecretItem>> m_items;
    bool m_unavailable = false;
    int m_failAdds = 0;
    int m_failRemoves = 0;
    int m_calls = 0;
    qint64 m_planted = 0;
};

} // namespace corvantis
