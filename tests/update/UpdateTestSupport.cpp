/*
 * Makes what the update tests need: keys and a certificate through OpenSSL, archives through
 * libarchive, a scripted HTTP server, and an install tree on disk. ArchiveBuilder only collects
 * entries until bytes() writes them out, and the server looks up each requested path among the
 * files given to serve(). Call start() before url(), because the port is known only then. The
 * server answers from the Qt event loop, so a test in the same thread has to keep that loop
 * running, which waitUntil does.
 */
#include "UpdateTestSupport.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QPointer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <archive.h>
#include <archive_entry.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace corvantis::test {

namespace {

QByteArray bioText(BIO* bio)
{
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    // The BIO keeps ownership of data, so the bytes are copied here and callers may free the BIO
    // straight afterwards.
    return QByteArray(data, static_cast<qsizetype>(n));
}

// The write callback that archive_write_open gets in bytes(); client is the QByteArray being
// filled. Returning the full length tells libarchive that the whole block was taken.
la_ssize_t appendToBytes(archive*, void* client, const void* buffer, size_t length)
{
    static_cast<QByteArray*>(client)->append(static_cast<const char*>(buffer), static_cast<qsizetype>(length));
    return static_cast<la_ssize_t>(length);
}

QByteArray reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

} // namespace

ThrowawayTls makeThrowawayTls()
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    // X.509 counts versions from zero, so 2 means version 3, the one that allows the extensions
    // added below.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), static_cast<long>(QDateTime::currentSecsSinceEpoch()));
    // The validity runs from an hour ago to a day ahead, so a clock that is slightly off doesn't
    // make the new certificate invalid.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_set_pubkey(cert, key);
    // The name belongs to the certificate and is edited in place, so it isn't freed. Using it as
    // the issuer as well makes the certificate self-signed.
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
                              std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        // X509_add_ext stores a copy, which is why ext is freed on each round; -1 appends it at
        // the end.
        X509_add_ext(cert, ext, -1);
        X509_EXTENSION_free(ext);
    }
    // Signing comes last because the signature covers everything set above; a later change would
    // invalidate it.
    X509_sign(cert, key, EVP_sha256());

    BIO* certBio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(certBio, cert);
    BIO* keyBio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(keyBio, key, nullptr, nullptr, 0, nullptr, nullptr);
    ThrowawayTls tls{QSslCertificate(bioText(certBio), QSsl::Pem), QSslKey(bioText(keyBio), QSsl::Ec, QSsl::Pem)};
    BIO_free(certBio);
    BIO_free(keyBio);
    X509_free(cert);
    EVP_PKEY_free(key);
    return tls;
}

// The object owns the key and frees it in its destructor; copying is deleted in the class, so it
// can't be freed twice.
ReleaseKey::ReleaseKey() : m_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519")) {}

ReleaseKey::~ReleaseKey()
{
    EVP_PKEY_free(static_cast<EVP_PKEY*>(m_key));
}

QByteArray ReleaseKey::publicKey() const
{
    QByteArray raw(32, '\0');
    // Goes in as the room in the buffer and comes back as the bytes written; a raw Ed25519 public
    // key is 32 bytes.
    size_t length = 32;
    EVP_PKEY_get_raw_public_key(static_cast<EVP_PKEY*>(m_key), reinterpret_cast<unsigned char*>(raw.data()), &length);
    return raw;
}

QByteArray ReleaseKey::privateKeyPem() const
{
    BIO* bio = BIO_new(BIO_s_mem());
    // Neither cipher nor passphrase is given, so the PEM is unencrypted and a command-line tool
    // can read it without a prompt.
    PEM_write_bio_PrivateKey(bio, static_cast<EVP_PKEY*>(m_key), nullptr, nullptr, 0, nullptr, nullptr);
    const QByteArray pem = bioText(bio);
    BIO_free(bio);
    return pem;
}

