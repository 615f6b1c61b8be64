#pragma once

#include "accounts/SecretStore.h"

#include <QList>
#include <QObject>
#include <QTimer>
#include <functional>

namespace corvantis {

struct KeyringRead {
    enum class Status { found, missing, unavailable, failed };
    Status status = Status::missing;
    QByteArray data;
    QString error; // for the log; never a secret
};

// One named secret in the keyring (the account session, the GitHub token, the GitHub login).
//
// A save adds the new item first and only then removes the older ones, so a failed add never
// loses the credential that was there. A removal that fails (a locked keyring, a keyring
// gone away) is reported, remembered in a small marker file that names which item, if any,
// may stay, and retried: until it goes through, loading skips the items that should be gone,
// so a person who signed out is not signed in again by the next start.
class KeyringItem : public QObject {
    Q_OBJECT
public:
    // `pendingFolder`: where the markers of unfinished removals live; empty keeps them in
    // memory only.
    KeyringItem(SecretStore* store, QString service, QString label, QString pendingFolder,
                QObject* parent = nullptr);

    const QString& service() const { return m_service; }

    void load(std::function<void(const KeyringRead&)> done);
    // `done` tells whether the new value is stored; a failed tidy-up of older items is
    // reported through removalFailed and retried.
    void save(const QByteArray& data, std::function<void(const SecretStatus&)> done = {});
    // `done` tells whether every item is gone; on failure the removal is retried.
    void clear(std::function<void(const SecretStatus&)> done = {});

    bool removalPending() const;
    // Delays between retries of a failed removal; the last one repeats.
    void setRetryDelays(QList<int> ms) { m_retryDelays = std::move(ms); }

signals:
    void removalFailed(const QString& error);
    void removalDone();

private:
    using Step = std::function<void(std::function<void()> next)>;
    void enqueue(Step step);
    void runNext();
    // Removes every item but `keep` (all when empty); answers whether all removals went.
    void removeAllBut(const QString& keep, std::function<void(const SecretStatus&)> done);
    void removalFinished(const QString& keep, const SecretStatus& status);
    void scheduleRetry();
    void retry();

    std::optional<QString> pendingKeep() const;
    void setPendingKeep(const std::optional<QString>& keep);
    QString markerPath() const;

    SecretStore* m_store;
    QString m_service;
    QString m_label;
    QString m_pendingFolder;
    std::optional<QString> m_pendingInMemory;
    QList<Step> m_queue;
    bool m_running = false;
    QTimer m_retry;
    int m_retryCount = 0;
    bool m_failureReported = false;
    QList<int> m_retryDelays{5000, 30000, 120000, 600000};
    qint64 m_lastStamp = 0;
};

} // namespace corvantis
