/*
 * Listens on the local machine for the browser's return from a sign-in page and hands its address
 * on through `answered`. Each connection gathers bytes in its own buffer until the request head is
 * complete, and then gets one short reply. Requests that are malformed, for another path or with
 * the wrong state are turned away without ending the wait. The first request with the matching
 * state closes the listener and is announced, even if it carries an error instead of a code.
 * listen() has to succeed before redirectUri() is used, as the port is not known earlier.
 */
#include "accounts/LoopbackRedirect.h"

#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

namespace corvantis {

LoopbackRedirect::LoopbackRedirect(QString state, QObject* parent) : QObject(parent), m_state(std::move(state))
{
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackRedirect::accept);
}

LoopbackRedirect::~LoopbackRedirect()
{
    close();
}

bool LoopbackRedirect::listen()
{
    // Port 0 lets the system pick a free one, and LocalHost keeps other machines from connecting.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

void LoopbackRedirect::close()
{
    m_server.close();
    // The keys are copied and the map emptied first, and each socket is disconnected from this
    // object before abort(), whose disconnected signal would otherwise run the handler that
    // changes the map.
    const auto sockets = m_buffers.keys();
    m_buffers.clear();
    for (QTcpSocket* s : sockets) {
        s->disconnect(this);
        s->abort();
        s->deleteLater();
    }
}

QString LoopbackRedirect::redirectUri() const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort());
}

void LoopbackRedirect::accept()
{
    // One newConnection signal may stand for several waiting connections, so all of them are
    // taken.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        m_buffers.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
        // A connection that never finishes its request does not hold the listener up.
        QTimer::singleShot(requestTimeLimitMs, socket, [socket] { socket->abort(); });
    }
}

void LoopbackRedirect::read(QTcpSocket* socket)
{
    auto it = m_buffers.find(socket);
    // A socket without a buffer has already been answered; whatever else it sends is ignored.
    if (it == m_buffers.end())
        return;
    it->append(socket->readAll());
    // The head may arrive in pieces, so the search runs over everything gathered so far. Without
    // the blank line the request waits for more, up to maxRequestBytes.
    const qsizetype end = it->indexOf("\r\n\r\n");
    if (end < 0) {
        if (it->size() > maxRequestBytes)
            reply(socket, 431, "Request Header Fields Too Large", QStringLiteral("That request is too large."));
        return;
    }
    const QByteArray head = it->left(end);
    // The head was copied out above; from here on the iterator is invalid and must not be used.
    m_buffers.erase(it);
    if (head.size() > maxRequestBytes) {
        reply(socket, 431, "Request Header Fields Too Large", QStringLiteral("That request is too large."));
        return;
    }
    // The request line has to split into exactly three parts, such as "GET", "/?state=a&code=b"
    // and "HTTP/1.1".
    const QList<QByteArray> parts = head.left(head.indexOf("\r\n") < 0 ? head.size() : head.indexOf("\r\n")).split(' ');
    if (parts.size() != 3 || !parts.at(2).startsWith("HTTP/1.")) {
        reply(socket, 400, "Bad Request", QStringLiteral("That is not a request Corvantis understands."));
        return;
    }
    if (parts.at(0) != "GET") {
        reply(socket, 405, "Method Not Allowed", QStringLiteral("That is not a request Corvantis understands."));
        return;
    }
    const QUrl target = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()) + QString::fromLatin1(parts.at(1)),
                             QUrl::StrictMode);
    // Browsers may also ask for things like an icon; those get a 404 and leave the wait untouched.
    if (!target.isValid() || target.path() != u"/") {
        reply(socket, 404, "Not Found", QStringLiteral("Nothing here."));
        return;
    }
    const QString state = QUrlQuery(target).queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
    // An empty state is refused on its own, so a listener made with an empty state could not be
    // matched by a request that has none.
    if (m_done || state.isEmpty() || state != m_state) {
        reply(socket, 400, "Bad Request", QStringLiteral("This is not the sign-in Corvantis is waiting for."));
        return;
    }
    m_done = true;
    const bool declined = QUrlQuery(target).hasQueryItem(QStringLiteral("error"));
    reply(socket, 200, "OK",
          declined ? QStringLiteral("Sign-in didn't go through. You can close this tab and return to Corvantis.")
                   : QStringLiteral("Corvantis has your answer. You can close this tab and return to the app."));
    // Only new connections stop here. The port is gone afterwards, which is why `target` was built
    // before this.
    m_server.close();
    emit answered(target);
}

void LoopbackRedirect::reply(QTcpSocket* socket, int status, const QByteArray& reason, const QString& message)
{
    m_buffers.remove(socket);
    const QByteArray body = "<!doctype html><meta charset=\"utf-8\"><title>Corvantis</title><p>"
        + message.toHtmlEscaped().toUtf8() + "</p>\n";
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    out += "Content-Type: text/html; charset=utf-8\r\n";
    out += "Cache-Control: no-store\r\n";
    out += "Referrer-Policy: no-referrer\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    out += body;
    // The answer is sent by the socket on its own: the listener may close (and go) at once
    // after the one answer it waited for, and the browser must still see the page.
    socket->disconnect(this);
    // Sockets from a QTcpServer are its children and would be destroyed with it, so the parent is
    // dropped and the socket deletes itself once disconnected or when the time limit passes.
    socket->setParent(nullptr);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(requestTimeLimitMs, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    socket->write(out);
    // Closes only after the written bytes have gone out, unlike abort(), which would discard them.
    socket->disconnectFromHost();
}

} // namespace corvantis
