#include "util/VaultLock.h"

#include "util/SharedFile.h"
#include "util/SupportPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvantis {
namespace {

QString keyedFor(const struct stat& folder, QStringView kind, QStringView suffix)
{
    QString root = qEnvironmentVariable("XDG_STATE_HOME");
    if (root.isEmpty() || !QDir::isAbsolutePath(root))
        root = SupportPaths::home() + QStringLiteral("/.local/state");
    return root + QStringLiteral("/corvantis/") + kind.toString()
        + QStringLiteral("/%1-%2").arg(quint64(folder.st_dev)).arg(quint64(folder.st_ino)) + suffix.toString();
}

QString standInFor(const struct stat& folder)
{
    return keyedFor(folder, u"locks", u".lock");
}

// Waiters queue in a room beside the stand-in, so a writer that keeps taking the lock back
// (an agent's server working through queued calls) cannot starve them.
bool lockInTurn(int fd, int waitMs, const struct stat& folder)
{
    return SharedFile::lockInTurn(fd, waitMs, keyedFor(folder, u"locks", u".waiting"));
}

} // namespace

QString VaultLock::keyedStatePath(const QString& vaultDir, QStringView folder, QStringView suffix)
{
    struct stat st {};
    if (::stat(QFile::encodeName(vaultDir).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return {};
    return keyedFor(st, folder, suffix);
}

QString VaultLock::standInPath(const QString& vaultDir)
{
    return keyedStatePath(vaultDir, u"locks", u".lock");
}

VaultLock::VaultLock(const QString& vaultDir, int waitMs)
{
    // A name-based lock file would have to agree on one spelling of the path before the
    // folder exists and after, and on one state folder between processes started with
    // different environments; the folder's own inode needs neither. A link that leads
    // nowhere is not followed into creating its target.
    QDir().mkpath(vaultDir);
    const int fd = ::open(QFile::encodeName(vaultDir).constData(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat folder {};
    const bool known = ::fstat(fd, &folder) == 0;
    if (known ? lockInTurn(fd, waitMs, folder) : SharedFile::lockDescriptor(fd, waitMs)) {
        m_fd = fd;
        return;
    }
    const int why = errno;
    ::close(fd);
    if (why == EWOULDBLOCK || why == EINTR) {
        m_busy = true;
        return;
    }
    if (!known)
        return;

    // NFS turns flock into a byte-range lock, which needs a descriptor open for writing, and
    // a folder cannot be opened so. Going unlocked there would lose concurrent edits.
    const QString standIn = standInFor(folder);
    SharedFile::ensureFolder(QFileInfo(standIn).absolutePath());
    const int lockFd = ::open(QFile::encodeName(standIn).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd < 0)
        return;
    if (SharedFile::lockDescriptor(lockFd, waitMs)) {
        m_fd = lockFd;
    } else {
        m_busy = errno == EWOULDBLOCK || errno == EINTR;
        ::close(lockFd);
    }
}

VaultLock::~VaultLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // closing releases the lock
}

} // namespace corvantis
