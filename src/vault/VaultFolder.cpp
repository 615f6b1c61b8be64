#include "vault/VaultFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    // Non-blocking open, then a check on what was actually opened: a FIFO put where a
    // document should be would otherwise hang the reader until someone writes to it.
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray bytes;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        bytes.append(buffer, n);
    }
    ::close(fd);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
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
