#include "store/VaultFiles.h"

#include "util/Text.h"
#include "util/VaultWrite.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvantis::VaultFiles {

Read read(const QString& path)
{
    // Opened without waiting and taken only when it is a regular file: a document that is a
    // pipe (or a device) would otherwise hold the read pass, and the vault lock with it, until
    // someone writes into it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {std::nullopt, QString::fromLocal8Bit(std::strerror(errno))};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return {std::nullopt, QStringLiteral("not a regular file")};
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {std::nullopt, file.errorString()};
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {std::nullopt, file.errorString()};
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return {std::nullopt, QStringLiteral("the file is not UTF-8 text")};
    return {std::move(text), {}};
}

bool hasPlaceholder(const QString& path)
{
    const QFileInfo info(path);
    return QFileInfo::exists(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".icloud"));
}

Status status(const QString& path)
{
    const QFileInfo info(path);
    if (hasPlaceholder(path))
        return Status::unusable;
    if (!info.exists())
        return Status::missing;
    return read(path).text ? Status::present : Status::unusable;
}

bool write(const QString& path, const QString& text, QString* error)
{
    const VaultWrite::Result result = VaultWrite::text(text, path);
    if (!result.ok() && error)
        *error = result.error;
    return result.ok();
}

} // namespace corvantis::VaultFiles
