/*
 * Forwards keyring calls to a store made by a separately loaded module. Each call passes through
 * withKeyring, which runs it directly once loading has ended and queues it before that; the first
 * call starts the loader on a pool thread. The result returns to the application's thread, where
 * loaded creates the keyring and runs the queue in order. With no module the forwarded calls get
 * nullptr and answer through refuse.
 */
#include "accounts/SecretServiceStore.h"

#include "accounts/KeyringFunctions.h"
#include "util/LoadableModule.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QThreadPool>

namespace corvantis {

namespace {

Q_LOGGING_CATEGORY(lcKeyring, "corvantis.accounts.keyring")

SecretStatus noModule()
{
    return SecretStatus{SecretStatus::Code::unavailable, QStringLiteral("the keyring module is missing")};
}

} // namespace

const KeyringFunctions* KeyringFunctions::load()
{
    // The module exports its table as a plain `const void*`, so both sides must be built with the
    // same KeyringFunctions.
    return static_cast<const KeyringFunctions*>(
        LoadableModule::functions("keyring", LoadableModule::Search::besideProgram));
}

SecretServiceStore::SecretServiceStore(QObject* parent) : SecretServiceStore(&KeyringFunctions::load, parent)
{
}

SecretServiceStore::SecretServiceStore(Loader loader, QObject* parent) : QObject(parent), m_loader(loader)
{
}

SecretServiceStore::~SecretServiceStore() = default;

void SecretServiceStore::withKeyring(std::function<void(SecretStore*)> call)
{
    if (m_stage == Stage::loaded) {
        call(m_keyring.get());
        return;
    }
    // Queued before the stage is checked, so the call that starts the loading waits in the same
    // line as those that follow.
    m_waiting.push_back(std::move(call));
    if (m_stage == Stage::loading)
        return;
    m_stage = Stage::loading;
    // The keyring is first asked while the app starts: libsecret and GIO load beside the first
    // window instead of ahead of it. The global pool is waited for when the app object goes.
    const std::weak_ptr<int> life = m_life;
    // The loader is copied into the task, so the pool thread never reads the store, which may be
    // destroyed meanwhile.
    QThreadPool::globalInstance()->start([this, life, loader = m_loader] {
        const KeyringFunctions* functions = loader();
        // Posted to the application object because `this` may be gone by then. The life check runs
        // on the application's thread, where the store must also be destroyed for the check to
        // hold.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [this, life, functions] {
            if (!life.expired())
                loaded(functions);
        }, Qt::QueuedConnection);
    });
}

void SecretServiceStore::loaded(const KeyringFunctions* functions)
{
    // Set before the queue runs, so a call made from inside a queued one goes straight through
    // instead of waiting for a load that is over.
    m_stage = Stage::loaded;
    if (functions)
        m_keyring = functions->secretService();
    else
        qCWarning(lcKeyring, "Corvantis: the keyring module is missing; a session lasts until the app quits");
    auto waiting = std::move(m_waiting);
    m_waiting.clear();
    for (auto& call : waiting)
        call(m_keyring.get());
}

void SecretServiceStore::refuse(std::function<void(const SecretStatus&)> answer)
{
    // Bound to this store: if it is destroyed first, the answer is dropped.
    QMetaObject::invokeMethod(this, [answer = std::move(answer)] { answer(noModule()); }, Qt::QueuedConnection);
}

void SecretServiceStore::list(const QString& service, ListDone done)
{
    // The lambda is mutable so it can move `done` out, which is sound because withKeyring runs
    // each call once.
    withKeyring([this, service, done = std::move(done)](SecretStore* keyring) mutable {
        if (keyring)
            keyring->list(service, std::move(done));
        else
            refuse([done = std::move(done)](const SecretStatus& status) { done(status, {}); });
    });
}

void SecretServiceStore::add(const QString& service, const SecretItem& item, const QString& label, Done done)
{
    withKeyring([this, service, item, label, done = std::move(done)](SecretStore* keyring) mutable {
        if (keyring)
            keyring->add(service, item, label, std::move(done));
        else
            refuse(std::move(done));
    });
}

void SecretServiceStore::remove(const QString& service, const QString& key, Done done)
{
    withKeyring([this, service, key, done = std::move(done)](SecretStore* keyring) mutable {
        if (keyring)
            keyring->remove(service, key, std::move(done));
        else
            refuse(std::move(done));
    });
}

} // namespace corvantis
