/*
 * Lets one process per folder and name serve requests, and passes the arguments of later starts to
 * it. claim() drives this: it tries the lock, then either listens on the socket or sends the
 * arguments through handOver(), retrying while the lock's holder gives no answer. On the listening
 * side acceptConnection() reads a request, answers it and emits received(). A request travels as
 * one line of JSON, the reply as "ok" or "bad". The lock must be held before listen() runs, since
 * that deletes whatever socket file is there.
 */
#include "platform/shell/SingleInstance.h"

#include "util/SupportPaths.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcInstance, "corvantis.instance")

namespace corvantis::platform {

namespace {

QByteArray encodeRequest(const QStringList& arguments)
{
    // Compact JSON escapes line breaks inside strings, so the newline added here is the only one
    // and marks the end: --open travels as ["--open"].
    return QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<QStringList> decodeRequest(const QByteArray& line)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    QStringList out;
    for (const QJsonValue& v : doc.array()) {
        // One element that isn't a string refuses the whole request; an empty array is valid and
        // gives an empty list.
        if (!v.isString())
            return std::nullopt;
        out << v.toString();
    }
    return out;
}

} // namespace

SingleInstance::SingleInstance(QString folder, QString name, QObject* parent)
    : QObject(parent), m_folder(folder.isEmpty() ? SupportPaths::runtimeFolder() : std::move(folder)),
      m_name(std::move(name))
{
}

SingleInstance::~SingleInstance()
{
    // The server closes before the lock goes, so the next process to take the lock doesn't find
    // this one still listening.
    if (m_server)
        m_server->close();
    if (m_lockFile >= 0)
        ::close(m_lockFile);
}

QString SingleInstance::socketPath() const
{
    return m_folder + u'/' + m_name + QStringLiteral(".sock");
}

QString SingleInstance::lockPath() const
{
    return m_folder + u'/' + m_name + QStringLiteral(".lock");
}

SingleInstance::Outcome SingleInstance::claim(const QStringList& arguments, int waitMs)
{
    // With an empty folder the paths would start at the file system's root, as in
    // "/corvantis.lock".
    if (m_folder.isEmpty() || !QDir().mkpath(m_folder))
        return Outcome::alone;
    // Looked at only after a failed attempt, so even a wait of 0 tries the holder once.
    const QDeadlineTimer deadline(waitMs);
    while (true) {
        switch (takeLock()) {
        case Lock::unusable:
            return Outcome::alone;
        case Lock::taken:
            // An instance of a version that locked differently may still be running and
            // listening: it keeps the requests. A socket file nobody listens on refuses at once.
            if (QFile::exists(socketPath()) && handOver(arguments, 500))
                return Outcome::handedOver;
            return listen() ? Outcome::primary : Outcome::alone;
        case Lock::held:
            break;
        }
        if (handOver(arguments, 500))
            return Outcome::handedOver;
        // The holder may still be starting (locked, not yet listening) or just quitting.
        if (deadline.hasExpired()) {
            qCWarning(lcInstance) << "Corvantis: another Corvantis holds the lock but does not answer";
            return Outcome::alone;
        }
        QThread::msleep(50);
    }
}

SingleInstance::Lock SingleInstance::takeLock()
{
    const QByteArray path = QFile::encodeName(lockPath());
    // The lock belongs to the open file: without O_CLOEXEC a program started from here would
    // inherit it and could keep the lock after this process ends.
    const int file = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (file < 0)
        return Lock::unusable;
    if (::flock(file, LOCK_EX | LOCK_NB) == 0) {
        m_lockFile = file;
        return Lock::taken;
    }
    // Saved first, because close() may overwrite errno.
    const int error = errno;
    ::close(file);
    return error == EWOULDBLOCK ? Lock::held : Lock::unusable;
}

bool SingleInstance::listen()
{
    m_server = new QLocalServer(this);
    // Only this user may connect; the folder is private to the user as well.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file left by a process that died would make listen() fail; we hold the lock,
    // so no live instance owns it.
    QLocalServer::removeServer(socketPath());
    if (!m_server->listen(socketPath())) {
        qCWarning(lcInstance) << "Corvantis: cannot listen for later starts:" << m_server->errorString();
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
    return true;
}

void SingleInstance::acceptConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->bytesAvailable() > maxRequestBytes) {
                socket->abort();
                return;
            }
            // A request may arrive in pieces; the next readyRead looks again.
            if (!socket->canReadLine())
                return;
            const auto request = decodeRequest(socket->readLine(maxRequestBytes));
            // The reply goes out before the signal, so the waiting start isn't held up by whatever
            // handles the request.
            socket->write(request ? "ok\n" : "bad\n");
            socket->flush();
            socket->disconnectFromServer();
            if (request)
                emit received(*request);
        });
    }
}

bool SingleInstance::handOver(const QStringList& arguments, int waitMs)
{
    // The waits block, so this works before an event loop runs. `waitMs` bounds each wait, not the
    // whole exchange.
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(waitMs))
        return false;
    socket.write(encodeRequest(arguments));
    if (!socket.waitForBytesWritten(waitMs))
        return false;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(waitMs))
            return false;
    }
    return socket.readLine(16).trimmed() == "ok";
}

} // namespace corvantis::platform
