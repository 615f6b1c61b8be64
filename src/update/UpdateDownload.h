#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QString>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

namespace corvantis {

// Streams one release archive to a file, hashing each chunk as it is written, so the archive is
// never held in memory whole. The server is held to limits it can't stretch: no more bytes than
// it announced or than `maxBytes`, however it frames the answer, and no longer than `totalMs`
// in all, however slowly it trickles (`idleMs` ends a transfer that stops moving).
class UpdateDownload : public QObject {
    Q_OBJECT
public:
    struct Limits {
        qint64 maxBytes = 0;
        int totalMs = 0;
        int idleMs = 0;
    };

    struct Outcome {
        bool ok = false;
        QString sentence;     // why it failed, in the updater's words
        QByteArray sha256;    // the digest of what was written, when ok
        qint64 bytes = 0;
    };

    UpdateDownload(QNetworkAccessManager* network, const QUrl& url, const QString& filePath, Limits limits,
                   const QSslConfiguration& ssl, QObject* parent = nullptr);
    ~UpdateDownload() override;

    // Starts the transfer; `finished` follows exactly once, also when it can't start.
    void start();

signals:
    void progress(double fraction);
    void finished(const corvantis::UpdateDownload::Outcome& outcome);

private:
    void onMetaData();
    void onReadyRead();
    void onFinished();
    void stop(const QString& sentence);
    void finish(Outcome outcome);
    bool statusIsOk();

    QNetworkAccessManager* m_network;
    QUrl m_url;
    QFile m_file;
    Limits m_limits;
    QSslConfiguration m_ssl;
    QPointer<QNetworkReply> m_reply;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    QTimer m_deadline;
    qint64 m_expected = -1;
    qint64 m_received = 0;
    int m_lastPercent = -1;
    QString m_stopReason;
    bool m_done = false;
};

} // namespace corvantis
