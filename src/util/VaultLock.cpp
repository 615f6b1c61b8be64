#include "util/VaultLock.h"

#include "util/SharedFile.h"
#include "util/SupportPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvantis {
namespace {

QString standInFor(const struct stat& folder)
{
    QString root = qEnvironmentVariable("XDG_STATE_HOME");
    if (root.isEmpty() || !QDir::isAbsolutePath(root))
        root = SupportPaths::home() + QStringLiteral("/.local/state");
    return root + QStringLiteral("/corvantis/locks/%1-%2.lock").arg(quint64(folder.st_dev)).arg(quint64(folder.st_ino));
}

} // namespace

QString VaultLock::standInPath(const QString& vaultDir)
{
    struct stat st {};
    if (::stat(QFile::encodeName(vaultDir).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return {};
    return standInFor(st);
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
    if (SharedFile::lockDescriptor(fd, waitMs)) {
        m_fd = fd;
        return;
    }
    const int why = errno;
    struct stat folder {};
    const bool known = ::fstat(fd, &folder) == 0;
    ::close(fd);
    if (why == EWOULDBLOCK || why == EINTR || !known)
        return;

    // NFS turns flock into a byte-range lock, which needs a descriptor open for writing, and
    // a folder cannot be opened so. Going unlocked there would lose concurrent edits.
    const QString standIn = standInFor(folder);
    SharedFile::ensureFolder(QFileInfo(standIn).absolutePath());
    const int lockFd = ::open(QFile::encodeName(standIn).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd < 0)
        return;
    if (SharedFile::lockDescriptor(lockFd, waitMs))
        m_fd = lockFd;
    else
        ::close(lockFd);
}

VaultLock::~VaultLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // closing releases the lock
}

} // namespace corvantis
