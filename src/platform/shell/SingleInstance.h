#pragma once

#include <QObject>
#include <QStringList>
#include <memory>

class QLocalServer;

namespace corvantis::platform {

// One running app per user: the first start holds a lock and listens on a local socket in the
// per-user runtime folder; a later start hands its arguments to it over that socket and leaves.
// The lock is an flock(2) on the lock file, held by the open file for the life of the process:
// the system lets go of it when the process ends, however it ends, so nothing is written, synced
// or judged stale at start-up.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        primary,    // this process is the one instance; requests arrive through `received`
        handedOver, // the running instance took the arguments; this process should exit 0
        alone,      // neither worked (no usable folder): run without the guard
    };

    // `folder` empty: the per-user runtime folder.
    explicit SingleInstance(QString folder = {}, QString name = QStringLiteral("corvantis"),
                            QObject* parent = nullptr);
    ~SingleInstance() override;

    Outcome claim(const QStringList& arguments, int waitMs = 5000);
    QString socketPath() const;
    QString lockPath() const;

    // The largest request accepted; anything longer is dropped unread.
    static constexpr qint64 maxRequestBytes = 64 * 1024;

signals:
    void received(const QStringList& arguments);

private:
    bool listen();
    bool handOver(const QStringList& arguments, int waitMs);
    void acceptConnection();

    QString m_folder;
    QString m_name;
    enum class Lock { taken, held, unusable };
    Lock takeLock();

    int m_lockFile = -1;
    QLocalServer* m_server = nullptr;
};

} // namespace corvantis::platform
