#include "vault/VaultFolder.h"

#include "util/SharedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace corvantis {

VaultFolder VaultFolder::fromEnvironment()
{
    const QString given = qEnvironmentVariable("CORVANTIS_VAULT");
    if (!given.isEmpty())
        return {given, StoreMode::scratch};
    return {QDir::homePath() + QStringLiteral("/scheduler"), StoreMode::local};
}

QString VaultFolder::path(const QString& document) const
{
    return QDir(root).filePath(document);
}

namespace {

bool existsAt(const QString& path, bool followLinks)
{
    struct stat st {};
    const QByteArray name = QFile::encodeName(path);
    return (followLinks ? ::stat(name.constData(), &st) : ::lstat(name.constData(), &st)) == 0;
}

} // namespace

std::optional<QString> VaultFolder::readText(const QString& file)
{
    return SharedFile::readUtf8(file);
}

VaultFolder::FileStatus VaultFolder::status(const QString& file)
{
    const QFileInfo info(file);
    const QString placeholder = info.dir().filePath(u'.' + info.fileName() + QStringLiteral(".icloud"));
    if (existsAt(placeholder, false))
        return FileStatus::unreadable;
    if (!existsAt(file, true))
        return FileStatus::missing;
    return readText(file) ? FileStatus::present : FileStatus::unreadable;
}

} // namespace corvantis
