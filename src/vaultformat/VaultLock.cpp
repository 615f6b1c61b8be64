/*
 * Gives one process at a time exclusive use of a vault folder through an advisory lock on a file
 * kept outside the vault. The constructor turns the folder into a lock file path, opens that file
 * and polls for the lock until it is held or the wait runs out. Failure leaves m_held unset and
 * throws nothing. The destructor releases what was taken.
 */
#include "vaultformat/VaultLock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <QFile>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace corvantis {
namespace {

QString stateRoot()
{
    QString root = qEnvironmentVariable("XDG_STATE_HOME");
    if (root.isEmpty() || !QDir::isAbsolutePath(root)) {
        QString home = qEnvironmentVariable("HOME");
        if (home.isEmpty())
            home = QDir::homePath();
        root = home + QStringLiteral("/.local/state");
    }
    return root + QStringLiteral("/corvantis/locks");
}

} // namespace

QString VaultLock::lockPath(const QString& vaultDir)
{
    // Two spellings of one folder must share one lock, so the resolved path is hashed; a vault
    // that does not exist yet is hashed by its cleaned absolute path.
    QString path = QFileInfo(vaultDir).canonicalFilePath();
    if (path.isEmpty())
        path = QDir::cleanPath(QFileInfo(vaultDir).absoluteFilePath());
    const QByteArray hash = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return stateRoot() + u'/' + QString::fromLatin1(hash) + QStringLiteral(".lock");
}

VaultLock::VaultLock(const QString& vaultDir, int waitMs)
{
    const QString path = lockPath(vaultDir);
    const QString folder = QFileInfo(path).absolutePath();
    QDir().mkpath(folder);
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    // Close-on-exec matters here: a program started meanwhile would otherwise inherit the
    // descriptor and could keep the lock alive.
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0)
        return;
    int waited = 0;
    for (;;) {
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
            m_held = true;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            return;
        // Only sleeps are counted, and a try comes first: waitMs 0 tries once, waitMs 12 tries at
        // 0, 5, 10 and 15.
        if (waited >= waitMs)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        waited += 5;
    }
}

VaultLock::~VaultLock()
{
    if (m_fd >= 0) {
        if (m_held)
            ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
    }
}

} // namespace corvantis
