#include "util/SharedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvantis::SharedFile {
namespace {

QString describe(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

void setError(QString* error, const QString& what, int err)
{
    if (error)
        *error = what + QStringLiteral(": ") + describe(err);
}

bool writeAll(int fd, const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

} // namespace

ReadResult read(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        ReadResult r;
        r.status = f.exists() ? ReadResult::Status::unreadable : ReadResult::Status::missing;
        return r;
    }
    ReadResult r;
    r.bytes = f.readAll();
    r.status = f.error() == QFileDevice::NoError ? ReadResult::Status::read : ReadResult::Status::unreadable;
    return r;
}

bool ensureFolder(const QString& path, QString* error)
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QStringList missing;
    QString at = clean;
    while (!QFileInfo(at).isDir()) {
        // Looked at afresh: another process may have made the folder since the line above,
        // and that is success, not "not a folder".
        const QFileInfo now(at);
        if (now.exists() && !now.isDir()) {
            setError(error, QStringLiteral("not a folder: ") + at, ENOTDIR);
            return false;
        }
        if (now.isDir())
            break;
        missing.prepend(at);
        const QString parent = QFileInfo(at).path();
        if (parent == at)
            break;
        at = parent;
    }
    for (const QString& folder : missing) {
        if (::mkdir(QFile::encodeName(folder).constData(), 0700) == 0)
            continue;
        const int err = errno;
        // Made by another process in the meantime: as good as made here.
        if (err == EEXIST && QFileInfo(folder).isDir())
            continue;
        setError(error, QStringLiteral("cannot create ") + folder, err == EEXIST ? ENOTDIR : err);
        return false;
    }
    return true;
}

bool replace(const QString& path, const QByteArray& bytes, QString* error)
{
    const QFileInfo info(path);
    if (!ensureFolder(info.absolutePath(), error))
        return false;
    QByteArray tmp = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName()
                                       + QStringLiteral(".XXXXXX"));
    const int fd = ::mkstemp(tmp.data()); // mode 0600
    if (fd < 0) {
        setError(error, QStringLiteral("cannot write beside ") + path, errno);
        return false;
    }
    const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    const int writeErrno = errno;
    if (::close(fd) != 0 || !written) {
        setError(error, QStringLiteral("cannot write ") + path, written ? errno : writeErrno);
        ::unlink(tmp.constData());
        return false;
    }
    if (::rename(tmp.constData(), QFile::encodeName(info.absoluteFilePath()).constData()) != 0) {
        setError(error, QStringLiteral("cannot replace ") + path, errno);
        ::unlink(tmp.constData());
        return false;
    }
    return true;
}

Lock::Lock(const QString& lockPath, int waitMs)
{
    const QByteArray p = QFile::encodeName(lockPath);
    const int fd = ::open(p.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    constexpr int stepMs = 5;
    for (int waited = 0;; waited += stepMs) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_fd = fd;
            return;
        }
        if ((errno != EWOULDBLOCK && errno != EINTR) || waited >= waitMs)
            break;
        QThread::msleep(stepMs);
    }
    ::close(fd);
}

Lock::~Lock()
{
    if (m_fd >= 0)
        ::close(m_fd); // closing releases the lock
}

} // namespace corvantis::SharedFile
