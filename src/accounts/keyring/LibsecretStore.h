#pragma once

#include "accounts/SecretStore.h"

#include <QObject>
#include <QTimer>
#include <memory>

namespace corvantis {

// The desktop keyring over the freedesktop Secret Service (libsecret), asynchronous. Where no
// secret service runs every call answers `unavailable`; nothing is ever written elsewhere.
// It lives in the module `keyring` (SecretServiceStore loads it), so libsecret and GIO are
// loaded when the keyring is first asked, not before the first window.
class LibsecretStore : public QObject, public SecretStore {
    Q_OBJECT
public:
    explicit LibsecretStore(QObject* parent = nullptr);
    ~LibsecretStore() override;

    void list(const QString& service, ListDone done) override;
    void add(const QString& service, const SecretItem& item, const QString& label, Done done) override;
    void remove(const QString& service, const QString& key, Done done) override;

    // Called by the GLib callbacks; public only so they can reach it.
    void callStarted();
    void callEnded();

private:
    // Keeps GLib's default context turning when Qt's event loop does not do that itself.
    QTimer m_pump;
    int m_inFlight = 0;
    bool m_glibLoop = false;
    std::shared_ptr<int> m_life = std::make_shared<int>(0);
};

} // namespace corvantis