QString ReleaseKey::sign(const QByteArray& message) const
{
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    QByteArray signature(64, '\0');
    size_t length = 64;
    // Ed25519 does its own hashing, so the digest stays null and the message is signed in one call
    // instead of in updates. The 64 signature bytes become 88 base64 characters.
    EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, static_cast<EVP_PKEY*>(m_key));
    EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(signature.data()), &length,
                   reinterpret_cast<const unsigned char*>(message.constData()), static_cast<size_t>(message.size()));
    EVP_MD_CTX_free(ctx);
    return QString::fromLatin1(signature.toBase64());
}

// Like the other adders, this only records the entry and answers the builder for chaining. Paths
// aren't checked or cleaned, and entries are written in the order of the calls.
ArchiveBuilder& ArchiveBuilder::file(const QByteArray& path, const QByteArray& content, int mode)
{
    m_entries.append({Entry::Kind::file, path, content, mode});
    return *this;
}

ArchiveBuilder& ArchiveBuilder::folder(const QByteArray& path, int mode)
{
    m_entries.append({Entry::Kind::folder, path, {}, mode});
    return *this;
}

ArchiveBuilder& ArchiveBuilder::symlink(const QByteArray& path, const QByteArray& target)
{
    m_entries.append({Entry::Kind::symlink, path, target, 0777});
    return *this;
}

ArchiveBuilder& ArchiveBuilder::hardlink(const QByteArray& path, const QByteArray& target)
{
    m_entries.append({Entry::Kind::hardlink, path, target, 0644});
    return *this;
}

ArchiveBuilder& ArchiveBuilder::charDevice(const QByteArray& path)
{
    m_entries.append({Entry::Kind::charDevice, path, {}, 0666});
    return *this;
}

ArchiveBuilder& ArchiveBuilder::fifo(const QByteArray& path)
{
    m_entries.append({Entry::Kind::fifo, path, {}, 0644});
    return *this;
}

QByteArray ArchiveBuilder::bytes() const
{
    QByteArray out;
    archive* a = archive_write_new();
    if (m_format == Format::zip) {
        archive_write_set_format_zip(a);
    } else {
        archive_write_set_format_pax_restricted(a);
        archive_write_add_filter_gzip(a);
    }
    // The callback appends to out during the calls below, so out has to outlive the archive
    // handle.
    archive_write_open(a, &out, nullptr, appendToBytes, nullptr);
    for (const Entry& e : m_entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.path.constData());
        archive_entry_set_perm(entry, static_cast<mode_t>(e.mode));
        // A fixed time keeps the entry headers independent of when the test runs.
        archive_entry_set_mtime(entry, 1700000000, 0);
        switch (e.kind) {
        case Entry::Kind::file:
            archive_entry_set_filetype(entry, AE_IFREG);
            // The size stands in the header, ahead of the content, so it has to be set before
            // archive_write_header.
            archive_entry_set_size(entry, e.data.size());
            break;
        case Entry::Kind::folder:
            archive_entry_set_filetype(entry, AE_IFDIR);
            break;
        case Entry::Kind::symlink:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, e.data.constData());
            break;
        // In tar a hard link is a regular entry that names an earlier path. It has size 0, and the
        // data step below skips it because it only handles Kind::file.
        case Entry::Kind::hardlink:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_hardlink(entry, e.data.constData());
            archive_entry_set_size(entry, 0);
            break;
        case Entry::Kind::charDevice:
            archive_entry_set_filetype(entry, AE_IFCHR);
            archive_entry_set_rdevmajor(entry, 1);
            archive_entry_set_rdevminor(entry, 3);
            break;
        case Entry::Kind::fifo:
            archive_entry_set_filetype(entry, AE_IFIFO);
            break;
        }
        archive_write_header(a, entry);
        if (e.kind == Entry::Kind::file && !e.data.isEmpty())
            archive_write_data(a, e.data.constData(), static_cast<size_t>(e.data.size()));
        archive_entry_free(entry);
    }
    // Closing writes the end of the archive and flushes what is still buffered, so out is complete
    // only after this call.
    archive_write_close(a);
    archive_write_free(a);
    return out;
}

