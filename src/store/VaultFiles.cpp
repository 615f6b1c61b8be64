#include "store/VaultFiles.h"

#include "util/Text.h"
#include "util/VaultWrite.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace corvantis::VaultFiles {

namespace {

// The file's bytes, or the reason there are none.
struct Bytes {
    std::optional<QByteArray> bytes;
    QString error;
};

// Opens `path` into `file` for reading; the reason when it cannot. Opened without waiting and
// taken only when it is a regular file: a document that is a pipe (or a device) would otherwise
// hold the read pass, and the vault lock with it, until someone writes into it.
std::optional<QString> openRegular(const QString& path, QFile& file)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return QStringLiteral("not a regular file");
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return file.errorString();
    }
    return std::nullopt;
}

Bytes readBytes(const QString& path)
{
    QFile file;
    if (const std::optional<QString> error = openRegular(path, file))
        return {std::nullopt, *error};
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
    const qsizetype bytes = read.bytes->size();
    QString text(bytes + roomToGrow(bytes), Qt::Uninitialized);
    const QChar* end = decoder.appendToBuffer(text.data(), *read.bytes);
    if (decoder.hasError())
        return {std::nullopt, QStringLiteral("the file is not UTF-8 text")};
    text.truncate(end - text.constData());
    return {std::move(text), {}};
}

// How many of the first units of `text` are ASCII and stand byte for byte in `bytes`, in
// whole steps of 16 (none without SSE2). A document is almost all ASCII: comparing it a unit at
// a time was most of what checking the disk against the text last known cost.
qsizetype asciiSame(const uchar* bytes, qsizetype n, const char16_t* text, qsizetype units)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    const qsizetype limit = std::min(n, units);
    const __m128i high = _mm_set1_epi16(short(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= limit; i += 16) {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + 8));
        // Any unit at 0x80 or above ends the run; below it, packing to bytes is exact.
        const __m128i above = _mm_and_si128(_mm_or_si128(lo, hi), high);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(above, zero)) != 0xFFFF)
            break;
        const __m128i packed = _mm_packus_epi16(lo, hi);
        const __m128i read = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(packed, read)) != 0xFFFF)
            break;
    }
#else
    Q_UNUSED(bytes);
    Q_UNUSED(n);
    Q_UNUSED(text);
    Q_UNUSED(units);
#endif
    return i;
}

// How many of the first units of `text` are ASCII, in whole steps of 8 (none without SSE2).
qsizetype asciiUnits(const char16_t* text, qsizetype units)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i high = _mm_set1_epi16(short(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    for (; i + 8 <= units; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, high), zero)) != 0xFFFF)
            break;
    }
#else
    Q_UNUSED(text);
    Q_UNUSED(units);
#endif
    return i;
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
    // Runs of ASCII go whole; the unit that ends one (and any short rest) goes the slow way.
    qsizetype slowUntil = 0;
    for (qsizetype i = 0; i < units; ++i) {
        if (i >= slowUntil) {
            const qsizetype same = asciiSame(b + at, n - at, text.utf16() + i, units - i);
            i += same;
            at += same;
            slowUntil = i + 16;
            if (i >= units)
                break;
        }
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

namespace {

// How many bytes `text` takes in UTF-8; -1 when it holds a lone surrogate.
qsizetype utf8Length(QStringView text)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (const qsizetype ascii = asciiUnits(text.utf16() + i, text.size() - i)) {
            n += ascii;
            i += ascii;
            if (i >= text.size())
                break;
        }
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            n += 1;
        } else if (c < 0x800) {
            n += 2;
        } else if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= text.size() || !text[i + 1].isLowSurrogate())
                return -1;
            ++i;
            n += 4;
        } else if (QChar::isLowSurrogate(c)) {
            return -1;
        } else {
            n += 3;
        }
    }
    return n;
}

// Whether the rest of `file` is `text` in UTF-8, read and compared a stretch at a time: a
// document of ten thousand lines is never held whole in bytes beside the text. A stretch never
// ends between the halves of a surrogate pair. A false answer may be wrong only the safe way
// (a stretch starting with U+FEFF reads as different), since a different file is then decoded.
bool restIsUtf8Of(QFile& file, QStringView text)
{
    constexpr qsizetype stretch = 16 * 1024;
    QByteArray buffer;
    for (qsizetype at = 0; at < text.size();) {
        qsizetype length = std::min(stretch, text.size() - at);
        if (at + length < text.size() && text[at + length - 1].isHighSurrogate() && length > 1)
            --length;
        const QStringView piece = text.sliced(at, length);
        const qsizetype bytes = utf8Length(piece);
        if (bytes < 0)
            return false;
        buffer.resize(bytes);
        if (file.read(buffer.data(), bytes) != bytes || !isUtf8Of(buffer, piece))
            return false;
        at += length;
    }
    char more = 0;
    return file.read(&more, 1) == 0;
}

} // namespace

Read read(const QString& path, const QString& known)
{
    QFile file;
    if (const std::optional<QString> error = openRegular(path, file))
        return {std::nullopt, *error};
    if (restIsUtf8Of(file, known) && file.error() == QFileDevice::NoError)
        return {known, {}};
    // The file differs: it is read again from its start, whole, and decoded.
    if (!file.seek(0))
        return {std::nullopt, file.errorString()};
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {std::nullopt, file.errorString()};
    return decoded(Bytes{std::move(bytes), {}});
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

bool write(const QString& path, const QString& text, QString* error, VaultWrite::FolderSyncs* deferred)
{
    const VaultWrite::Result result = VaultWrite::text(text, path, deferred);
    if (!result.ok() && error)
        *error = result.error;
    return result.ok();
}

} // namespace corvantis::VaultFiles
