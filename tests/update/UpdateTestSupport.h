#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace corvantis::test {

// A certificate and key made for one test run: the only thing the updater under test trusts.
struct ThrowawayTls {
    QSslCertificate certificate;
    QSslKey key;
};
ThrowawayTls makeThrowawayTls();

// An Ed25519 key pair standing in for the release key.
class ReleaseKey {
public:
    ReleaseKey();
    ~ReleaseKey();
    ReleaseKey(const ReleaseKey&) = delete;
    ReleaseKey& operator=(const ReleaseKey&) = delete;

    QByteArray publicKey() const; // raw 32 bytes
    QByteArray privateKeyPem() const;
    QString sign(const QByteArray& message) const; // base64

private:
    void* m_key = nullptr; // EVP_PKEY
};

// Builds an archive in memory, entry by entry, exactly as told: unsafe names, links and device
// entries included, so the unpacker can be shown each of them.
class ArchiveBuilder {
public:
    enum class Format { tarGz, zip };
    explicit ArchiveBuilder(Format format = Format::tarGz) : m_format(format) {}

    ArchiveBuilder& file(const QByteArray& path, const QByteArray& content, int mode = 0644);
    ArchiveBuilder& folder(const QByteArray& path, int mode = 0755);
    ArchiveBuilder& symlink(const QByteArray& path, const QByteArray& target);
    ArchiveBuilder& hardlink(const QByteArray& path, const QByteArray& target);
    ArchiveBuilder& charDevice(const QByteArray& path);
    ArchiveBuilder& fifo(const QByteArray& path);

    QByteArray bytes() const;

private:
    struct Entry {
        enum class Kind { file, folder, symlink, hardlink, charDevice, fifo } kind;
        QByteArray path;
        QByteArray data; // content, or a link's target
        int mode = 0644;
    };
    Format m_format;
    QList<Entry> m_entries;
};

// A release archive of `version` as the updater expects it: Corvantis/VERSION, an executable
// Corvantis/bin/corvantis that writes its version and arguments to `marker` when started, a
// library with an in-release link to it.
ArchiveBuilder releaseArchive(const QByteArray& version, const QString& marker,
                              ArchiveBuilder::Format format = ArchiveBuilder::Format::tarGz);

// What an answer does on the wire.
struct ServedFile {
    int status = 200;
    QByteArray body;
    enum class Framing { length, closeDelimited, chunked } framing = Framing::length;
    QByteArray contentType = "application/octet-stream";
    // Sent in pieces of `trickleBytes` every `trickleMs`; 0 sends all at once. With `endless`
    // the pieces never stop (zeros), to show the limits hold against a server that never ends.
    int trickleBytes = 0;
    int trickleMs = 0;
    bool endless = false;
    // Announces this length instead of the body's and closes after the body: a server that
    // stops early.
    qint64 announcedLength = -1;
};

// A small web server on 127.0.0.1 for the feed and the archives: https with the throwaway
// certificate, or plain http when no certificate is given.
class UpdateTestServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    explicit UpdateTestServer(const ThrowawayTls* tls, QObject* parent = nullptr);
    bool start();
    QUrl url(const QString& path) const;

    void serve(const QString& path, const ServedFile& file) { m_files.insert(path, file); }
    QStringList requested() const { return m_requested; }

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    bool m_tls = false;
    quint16 m_port = 0;
    QHash<QString, ServedFile> m_files;
    QStringList m_requested;
};

// A per-user install of release `version` in `root`: versions/<version>/bin/corvantis (a script
// that records its start in `marker`), versions/<version>/VERSION, current -> versions/<version>.
// Answers the running executable's path.
QString makeInstall(const QString& root, const QByteArray& version, const QString& marker = {});

// Everything under `root`, each entry with its kind and its content or link target, so a test
// can say that a refused update touched nothing.
QMap<QString, QByteArray> snapshot(const QString& root);

QByteArray sha256Of(const QByteArray& bytes);

// Runs the event loop until `done` holds or `ms` pass; answers `done()`.
bool waitUntil(const std::function<bool()>& done, int ms = 10000);

} // namespace corvantis::test
