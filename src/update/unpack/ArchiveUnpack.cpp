#include "update/UnpackFunctions.h"

#include <openssl/evp.h>

#include <QByteArray>
#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <cstring>
#include <climits>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace corvantis::UpdateArchive {

namespace {

struct ReadFree {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteFree {
    void operator()(archive* a) const { archive_write_free(a); }
};

Result fail(Result::Kind kind, const QByteArray& detail)
{
    return Result{kind, QString::fromUtf8(detail)};
}

// The entry's path inside the release folder, as components, or nothing when the entry lies
// outside the top folder (or is the top folder itself). Absolute paths and ".." are refused
// before the top folder is even looked at, so no spelling of them gets through.
enum class PathVerdict { inside, outside, unsafe };
PathVerdict releasePath(const QByteArray& raw, QByteArrayList& out)
{
    if (raw.isEmpty() || raw.startsWith('/'))
        return PathVerdict::unsafe;
    out.clear();
    bool first = true;
    for (const QByteArray& piece : raw.split('/')) {
        if (piece.isEmpty() || piece == ".")
            continue;
        if (piece == "..")
            return PathVerdict::unsafe;
        if (first) {
            if (piece != kTopFolder)
                return PathVerdict::outside;
            first = false;
            continue;
        }
        out.append(piece);
    }
    return first || out.isEmpty() ? PathVerdict::outside : PathVerdict::inside;
}

// Follows `target` from the folder `at` through the written tree the way the kernel would,
// expanding every link met on the way, and answers where it ends (components below `root`), or
// nothing when it leaves `root`. Links are checked only once everything is written, because a
// later entry can be what a link points through; a lexical check alone misses a link at the top
// ("s" -> ".") through which "s/../elsewhere" leaves. `budget` bounds the expansions, as the
// kernel's loop limit does.
std::optional<QByteArrayList> resolve(const QByteArray& root, QByteArrayList at, const QByteArray& target,
                                      int& budget)
{
    if (target.startsWith('/'))
        return std::nullopt;
    for (const QByteArray& piece : target.split('/')) {
        if (piece.isEmpty() || piece == ".")
            continue;
        if (piece == "..") {
            if (at.isEmpty())
                return std::nullopt;
            at.removeLast();
            continue;
        }
        at.append(piece);
        // Every earlier component is a real folder (links were expanded), so lstat sees this
        // entry itself. A missing name has nothing below it that could lead anywhere.
        const QByteArray path = root + '/' + at.join('/');
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            continue;
        if (--budget < 0)
            return std::nullopt;
        QByteArray next(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.constData(), next.data(), static_cast<size_t>(next.size()));
        if (n <= 0 || n >= next.size())
            return std::nullopt;
        next.truncate(n);
        at.removeLast();
        std::optional<QByteArrayList> expanded = resolve(root, at, next, budget);
        if (!expanded)
            return std::nullopt;
        at = std::move(*expanded);
    }
    return at;
}

bool linkStaysInside(const QByteArray& root, const QByteArrayList& link)
{
    const QByteArray path = root + '/' + link.join('/');
    QByteArray target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(path.constData(), target.data(), static_cast<size_t>(target.size()));
    if (n <= 0 || n >= target.size())
        return false;
    target.truncate(n);
    int budget = 40;
    return resolve(root, link.mid(0, link.size() - 1), target, budget).has_value();
}

// Keeps the owner's bits and the read and execute bits of others; never set-id or sticky, never
// writable by anyone but the user.
int safePermissions(int perm, bool folder)
{
    const int kept = perm & 0755;
    return folder ? (kept | 0700) : (kept | 0600);
}

Result unpack(archive* in, archive* out, const QByteArray& root, QList<QByteArrayList>& links, bool& sawApp)
{
    archive_entry* entry = nullptr;
    // Names already written, and whether each was a folder: a name that comes again could
    // replace what was checked before it, so only a folder may repeat.
    QHash<QByteArray, bool> written;
    for (;;) {
        const int rc = archive_read_next_header(in, &entry);
        if (rc == ARCHIVE_EOF)
            return {};
        if (rc < ARCHIVE_WARN)
            return fail(Result::Kind::unreadable, archive_error_string(in));
        const QByteArray name = archive_entry_pathname(entry) ? archive_entry_pathname(entry) : "";
        QByteArrayList parts;
        const PathVerdict verdict = releasePath(name, parts);
        if (verdict == PathVerdict::unsafe)
            return fail(Result::Kind::unsafePath, name);
        if (archive_entry_hardlink(entry))
            return fail(Result::Kind::specialFile, name);
        const mode_t type = archive_entry_filetype(entry);
        if (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK)
            return fail(Result::Kind::specialFile, name);
        if (type == AE_IFLNK) {
            const char* target = archive_entry_symlink(entry);
            if (!target || !*target || target[0] == '/')
                return fail(Result::Kind::linkOut, name);
        }
        if (verdict == PathVerdict::outside) {
            archive_read_data_skip(in);
            continue;
        }
        sawApp = true;
        const QByteArray relative = parts.join('/');
        if (const auto seen = written.constFind(relative); seen != written.constEnd() && !(*seen && type == AE_IFDIR))
            return fail(Result::Kind::unreadable, name);
        written.insert(relative, type == AE_IFDIR);
        const QByteArray path = root + '/' + relative;
        archive_entry_set_pathname(entry, path.constData());
        archive_entry_set_perm(entry, static_cast<mode_t>(safePermissions(archive_entry_perm(entry), type == AE_IFDIR)));
        if (archive_write_header(out, entry) < ARCHIVE_WARN)
            return fail(Result::Kind::writeFailed, archive_error_string(out));
        if (type == AE_IFREG && archive_entry_size(entry) > 0) {
            const void* block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            for (;;) {
                const int r = archive_read_data_block(in, &block, &size, &offset);
                if (r == ARCHIVE_EOF)
                    break;
                if (r < ARCHIVE_WARN)
                    return fail(Result::Kind::unreadable, archive_error_string(in));
                if (archive_write_data_block(out, block, size, offset) < ARCHIVE_WARN)
                    return fail(Result::Kind::writeFailed, archive_error_string(out));
            }
        }
        if (archive_write_finish_entry(out) < ARCHIVE_WARN)
            return fail(Result::Kind::writeFailed, archive_error_string(out));
        if (type == AE_IFLNK)
            links.append(parts);
    }
}

Result extractInto(const QString& archivePath, const QString& destination)
{
    // Written names are absolute (our own, after the checks), so libarchive's link guard walks
    // every folder above them: a resolved parent keeps a linked home folder from tripping it.
    const QFileInfo place(QDir::cleanPath(destination));
    const QString parent = QFileInfo(place.absolutePath()).canonicalFilePath();
    if (parent.isEmpty())
        return fail(Result::Kind::writeFailed, QByteArray(std::strerror(ENOENT)));
    const QByteArray root = QFile::encodeName(parent + u'/' + place.fileName());
    if (::mkdir(root.constData(), 0755) != 0)
        return fail(Result::Kind::writeFailed, QByteArray(std::strerror(errno)));

    std::unique_ptr<archive, ReadFree> in(archive_read_new());
    archive_read_support_format_zip(in.get());
    archive_read_support_format_tar(in.get());
    archive_read_support_filter_gzip(in.get());
    archive_read_support_filter_xz(in.get());
    archive_read_support_filter_zstd(in.get());
    std::unique_ptr<archive, WriteFree> out(archive_write_disk_new());
    // libarchive's own guards stay on beneath ours: no "..", nothing written through a link,
    // nothing written over an entry already there (a repeated name is refused).
    archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_NODOTDOT
                                                  | ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_NO_OVERWRITE);