ArchiveBuilder releaseArchive(const QByteArray& version, const QString& marker, ArchiveBuilder::Format format)
{
    // printf repeats its format for each argument, so version 1.49.0 started with --x leaves two
    // lines in the marker, 1.49.0 and --x. The marker path stands in single quotes and must not
    // contain one itself.
    const QByteArray script = "#!/bin/sh\nprintf '%s\\n' '" + version + "' \"$@\" > '" + QFile::encodeName(marker) + "'\n";
    ArchiveBuilder b(format);
    b.folder("Corvantis/")
        .file("Corvantis/VERSION", version + '\n')
        .folder("Corvantis/bin/")
        .file("Corvantis/bin/corvantis", script, 0755)
        .folder("Corvantis/lib/")
        .file("Corvantis/lib/libcorvantis.so.1", "library bytes")
        .symlink("Corvantis/lib/libcorvantis.so", "libcorvantis.so.1");
    return b;
}

UpdateTestServer::UpdateTestServer(const ThrowawayTls* tls, QObject* parent) : QAbstractHttpServer(parent)
{
    if (tls) {
        sslSetup(tls->certificate, tls->key);
        m_tls = true;
    }
}

bool UpdateTestServer::start()
{
    // Port 0 lets the system pick a free port; listen answers the port it got, or 0 on failure.
    m_port = listen(QHostAddress::LocalHost, 0);
    return m_port != 0;
}

// The path is joined directly to the port, so it has to begin with a slash.
QUrl UpdateTestServer::url(const QString& path) const
{
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3").arg(m_tls ? QStringLiteral("https") : QStringLiteral("http")).arg(m_port).arg(path));
}

// Writes the raw answer to the socket itself, which is what allows wrong lengths and endless
// bodies. The path is noted before the lookup, so requested() also lists paths that got a 404.
bool UpdateTestServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    const QString path = request.url().path();
    m_requested.append(path);
    const auto it = m_files.constFind(path);
    // A copy, so a later serve() for the same path doesn't change an answer still being trickled.
    const ServedFile file = it != m_files.constEnd() ? *it : ServedFile{404, "not found", ServedFile::Framing::length, "text/plain"};

    QByteArray head = "HTTP/1.1 " + QByteArray::number(file.status) + ' ' + reason(file.status) + "\r\n";
    head += "Content-Type: " + file.contentType + "\r\n";
    switch (file.framing) {
    case ServedFile::Framing::length:
        // With 1000 announced and a body of 400 bytes, the client is told 1000 and the connection
        // closes after 400. Zero counts as announced too; only a negative value means the body's
        // real size.
        if (file.announcedLength >= 0)
            head += "Content-Length: " + QByteArray::number(file.announcedLength) + "\r\nConnection: close\r\n\r\n";
        else
            head += "Content-Length: " + QByteArray::number(file.body.size()) + "\r\nConnection: keep-alive\r\n\r\n";
        break;
    case ServedFile::Framing::closeDelimited:
        head += "Connection: close\r\n\r\n";
        break;
    case ServedFile::Framing::chunked:
        head += "Transfer-Encoding: chunked\r\nConnection: keep-alive\r\n\r\n";
        break;
    }
    socket->write(head);
    // A chunk is its size in hex, then the data: 26 bytes go out under 1a. An empty piece is left
    // unframed, since a chunk of size zero would end the body.
    const auto frame = [framing = file.framing](const QByteArray& piece) {
        if (framing != ServedFile::Framing::chunked || piece.isEmpty())
            return piece;
        return QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    };
    // Chunked bodies end with the zero chunk and others by closing, except a plain length answer,
    // which leaves the connection open. disconnectFromHost still sends what is waiting to be
    // written.
    const auto end = [framing = file.framing, early = file.announcedLength >= 0](QTcpSocket* s) {
        if (framing == ServedFile::Framing::chunked)
            s->write("0\r\n\r\n");
        else if (framing == ServedFile::Framing::closeDelimited || early)
            s->disconnectFromHost();
    };
    if (file.trickleBytes <= 0) {
        socket->write(frame(file.body));
        end(socket);
        return true;
    }
    // Trickled: a timer per answer, stopped when the client goes away.
    QPointer<QTcpSocket> guard(socket);
    // The timer is a child of the server, so it goes away with the server if a test ends in the
    // middle of an answer.
    auto* timer = new QTimer(this);
    // Shared because the lambda's own captures are const; the count has to survive from one tick
    // to the next.
    auto sent = std::make_shared<qsizetype>(0);
    connect(timer, &QTimer::timeout, this, [guard, timer, sent, file, frame, end] {
        if (!guard || guard->state() != QAbstractSocket::ConnectedState) {
            timer->deleteLater();
            return;
        }
        // A body of 10 bytes with trickleBytes 4 goes out as 4, 4 and 2, and the answer ends in
        // the third tick. An empty body sends no piece and ends in the first.
        QByteArray piece = file.endless ? QByteArray(file.trickleBytes, '\0') : file.body.mid(*sent, file.trickleBytes);
        *sent += piece.size();
        if (!piece.isEmpty())
            guard->write(frame(piece));
        if (!file.endless && *sent >= file.body.size()) {
            end(guard);
            timer->deleteLater();
        }
    });
    timer->start(file.trickleMs);
    return true;
}

