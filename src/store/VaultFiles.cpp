#include "store/VaultFiles.h"

#include "util/Text.h"
#include "util/VaultWrite.h"

#include <QFile>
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

// How many units at the start of `text` the bytes are the UTF-8 of, every byte matched, or -1
// when they are not that of any start of it.
qsizetype utf8OfUnits(const uchar* b, qsizetype n, QStringView text)
{
    qsizetype at = 0;
    qsizetype i = 0;
    const qsizetype units = text.size();
    // Runs of ASCII go whole; the unit that ends one (and any short rest) goes the slow way.
    qsizetype slowUntil = 0;
    while (at < n) {
        if (i >= slowUntil) {
            const qsizetype same = asciiSame(b + at, n - at, text.utf16() + i, units - i);
            i += same;
            at += same;
            slowUntil = i + 16;
            if (at >= n)
                break;
        }
        if (i >= units)
            return -1; // bytes beyond the text
        char32_t c = text[i].unicode();
        if (c < 0x80) {
            if (b[at] != c)
                return -1;
            ++at;
            ++i;
            continue;
        }
        qsizetype taken = 1;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= units || !text[i + 1].isLowSurrogate())
                return -1;
            c = QChar::surrogateToUcs4(char16_t(c), text[i + 1].unicode());
            taken = 2;
        } else if (QChar::isLowSurrogate(c)) {
            return -1;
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
            return -1;
        at += length;
        i += taken;
    }
    return i;
}

// The bytes of `b` up to the start of a last sequence that the next bytes would complete (all
// of them when none is cut short). Bytes that are no UTF-8 at all are left to the comparison.
qsizetype wholeSequences(const uchar* b, qsizetype n)
{
    qsizetype s = n;
    while (s > 0 && n - s < 3 && (b[s - 1] & 0xC0) == 0x80)
        --s;
    if (s == 0)
        return n;
    const uchar lead = b[s - 1];
    const qsizetype need = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    return n - (s - 1) < need ? s - 1 : n;
}

} // namespace

bool isUtf8Of(QByteArrayView bytes, QStringView text)
{
    // The decoder drops a byte order mark at the start, so such a text never reads back as
    // itself.
    if (!text.isEmpty() && text.front() == QChar(0xFEFF))
        return false;
    return utf8OfUnits(reinterpret_cast<const uchar*>(bytes.data()), bytes.size(), text) == text.size();
}

Read read(const QString& path)
{
    return decoded(readBytes(path));
}

namespace {

// Whether the rest of `file` is `text` in UTF-8, read and compared a stretch of bytes at a
// time: a document of ten thousand lines is never held whole in bytes beside the text, and the
// bytes are looked at once, as they are compared. A sequence cut short by a stretch's end goes
// with the next stretch.
bool restIsUtf8Of(QFile& file, QStringView text)
{
    if (!text.isEmpty() && text.front() == QChar(0xFEFF))
        return false;
    constexpr qsizetype stretch = 64 * 1024;
    QByteArray buffer(stretch + 3, Qt::Uninitialized);
    auto* const b = reinterpret_cast<uchar*>(buffer.data());
    qsizetype cut = 0; // bytes of a sequence the last stretch cut short, moved to the front
    qsizetype matched = 0; // units of the text the bytes so far are
    for (;;) {
        const qint64 got = file.read(buffer.data() + cut, stretch);
        if (got < 0)
            return false;
        if (got == 0)
            return cut == 0 && matched == text.size();
        const qsizetype n = cut + qsizetype(got);
        const qsizetype whole = wholeSequences(b, n);
        const qsizetype units = utf8OfUnits(b, whole, text.sliced(matched));
        if (units < 0)
            return false;
        matched += units;
        cut = n - whole;
        std::memmove(b, b + whole, size_t(cut));
    }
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

bool write(const QString& path, const QString& text, QString* error, VaultWrite::FolderSyncs* deferred)
{
    const VaultWrite::Result result = VaultWrite::text(text, path, deferred);
    if (!result.ok() && error)
        *error = result.error;
    return result.ok();
}

} // namespace corvantis::VaultFiles
