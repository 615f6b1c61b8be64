/*
 * Holds secrets in a hash from service name to items and plays a failing keyring on demand. Each
 * of list, add and remove counts itself, settles its result at once and posts the answer through a
 * zero timer, so the caller hears back only from the event loop. The timers are bound to this
 * object: destroying it drops answers still pending.
 */
#include "accounts/MemorySecretStore.h"

#include <QTimer>

namespace corvantis {

// Spends one planned failure: a counter of 2 gives true, true, then false, while -1 gives true and
// stays -1.
bool MemorySecretStore::take(int& counter)
{
    if (counter == 0)
        return false;
    if (counter > 0)
        --counter;
    return true;
}

SecretStatus MemorySecretStore::refusal(const char* what) const
{
    if (m_unavailable)
        return {SecretStatus::Code::unavailable, QStringLiteral("no keyring")};
    return {SecretStatus::Code::failed, QString::fromLatin1(what)};
}

void MemorySecretStore::list(const QString& service, ListDone done)
{
    ++m_calls;
    const SecretStatus status = m_unavailable ? refusal("") : SecretStatus::success();
    // Copied now, so the answer shows the items as they were at the call, even if they change
    // before it arrives.
    const QList<SecretItem> found = status.ok() ? m_items.value(service) : QList<SecretItem>();
    QTimer::singleShot(0, this, [done = std::move(done), status, found] { done(status, found); });
}

void MemorySecretStore::add(const QString& service, const SecretItem& item, const QString&, Done done)
{
    ++m_calls;
    SecretStatus status;
    // While unavailable, take is not reached, so planned failures are not used up.
    if (m_unavailable || take(m_failAdds))
        status = refusal("add refused");
    else
        m_items[service].append(item);
    QTimer::singleShot(0, this, [done = std::move(done), status] { done(status); });
}

void MemorySecretStore::remove(const QString& service, const QString& key, Done done)
{
    ++m_calls;
    SecretStatus status;
    if (m_unavailable || take(m_failRemoves)) {
        status = refusal("remove refused");
    } else {
        auto it = m_items.find(service);
        if (it != m_items.end()) {
            it->removeIf([&](const SecretItem& i) { return i.key == key; });
            if (it->isEmpty())
                m_items.erase(it);
        }
    }
    QTimer::singleShot(0, this, [done = std::move(done), status] { done(status); });
}

void MemorySecretStore::plant(const QString& service, const QByteArray& data)
{
    // Braces evaluate left to right, so the first planted item has key "planted-1" and stamp 1.
    m_items[service].append(SecretItem{QStringLiteral("planted-%1").arg(++m_planted), m_planted, data});
}

} // namespace corvantis