    Result result;
    QList<QByteArrayList> links;
    bool sawApp = false;
    if (archive_read_open_filename(in.get(), QFile::encodeName(archivePath).constData(), 65536) != ARCHIVE_OK)
        result = fail(Result::Kind::unreadable, archive_error_string(in.get()));
    else
        result = unpack(in.get(), out.get(), root, links, sawApp);
    if (result.ok() && archive_write_close(out.get()) != ARCHIVE_OK)
        result = fail(Result::Kind::writeFailed, archive_error_string(out.get()));
    if (result.ok() && !sawApp)
        result = Result{Result::Kind::missingApp, {}};
    for (qsizetype i = 0; result.ok() && i < links.size(); ++i) {
        if (!linkStaysInside(root, links.at(i)))
            result = fail(Result::Kind::linkOut, links.at(i).join('/'));
    }
    if (!result.ok())
        QDir(QFile::decodeName(root)).removeRecursively();
    return result;
}

struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

bool verifyEd25519(const QByteArray& publicKey, const QByteArray& message, const QByteArray& signature)
{
    std::unique_ptr<EVP_PKEY, PkeyFree> key(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(publicKey.constData()),
        static_cast<size_t>(publicKey.size())));
    if (!key)
        return false;
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    // Ed25519 hashes internally: no digest is named, and the message goes in one call.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            static_cast<size_t>(signature.size()),
                            reinterpret_cast<const unsigned char*>(message.constData()),
                            static_cast<size_t>(message.size()))
        == 1;
}

} // namespace

} // namespace corvantis::UpdateArchive

extern "C" Q_DECL_EXPORT const void* corvantis_unpack_functions()
{
    static const corvantis::UnpackFunctions functions{&corvantis::UpdateArchive::extractInto,
                                                      &corvantis::UpdateArchive::verifyEd25519};
    return &functions;
}
