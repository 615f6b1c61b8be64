#pragma once

#include "update/InstallLayout.h"
#include "update/UpdateManifest.h"
#include "update/UpdateStatus.h"

#include <QDateTime>
#include <QFutureWatcher>
#include <QList>
#include <QLockFile>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

namespace corvantis {

class UpdateDownload;

// The app's self-updater, one per app, on the main thread. It reads the update feed, keeps the
// last manifest it could read, and installs a newer release into the per-user install:
// download over https within a byte and time limit, SHA-256 against the feed, the release key's
// Ed25519 signature over version and digest, unpack into versions/<version>.partial with
// nothing leading out, rename to versions/<version>, point `current` at it with one rename,
// keep the previous release, and restart through corvantis-relaunch once this process has
// ended. Every outcome other than quitting is a `status`; nothing installed is touched unless
// every check passed.
class UpdateChecker : public QObject {
    Q_OBJECT
public:
    struct Config {
        QUrl feedUrl;                  // empty: the service's base URL + /v1/mac/latest, read at each check
        QString runningVersion;        // what this build is
        QString executablePath;        // the running executable, links resolved
        qint64 processId = 0;          // the process the relaunch waits for
        QByteArray publicKey;          // raw Ed25519 key that signs releases; empty: never installs
        QList<QSslCertificate> trustedCertificates; // non-empty: trust only these (tests)
        QString relauncher;            // corvantis-relaunch
        std::function<void()> quit;    // asks the application to quit
        QString osVersion;             // the running kernel, "6.1.0"
        qint64 maxDownloadBytes = 512ll * 1024 * 1024;
        int downloadTotalMs = 20 * 60 * 1000;
        int downloadIdleMs = 30 * 1000;
        int feedTimeoutMs = 10 * 1000;
        int relaunchWaitMs = 30 * 1000; // how long the relaunch waits for this process to end
        int quitGraceMs = 10 * 1000;    // still running this long after asking to quit: the quit was refused
        qint64 checkIntervalMs = 6ll * 60 * 60 * 1000;
    };

    // The running app's settings: its build's version and key, /proc/self/exe, this process,
    // corvantis-relaunch beside the executable, QCoreApplication::quit.
    static Config defaultConfig();

    explicit UpdateChecker(QObject* parent = nullptr);
    explicit UpdateChecker(Config config, QObject* parent = nullptr);
    ~UpdateChecker() override;

    // The last manifest read from the feed; a failed check never clears it.
    const std::optional<UpdateManifest>& manifest() const { return m_manifest; }
    // When the last check that ran ended, successful or not.
    const std::optional<QDateTime>& lastCheckedAt() const { return m_lastCheckedAt; }
    bool isChecking() const { return m_checking; }
    // The last check that ran could not read the feed (no answer, another status, an answer
    // that is no manifest). The app says so once in its own status instead of logging every try.
    bool lastCheckFailed() const { return m_lastCheckFailed; }
    const UpdateStatus& status() const { return m_status; }

    // The running build's version ("0.0.0" when the build's isn't SemVer), the release that
    // starts next (the running one unless an install swapped it), and the kernel's version.
    QString currentVersion() const;
    QString installedVersion() const;
    QString osVersion() const { return m_config.osVersion; }
    InstallKind installKind() const { return m_layout.kind(); }
    // Computed on each read from the manifest, the running and installed versions, the kernel
    // and how this copy was installed.
    UpdateGate gate() const;

    // The badge's line for a newer release this copy can't install itself; empty otherwise.
    // "Version 1.49.0 is out — update it through your package manager"
    QString elsewhereHint() const;

    // Reads the feed once; returns at once while a check is in flight. With `clearingFailure` a
    // successful read turns a failed status back to idle, unless the failure was a checksum,
    // signature, version or archive refusal: those stay until the next install attempt.
    void check(bool clearingFailure);

    // Checks now (clearing a failure as above), then again `checkIntervalMs` after each check
    // ends, counting time the machine slept. The main window runs this while it is shown.
    void startChecking();
    void stopChecking();

    // Installs the manifest's release; returns at once, the outcome arrives as `status`. Does
    // nothing while an install is under way.
    void installUpdate();

    // Points `current` back at the previous release; the running process keeps the code it
    // has, so the status then asks for a restart. Empty when done, else why not.
    QString rollBack();

signals:
    void manifestChanged();
    void lastCheckedAtChanged();
    void checkingChanged(bool checking);
    void statusChanged(const corvantis::UpdateStatus& status);
    void checkFinished();
    // After any of the above, and whenever the gate may read differently.
    void changed();

private:
    struct Install;
    struct Unpacked {
        bool ok = false;
        QString sentence;
        bool tampered = false;
        QString detail;
    };

    void setStatus(const UpdateStatus& status);
    void endCheck(bool failed);
    // A feed record whose version isn't strict SemVer: unreadable, and said in the status.
    void unreadableFeedVersion();
    static UpdateStatus feedVersionFailure();
    void onDownloaded(bool ok, const QString& sentence, const QByteArray& digest);
    void onUnpacked(const Unpacked& result);
    void failInstall(const QString& sentence, bool tampered, const QString& detail = {});
    void finishInstall();
    void relaunch(const QString& version, const QString& executable);
    QSslConfiguration sslConfiguration() const;
    static Unpacked unpack(const QString& archive, const InstallLayout& layout, const UpdateManifest& manifest);

    Config m_config;
    InstallLayout m_layout;
    QNetworkAccessManager m_network;
    std::optional<UpdateManifest> m_manifest;
    std::optional<QDateTime> m_lastCheckedAt;
    bool m_checking = false;
    bool m_lastCheckFailed = false;
    UpdateStatus m_status;
    std::unique_ptr<Install> m_install;
    QFutureWatcher<Unpacked> m_unpacking;
    QTimer m_schedule;
    qint64 m_lastCheckEndBootMs = -1;
    bool m_scheduled = false;
    QTimer m_quitGrace;
};

} // namespace corvantis
