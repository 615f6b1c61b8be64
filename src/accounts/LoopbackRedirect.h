#pragma once

#include <QHash>
#include <QObject>
#include <QTcpServer>
#include <QUrl>

class QTcpSocket;

namespace corvantis {

// The address Google sends the browser back to: a small HTTP listener on 127.0.0.1 at a random
// port. Only a request for "/" whose state matches this sign-in's counts; anything else (a
// favicon fetch, a probe, a request with a wrong or missing state) is answered with an error
// and the listener keeps waiting, so nothing but the real answer can use up the sign-in.
class LoopbackRedirect : public QObject {
    Q_OBJECT
public:
    LoopbackRedirect(QString state, QObject* parent = nullptr);
    ~LoopbackRedirect() override;

    bool listen();
    void close();
    // "http://127.0.0.1:<port>/"
    QString redirectUri() const;

    static constexpr qsizetype maxRequestBytes = 8192;
    static constexpr int requestTimeLimitMs = 10000;

signals:
    // The request that carried our state, as the URL it asked for: it holds "code" or "error".
    void answered(const QUrl& request);

private:
    void accept();
    void read(QTcpSocket* socket);
    void reply(QTcpSocket* socket, int status, const QByteArray& reason, const QString& message);

    QString m_state;
    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    bool m_done = false;
};

} // namespace corvantis
