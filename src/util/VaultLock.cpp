#include "util/VaultLock.h"

#include "util/SharedFile.h"
#include "util/SupportPaths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

namespace corvantis {
namespace {

QString lockFolder()
{
    QString root = qEnvironmentVariable("XDG_STATE_HOME");
    if (root.isEmpty() || !QDir::isAbsolutePath(root))
        root = SupportPaths::home() + QStringLiteral("/.local/state");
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
    return lockFolder() + u'/' + QString::fromLatin1(hash) + QStringLiteral(".lock");
}

VaultLock::VaultLock(const QString& vaultDir, int waitMs)
{
    const QString path = lockPath(vaultDir);
    SharedFile::ensureFolder(QFileInfo(path).absolutePath());
    m_lock = std::make_unique<SharedFile::Lock>(path, waitMs);
}

VaultLock::~VaultLock() = default;

bool VaultLock::held() const
{
    return m_lock && m_lock->held();
}

} // namespace corvantis
