#include "util/SharedFile.h"

#include "util/FdIo.h"
#include "util/Text.h"
#include "util/TurnLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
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

// What a lock file guards, for a message: the data file of a sidecar, the folder of a ".lock".
QString guarded(const QString& lockPath)
{
    const QFileInfo info(lockPath);
    if (info.fileName() == u".lock")
        return info.absolutePath();
    return lockPath.endsWith(u".lock") ? lockPath.chopped(5) : lockPath;
}

} // namespace

ReadResult read(const QString& path)
{
    ReadResult r;
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) {
        r.status = errno == ENOENT || errno == ENOTDIR ? ReadResult::Status::missing : ReadResult::Status::unreadable;
        r.error = describe(errno);
        return r;
    }
    r.status = ReadResult::Status::unreadable;
    // Looked at before opening, and what was opened again after: a pipe put there in between
    // would otherwise hold the reader until someone writes to it.
    if (!S_ISREG(st.st_mode)) {
        r.error = S_ISDIR(st.st_mode) ? describe(EISDIR) : QStringLiteral("Not a regular file");
        return r;
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        r.status = errno == ENOENT ? ReadResult::Status::missing : ReadResult::Status::unreadable;
        r.error = describe(errno);
        return r;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        r.error = QStringLiteral("Not a regular file");
        ::close(fd);
        return r;
    }
    // Read straight into the result: the agents' hooks read a log of a megabyte or more on
    // every tool use, and a copy through a buffer was a good share of their time. A file that
    // grew since fstat() keeps being read in steps.
    QByteArray bytes(qsizetype(st.st_size) + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size())
            bytes.resize(filled + std::max<qsizetype>(filled / 2, 64 * 1024));
        const ssize_t n = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            r.error = describe(errno);
            ::close(fd);
            return r;
        }
        if (n == 0)
            break;
        filled += n;
    }
    bytes.truncate(filled);
    ::close(fd);
    r.status = ReadResult::Status::read;
    r.bytes = std::move(bytes);
    return r;
}

std::optional<QString> readUtf8(const QString& path)
{
    const ReadResult r = read(path);
    return r.ok() ? Text::strictUtf8(r.bytes) : std::nullopt;
}

std::optional<QStringList> readLines(const QString& path)
{
    const ReadResult read = SharedFile::read(path);
    if (read.missing())
        return QStringList();
    const auto text = read.ok() ? Text::strictUtf8(read.bytes) : std::nullopt;
    if (!text)
        return std::nullopt;
    return Text::splitLines(*text);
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

bool replace(const QString& path, const QByteArray& bytes, QString* error, Flush flush)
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
    const bool written = FdIo::writeAll(fd, bytes.constData(), std::size_t(bytes.size()))
                         && (flush == Flush::toPageCache || ::fsync(fd) == 0);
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

bool lockDescriptor(int fd, int waitMs)
{
    return TurnLock::poll(fd, waitMs);
}

bool lockInTurn(int fd, int waitMs, const QString& roomPath)
{
    ensureFolder(QFileInfo(roomPath).absolutePath());
    return TurnLock::take(fd, waitMs, QFile::encodeName(roomPath).constData());
}

Lock::Lock(const QString& lockPath, int waitMs)
{
    QString folderError;
    if (!ensureFolder(QFileInfo(lockPath).absolutePath(), &folderError)) {
        m_error = folderError;
        return;
    }
    const QByteArray p = QFile::encodeName(lockPath);
    const int fd = ::open(p.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        setError(&m_error, QStringLiteral("cannot lock ") + lockPath, errno);
        return;
    }
    if (lockInTurn(fd, waitMs, room(lockPath))) {
        m_fd = fd;
        return;
    }
    const int why = errno;
    ::close(fd);
    m_busy = why == EWOULDBLOCK || why == EINTR;
    if (m_busy)
        m_error = QStringLiteral("another program is writing ") + guarded(lockPath);
    else
        setError(&m_error, QStringLiteral("cannot lock ") + lockPath, why);
}

Lock::~Lock()
{
    if (m_fd >= 0)
        ::close(m_fd); // closing releases the lock
}

} // namespace corvantis::SharedFile