// handleRequest answers true on every path, unknown ones included, so requests it has seen don't
// reach this handler.
void UpdateTestServer::missingHandler(const QHttpServerRequest&, QTcpSocket* socket)
{
    socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
}

// Returns the path below versions/, not the one through current. The link's target is relative, so
// it resolves from root wherever that lies.
QString makeInstall(const QString& root, const QByteArray& version, const QString& marker)
{
    const QString release = root + QStringLiteral("/versions/") + QString::fromLatin1(version);
    QDir().mkpath(release + QStringLiteral("/bin"));
    QFile v(release + QStringLiteral("/VERSION"));
    v.open(QIODevice::WriteOnly);
    v.write(version + '\n');
    v.close();
    const QString exe = release + QStringLiteral("/bin/corvantis");
    QFile app(exe);
    app.open(QIODevice::WriteOnly);
    app.write("#!/bin/sh\nprintf '%s\\n' '" + version + "' \"$@\" > '" + QFile::encodeName(marker) + "'\n");
    app.close();
    app.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                       | QFile::ReadOther | QFile::ExeOther);
    ::symlink(("versions/" + version).constData(), QFile::encodeName(root + QStringLiteral("/current")).constData());
    return exe;
}

QMap<QString, QByteArray> snapshot(const QString& root)
{
    QMap<QString, QByteArray> out;
    // Hidden and System bring in dot files and broken links, so leftovers of that kind show up as
    // well. Links to folders are listed but not entered.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        const QString rel = QDir(root).relativeFilePath(path);
        // Links are tested first because isDir follows them and would report a link to a folder as
        // a folder.
        if (info.isSymLink())
            out.insert(rel, "link -> " + QFile::encodeName(info.symLinkTarget()));
        else if (info.isDir())
            out.insert(rel, "folder");
        else {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            out.insert(rel, "file " + QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());
        }
    }
    return out;
}

QByteArray sha256Of(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// A condition that already holds returns without running any events. It is asked again after the
// loop, so one that came true in the last round still counts; done is called many times and should
// have no side effects.
bool waitUntil(const std::function<bool()>& done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents returns at once when nothing is pending, so this pause keeps the loop from
        // using a whole core.
        QThread::msleep(2);
    }
    return done();
}

} // namespace corvantis::test
