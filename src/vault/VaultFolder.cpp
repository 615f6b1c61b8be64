#include "vault/VaultFolder.h"

#include "util/SharedFile.h"
#include "util/Text.h"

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

std::optional<QString> VaultFolder::readText(const QString& file)
{
    return SharedFile::readUtf8(file);
}

bool VaultFolder::hasPlaceholder(const QString& file)
{
    const QFileInfo info(file);
    const QString placeholder = info.dir().filePath(u'.' + info.fileName() + QStringLiteral(".icloud"));
    // Not followed: a placeholder is judged by being there, and a link standing in its place
    // says the download is not settled whether or not it leads anywhere.
    struct stat st {};
    return ::lstat(QFile::encodeName(placeholder).constData(), &st) == 0;
}

VaultFolder::Document VaultFolder::document(const QString& file)
{
    if (hasPlaceholder(file))
        return {FileStatus::unreadable, std::nullopt};
    // The document itself is followed: a link to a readable file is that file, a link that
    // leads nowhere is no file. Only "nothing there" is missing; anything else that stops the
    // read (a folder, a pipe, a loop of links, no permission) is unreadable, so no caller
    // writes over what it could not see.
    const SharedFile::ReadResult read = SharedFile::read(file);
    if (read.missing())
        return {FileStatus::missing, std::nullopt};
    std::optional<QString> text = read.ok() ? Text::strictUtf8(read.bytes) : std::nullopt;
    if (!text)
        return {FileStatus::unreadable, std::nullopt};
    return {FileStatus::present, std::move(text)};
}

VaultFolder::FileStatus VaultFolder::status(const QString& file)
{
    return document(file).status;
}

} // namespace corvantis
