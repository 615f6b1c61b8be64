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

namespace {

// The file's bytes, or the reason there are none.
struct Bytes {
    std::optional<QByteArray> bytes;
    QString error;
};

Bytes readBytes(const QString& path)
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
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {std::nullopt, file.errorString()};
    return {std::move(bytes), {}};
}

Read decoded(Bytes read)
{
    if (!read.bytes)
        return {std::nullopt, read.error};
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(*read.bytes);
    if (decoder.hasError())
        return {std::nullopt, QStringLiteral("the file is not UTF-8 text")};
    return {std::move(text), {}};
}

} // namespace

bool isUtf8Of(QByteArrayView bytes, QStringView text)
{
    // The decoder drops a byte order mark at the start, so such a text never reads back as
    // itself.
    if (!text.isEmpty() && text.front() == QChar(0xFEFF))
        return false;
    const auto* b = reinterpret_cast<const uchar*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype at = 0;
    const qsizetype units = text.size();
    for (qsizetype i = 0; i < units; ++i) {
        char32_t c = text[i].unicode();
        if (c < 0x80) {
            if (at >= n || b[at] != c)
                return false;
            ++at;
            continue;
        }
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= units || !text[i + 1].isLowSurrogate())
                return false;
            c = QChar::surrogateToUcs4(char16_t(c), text[++i].unicode());
        } else if (QChar::isLowSurrogate(c)) {
            return false;
        }
        uchar encoded[4];
        qsizetype length = 0;
        if (c < 0x800) {
            encoded[length++] = uchar(0xC0 | (c >> 6));
        } else if (c < 0x10000) {
            encoded[length++] = uchar(0xE0 | (c >> 12));
            encoded[length++] = uchar(0x80 | ((c >> 6) & 0x3F));
        } else {
            encoded[length++] = uchar(0xF0 | (c >> 18));
            encoded[length++] = uchar(0x80 | ((c >> 12) & 0x3F));
            encoded[length++] = uchar(0x80 | ((c >> 6) & 0x3F));
        }
        encoded[length++] = uchar(0x80 | (c & 0x3F));
        if (n - at < length || std::memcmp(b + at, encoded, size_t(length)) != 0)
            return false;
        at += length;
    }
    return at == n;
}

Read read(const QString& path)
{
    return decoded(readBytes(path));
}

Read read(const QString& path, const QString& known)
{
    Bytes raw = readBytes(path);
    if (raw.bytes && isUtf8Of(*raw.bytes, known))
        return {known, {}};
    return decoded(std::move(raw));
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
