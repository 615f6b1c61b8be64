#pragma once

#include "accounts/SecretStore.h"

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

namespace corvantis {

struct KeyringFunctions;

// The desktop keyring over the freedesktop Secret Service. The work is done by the module
// `keyring` (KeyringFunctions), loaded on another thread at the first call, so the program
// starts without libsecret and GIO and its first window never waits for them; calls made
// meanwhile wait their turn. Without the module every call answers `unavailable`, as a desktop
// with no keyring running does: a session then lasts until the app quits. Nothing is ever
// written elsewhere.
class SecretServiceStore : public QObject, public SecretStore {
    Q_OBJECT
public:
    using Loader = const KeyringFunctions* (*)();

    // `loader` finds the module, on another thread; tests hand in one that finds none.
    explicit SecretServiceStore(QObject* parent = nullptr);
    explicit SecretServiceStore(Loader loader, QObject* parent = nullptr);
    ~SecretServiceStore() override;

    void list(const QString& service, ListDone done) override;
    void add(const QString& service, const SecretItem& item, const QString& label, Done done) override;
    void remove(const QString& service, const QString& key, Done done) override;

private:
    enum class Stage { idle, loading, loaded };
    // Runs `call` with the module's keyring (nullptr when there is no module) once it is
    // loaded: at once when it is, else in turn when the loading is done.
    void withKeyring(std::function<void(SecretStore*)> call);
    void loaded(const KeyringFunctions* functions);
    // Answers `unavailable` later on this thread, never from inside the call.
    void refuse(std::function<void(const SecretStatus&)> answer);

    Loader m_loader;
    Stage m_stage = Stage::idle;
    std::unique_ptr<SecretStore> m_keyring;
    std::vector<std::function<void(SecretStore*)>> m_waiting;
    // Whether this store still exists when the loading thread reports back.
    std::shared_ptr<int> m_life = std::make_shared<int>(0);
};

} // namespace corvantis
