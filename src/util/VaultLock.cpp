#include "util/VaultLock.h"

#include "util/SharedFile.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace corvantis {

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
    if (SharedFile::lockDescriptor(fd, waitMs))
        m_fd = fd;
    else
        ::close(fd);
}

VaultLock::~VaultLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // closing releases the lock
}

} // namespace corvantis
