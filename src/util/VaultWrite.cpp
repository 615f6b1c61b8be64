#include "util/VaultWrite.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvantis::VaultWrite {

std::optional<QString> Result::message() const
{
    if (kind == Kind::wrote)
        return std::nullopt;
    return QStringLiteral("Couldn't write to the vault \u2014 nothing was saved. ") + error;
}

namespace {

// Users keep vaults in synced folders through links; replacing the link itself with a plain
// file would silently detach the document from the synced copy.
QString resolvedTarget(const QString& path)
{
    QString target = path;
    for (int hops = 0; hops < 32; ++hops) {
        const QFileInfo info(target);
        if (!info.isSymLink())
            return target;
        target = info.symLinkTarget();
    }
    return {};
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

Result lines(const QStringList& lines, const QString& path)
{
    const QString target = resolvedTarget(path);
    if (target.isEmpty())
        return Result::failed(QStringLiteral("Too many levels of symbolic links: %1").arg(path));

    const QFileInfo info(target);
    if (info.exists() && !info.isFile())
        return Result::failed(QStringLiteral("Not a regular file: %1").arg(path));
    if (!info.dir().exists())
        return Result::failed(QStringLiteral("No such folder: %1").arg(QDir::toNativeSeparators(info.absolutePath())));

    // Written by hand rather than with QSaveFile: QSaveFile reports success when the disk
    // accepts only part of the text (a short write), and would then rename a truncated
    // document over the good one.
    const QByteArray finalPath = QFile::encodeName(info.absoluteFilePath());
    const QByteArray dirPath = QFile::encodeName(info.absolutePath());
    struct stat old {};
    const bool existed = ::stat(finalPath.constData(), &old) == 0;

    int fd = -1;
    QByteArray tempPath;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        tempPath = dirPath + "/." + QFile::encodeName(info.fileName()) + "."
            + QByteArray::number(QRandomGenerator::global()->generate(), 16) + ".tmp";
        fd = ::open(tempPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return Result::failed(systemError());

    auto fail = [&](const QString& error) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(tempPath.constData());
        return Result::failed(error);
    };

    if (existed) {
        if (::fchmod(fd, old.st_mode & 07777) != 0)
            return fail(systemError());
        // Only possible for a privileged process; a plain user already owns what they write.
        [[maybe_unused]] const int ignored = ::fchown(fd, old.st_uid, old.st_gid);
    }

    const QByteArray bytes = lines.join(u'\n').toUtf8();
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(systemError());
        }
        done += n;
    }
    if (::fsync(fd) != 0)
        return fail(systemError());
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0)
        return fail(systemError());
    if (::rename(tempPath.constData(), finalPath.constData()) != 0)
        return fail(systemError());
    // Makes the rename itself survive a power cut; the new text is already complete either way.
    if (const int dirFd = ::open(dirPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return Result::wrote();
}

} // namespace corvantis::VaultWrite
