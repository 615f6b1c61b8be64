#include "update/UpdateChecker.h"

#include "update/UpdateArchive.h"
#include "update/UpdateDownload.h"
#include "update/UpdateLog.h"
#include "update/UpdateSignature.h"

#include "service/ServiceBase.h"
#include "util/Clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QSslConfiguration>
#include <QSysInfo>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvantis {

namespace {

constexpr qint64 kMaxFeedBytes = 1024 * 1024;
constexpr qint64 kMaxVersionFileBytes = 256;

// Milliseconds on the clock that keeps counting while the machine sleeps, so "six hours after
// the last check" means six hours of the person's day, not of the machine's waking time.
qint64 bootMs()
{
    timespec ts {};
    ::clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<qint64>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

QString kernelVersion()
{
    QStringList parts;
    for (const QString& piece : QSysInfo::kernelVersion().split(u'.')) {
        qsizetype n = 0;
        while (n < piece.size() && piece.at(n).isDigit() && piece.at(n).unicode() < 128)
            ++n;
        parts.append(n ? piece.first(n) : QStringLiteral("0"));
        if (parts.size() == 3)
            break;
    }
    while (parts.size() < 3)
        parts.append(QStringLiteral("0"));
    return parts.join(u'.');
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The release's VERSION file, strictly: one strict SemVer text and an optional line break.
std::optional<SemVer> releaseVersion(const QString& folder)
{
    QFile file(folder + QStringLiteral("/VERSION"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray text = file.read(kMaxVersionFileBytes + 1);
    if (text.size() > kMaxVersionFileBytes)
        return std::nullopt;
    if (text.endsWith('\n'))
        text.chop(1);
    return SemVer::parse(QString::fromLatin1(text));
}

QString archiveSentence(UpdateArchive::Result::Kind kind)
{
    using Kind = UpdateArchive::Result::Kind;
    switch (kind) {
    case Kind::unsafePath: return QStringLiteral("the download holds a path leading out of its folder — nothing was installed");
    case Kind::linkOut: return QStringLiteral("the download holds a link leading out of its folder — nothing was installed");
    case Kind::specialFile: return QStringLiteral("the download holds a device or special file — nothing was installed");
    case Kind::missingApp: return QStringLiteral("Corvantis not found in the archive");
    case Kind::unreadable: return QStringLiteral("the download couldn't be unpacked — nothing was installed");
    case Kind::writeFailed:
    case Kind::ok: break;
    }
    return {};
}

} // namespace

struct UpdateChecker::Install {
    UpdateManifest manifest;
    InstallLayout layout;
    QString staging;
    QString archive;
    std::unique_ptr<QLockFile> lock;
    QPointer<UpdateDownload> download;
};

UpdateChecker::Config UpdateChecker::defaultConfig()
{
    Config c;
    c.runningVersion = QStringLiteral(CORVANTIS_APP_VERSION);
    c.executablePath = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    c.processId = QCoreApplication::applicationPid();
    c.publicKey = UpdateSignature::builtInPublicKey();
    c.relauncher = QFileInfo(c.executablePath).absolutePath() + QStringLiteral("/corvantis-relaunch");
    c.quit = [] { QCoreApplication::quit(); };
    c.osVersion = kernelVersion();
    return c;
}

namespace {

// The first check follows the first window at once, and its request's TLS configuration loads
// the TLS backend (OpenSSL and its set-up, tens of milliseconds) on whichever thread asks
// first. The checker is made with the window, so the backend is made ready meanwhile on
// another thread, once per process; a check that comes sooner waits only for the rest.
void warmTlsOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { (void)QtConcurrent::run([] { (void)QSslConfiguration::defaultConfiguration(); }); });
}

} // namespace

UpdateChecker::UpdateChecker(QObject* parent) : UpdateChecker(defaultConfig(), parent) {}

UpdateChecker::UpdateChecker(Config config, QObject* parent)
    : QObject(parent), m_config(std::move(config)), m_layout(InstallLayout::detect(m_config.executablePath))
{
    qRegisterMetaType<corvantis::UpdateStatus>();
    warmTlsOnce();
    connect(&m_unpacking, &QFutureWatcher<Unpacked>::finished, this, [this] { onUnpacked(m_unpacking.result()); });
    m_schedule.setInterval(static_cast<int>(std::min<qint64>(m_config.checkIntervalMs, 60 * 1000)));
    connect(&m_schedule, &QTimer::timeout, this, [this] {
        if (!m_checking && m_lastCheckEndBootMs >= 0 && bootMs() - m_lastCheckEndBootMs >= m_config.checkIntervalMs)
            check(false);
    });
    m_quitGrace.setSingleShot(true);
    connect(&m_quitGrace, &QTimer::timeout, this, [this] {
        // Still here long after asking to quit: something refused. The new release is current
        // all the same, so say what is true rather than "restarting" forever.
        if (m_status.phase == UpdateStatus::Phase::restarting)
            setStatus(UpdateStatus::installed(
                QStringLiteral("version %1 is installed — quit Corvantis and open it again to use it").arg(installedVersion())));
    });
}

UpdateChecker::~UpdateChecker()
{
    // An unpack still running would otherwise finish after the install's clean-up; wait for it
    // and remove what it left, so no unpacked but never-current release stays behind.
    if (m_unpacking.isRunning()) {
        m_unpacking.waitForFinished();
        if (m_install && m_unpacking.result().ok)
            QDir(m_install->layout.versionFolder(m_install->manifest.version)).removeRecursively();
    }
    if (m_install) {
        if (m_install->download)
            delete m_install->download.data();
        QDir(m_install->staging).removeRecursively();
    }
}

QString UpdateChecker::currentVersion() const
{
    const std::optional<SemVer> v = SemVer::parse(m_config.runningVersion);
    return v ? v->text() : QStringLiteral("0.0.0");
}

QString UpdateChecker::installedVersion() const
{
    if (m_layout.kind() == InstallKind::selfUpdating) {
        if (const std::optional<SemVer> v = m_layout.currentVersion())
            return v->text();
    }
    return currentVersion();
}

UpdateGate UpdateChecker::gate() const
{
    UpdateGate g;
    g.install = m_layout.kind();
    if (!m_manifest)
        return g;
    const SemVer running = *SemVer::parse(currentVersion());
    const SemVer installed = *SemVer::parse(installedVersion());
    // Strictly newer than both what runs and what starts next: never a downgrade, never the
    // same release again, never a pre-release of what is already here.
    if (!(m_manifest->version > running) || !(m_manifest->version > installed))
        return g;
    if (m_manifest->minOS && !m_manifest->minOS->isEmpty()
        && DottedVersion::compare(m_config.osVersion, *m_manifest->minOS) < 0) {
        g.kind = UpdateGate::Kind::needsNewerSystem;
        g.minOS = *m_manifest->minOS;
        return g;
    }
    g.kind = m_layout.kind() == InstallKind::selfUpdating ? UpdateGate::Kind::available : UpdateGate::Kind::elsewhere;
    return g;
}

QString UpdateChecker::elsewhereHint() const
{
    const UpdateGate g = gate();
    if (g.kind != UpdateGate::Kind::elsewhere)
        return {};
    const QString version = m_manifest->version.text();
    if (g.install == InstallKind::packaged)
        return QStringLiteral("Version %1 is out — update it through your package manager").arg(version);
    return QStringLiteral("Version %1 is out — this copy doesn't update itself").arg(version);
}

QSslConfiguration UpdateChecker::sslConfiguration() const
{
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    if (!m_config.trustedCertificates.isEmpty())
        ssl.setCaCertificates(m_config.trustedCertificates);
    return ssl;
}

void UpdateChecker::setStatus(const UpdateStatus& status)
{
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged(m_status);
    emit changed();
}

// ---- the feed ----

void UpdateChecker::check(bool clearingFailure)
{
    if (m_checking)
        return;
    m_checking = true;
    emit checkingChanged(true);
    emit changed();

    const QUrl url = m_config.feedUrl.isEmpty()
        ? ServiceBase::join(ServiceBase::url(), {QStringLiteral("v1"), QStringLiteral("mac"), QStringLiteral("latest")})
        : m_config.feedUrl;
    if (!ServiceBase::isAcceptable(url)) {
        qCDebug(lcUpdate) << "feed address refused" << url;
        endCheck(true);
        return;
    }
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    request.setTransferTimeout(m_config.feedTimeoutMs);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setSslConfiguration(sslConfiguration());
    QNetworkReply* reply = m_network.get(request);
    connect(reply, &QNetworkReply::readyRead, this, [reply] {
        // The feed is a few hundred bytes; an answer past this is no feed.
        if (reply->bytesAvailable() > kMaxFeedBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, clearingFailure] {
        reply->deleteLater();
        const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        bool failed = true;
        if (reply->error() == QNetworkReply::NoError && code == 200) {
            const UpdateFeedReading reading = UpdateManifest::read(reply->readAll());
            if (const std::optional<UpdateManifest>& read = reading.manifest) {
                failed = false;
                if (read != m_manifest) {
                    m_manifest = read;
                    emit manifestChanged();
                    emit changed();
                }
                // A feed that reads again takes back what its unreadable version said, whoever
                // checks; an install's failure waits for a check that clears failures.
                if ((clearingFailure && m_status.phase == UpdateStatus::Phase::failed && !m_status.tampered)
                    || m_status == feedVersionFailure())
                    setStatus(UpdateStatus::idle());
            } else if (reading.versionUnreadable) {
                unreadableFeedVersion();
            } else {
                qCDebug(lcUpdate) << "feed answer unreadable";
            }
        } else {
            qCDebug(lcUpdate) << "feed check failed" << code << reply->error();
        }
        endCheck(failed);
    });
}

void UpdateChecker::unreadableFeedVersion()
{
    // Said in the status, where the badge and the settings show it; the same feed read again
    // changes nothing, so it is said once. An install under way, a release waiting for its
    // restart and a refusal that may be tampering keep their own status.
    if (m_status.busy() || m_status.phase == UpdateStatus::Phase::installed || m_status.tampered)
        return;
    if (m_status == feedVersionFailure())
        return;
    qCWarning(lcUpdate) << "the update feed's version isn't strict SemVer; nothing read";
    setStatus(feedVersionFailure());
}

UpdateStatus UpdateChecker::feedVersionFailure()
{
    return UpdateStatus::failed(QStringLiteral("the update feed names a version Corvantis can't read"));
}

void UpdateChecker::endCheck(bool failed)
{
    m_checking = false;
    m_lastCheckFailed = failed;
    m_lastCheckedAt = Clock::current().now();
    m_lastCheckEndBootMs = bootMs();
    emit checkingChanged(false);
    emit lastCheckedAtChanged();
    emit checkFinished();
    emit changed();
}

void UpdateChecker::startChecking()
{
    m_scheduled = true;
    check(true);
    m_schedule.start();
}

void UpdateChecker::stopChecking()
{
    m_scheduled = false;
    m_schedule.stop();
}

// ---- the install ----

void UpdateChecker::installUpdate()
{
    if (m_status.busy() || m_install)
        return; // one install at a time; the badge offers none while one runs
    if (m_status.phase == UpdateStatus::Phase::installed)
        return; // a release is in place and waits for a restart; nothing to install before it
    if (!m_manifest || gate().kind != UpdateGate::Kind::available) {
        setStatus(UpdateStatus::failed(QStringLiteral("No update available")));
        return;
    }
    if (m_config.publicKey.isEmpty()) {
        failInstall(QStringLiteral("this build has no key to check updates with — nothing was installed"), false);
        return;
    }
    const UpdateManifest manifest = *m_manifest; // a later check doesn't change this install
    const InstallLayout layout = InstallLayout::detect(m_config.executablePath);
    if (layout.kind() != InstallKind::selfUpdating) {
        setStatus(UpdateStatus::failed(QStringLiteral("No update available")));
        return;
    }
    if (manifest.url.scheme().compare(u"https", Qt::CaseInsensitive) != 0) {
        failInstall(QStringLiteral("the download address isn't https — nothing was installed"), false);
        return;
    }
    // Never unpack over a release folder: not the live one, and not one left from before.
    const std::optional<SemVer> current = layout.currentVersion();
    if ((current && *current == manifest.version) || QFileInfo(layout.runningFolder()).fileName() == manifest.version.folderName()) {
        failInstall(QStringLiteral("version %1 is already in place — nothing was installed").arg(manifest.version.text()), false);
        return;
    }
    const QString target = layout.versionFolder(manifest.version);
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
        failInstall(QStringLiteral("version %1 is already unpacked in %2 — nothing was installed").arg(manifest.version.text(), target),
                    false);
        return;
    }
    // One install at a time across processes too: a second copy of the app running.
    auto lock = std::make_unique<QLockFile>(layout.root() + QStringLiteral("/.install.lock"));
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        failInstall(QStringLiteral("another update is being installed — nothing was installed"), false);
        return;
    }

    // Holding the lock, whatever a crashed install left (its download, a half-made link) is
    // nobody's; a crash never leaves more than one of each behind.
    for (const QFileInfo& stale : QDir(layout.root()).entryInfoList(
             {QStringLiteral(".staging-*"), QStringLiteral(".current-*"), QStringLiteral(".previous-*")},
             QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (stale.isDir() && !stale.isSymLink())
            QDir(stale.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(stale.absoluteFilePath());
    }

    m_install = std::make_unique<Install>();
    m_install->manifest = manifest;
    m_install->layout = layout;
    m_install->lock = std::move(lock);
    m_install->staging = layout.root() + QStringLiteral("/.staging-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    m_install->archive = m_install->staging + QStringLiteral("/Corvantis.archive");
    setStatus(UpdateStatus::downloading(0));
    if (::mkdir(QFile::encodeName(m_install->staging).constData(), 0700) != 0) {
        failInstall(systemError(), false);
        return;
    }

    auto* download = new UpdateDownload(&m_network, manifest.url, m_install->archive,
                                        {m_config.maxDownloadBytes, m_config.downloadTotalMs, m_config.downloadIdleMs},
                                        sslConfiguration(), this);
    m_install->download = download;
    connect(download, &UpdateDownload::progress, this, [this](double fraction) {
        if (m_status.phase == UpdateStatus::Phase::downloading)
            setStatus(UpdateStatus::downloading(fraction));
    });
    connect(download, &UpdateDownload::finished, this, [this, download](const UpdateDownload::Outcome& outcome) {
        download->deleteLater();
        onDownloaded(outcome.ok, outcome.sentence, outcome.sha256);
    });
    download->start();
}

void UpdateChecker::onDownloaded(bool ok, const QString& sentence, const QByteArray& digest)
{
    if (!m_install)
        return;
    if (!ok) {
        failInstall(sentence, false);
        return;
    }
    const UpdateManifest& manifest = m_install->manifest;
    if (QString::fromLatin1(digest.toHex()) != manifest.sha256.toLower()) {
        failInstall(QStringLiteral("the download didn't match its checksum — nothing was installed"), true);
        return;
    }
    // Checked before anything is unpacked: an archive we didn't sign never reaches the
    // unpacker at all.
    if (!manifest.signature
        || !UpdateSignature::verify(m_config.publicKey, UpdateSignature::message(manifest.version, digest), *manifest.signature)) {
        failInstall(QStringLiteral("the download wasn't signed — nothing was installed"), true);
        return;
    }
    setStatus(UpdateStatus::installing());
    m_unpacking.setFuture(QtConcurrent::run(&UpdateChecker::unpack, m_install->archive, m_install->layout, manifest));
}

UpdateChecker::Unpacked UpdateChecker::unpack(const QString& archive, const InstallLayout& layout, const UpdateManifest& manifest)
{
    const QString partial = layout.partialFolder(manifest.version);
    // A ".partial" folder is only ever an interrupted install of ours; we hold the install lock.
    if (QFileInfo(partial).isSymLink())
        QFile::remove(partial);
    else if (QFileInfo::exists(partial))
        QDir(partial).removeRecursively();

    const UpdateArchive::Result result = UpdateArchive::extract(archive, partial);
    if (!result.ok()) {
        const QString sentence = archiveSentence(result.kind);
        const bool tampered = result.kind == UpdateArchive::Result::Kind::unsafePath
            || result.kind == UpdateArchive::Result::Kind::linkOut || result.kind == UpdateArchive::Result::Kind::specialFile;
        return {false, sentence.isEmpty() ? result.detail : sentence, tampered, result.detail};
    }
    // The release must be exactly the one the feed (and the signature) named: same text, build
    // metadata included.
    const std::optional<SemVer> found = releaseVersion(partial);
    if (!found || !(*found == manifest.version)) {
        QDir(partial).removeRecursively();
        return {false,
                QStringLiteral("the download is %1, not the %2 the feed promised — nothing was installed")
                    .arg(found ? found->text() : QStringLiteral("an unknown version"), manifest.version.text()),
                true, {}};
    }
    const QFileInfo app(partial + QStringLiteral("/bin/") + layout.executableName());
    if (!app.isFile() || app.isSymLink() || !app.isExecutable()) {
        QDir(partial).removeRecursively();
        return {false, QStringLiteral("Corvantis not found in the archive"), false, {}};
    }
    // The files reach the disk before any link names them: after a power cut `current` names
    // either the old release or a complete new one.
    if (const int fd = ::open(QFile::encodeName(partial).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
    // No replacing: should the folder have appeared meanwhile, it is not ours to overwrite.
    if (::renameat2(AT_FDCWD, QFile::encodeName(partial).constData(), AT_FDCWD,
                    QFile::encodeName(layout.versionFolder(manifest.version)).constData(), RENAME_NOREPLACE)
        != 0) {
        const QString error = systemError();
        QDir(partial).removeRecursively();
        return {false, error, false, {}};
    }
    return {true, {}, false, {}};
}

void UpdateChecker::onUnpacked(const Unpacked& result)
{
    if (!m_install)
        return;
    if (!result.ok) {
        failInstall(result.sentence, result.tampered, result.detail);
        return;
    }
    const InstallLayout& layout = m_install->layout;
    const UpdateManifest& manifest = m_install->manifest;
    if (const QString error = layout.makeCurrent(manifest.version); !error.isEmpty()) {
        QDir(layout.versionFolder(manifest.version)).removeRecursively();
        failInstall(error, false);
        return;
    }
    layout.prune();
    qCInfo(lcUpdate).noquote() << "Corvantis: version" << manifest.version.text() << "is now current in" << layout.root();
    const QString version = manifest.version.text();
    const QString executable = layout.stableExecutable();
    finishInstall();
    emit changed(); // the installed version moved, so the gate reads differently
    relaunch(version, executable);
}

void UpdateChecker::relaunch(const QString& version, const QString& executable)
{
    // An argument list, no shell: the relauncher waits for this process to end, then starts
    // the release through `current`.
    const QStringList arguments{QString::number(m_config.processId), QString::number(m_config.relaunchWaitMs), executable};
    if (!QFileInfo(m_config.relauncher).isExecutable() || !QProcess::startDetached(m_config.relauncher, arguments, QDir::homePath())) {
        qCWarning(lcUpdate).noquote() << "Corvantis: version" << version << "is installed but couldn't be restarted into";
        setStatus(UpdateStatus::installed(
            QStringLiteral("version %1 is installed — open Corvantis again to use it").arg(version)));
        return;
    }
    setStatus(UpdateStatus::restarting());
    QTimer::singleShot(200, this, [this] {
        if (m_config.quit)
            m_config.quit();
        m_quitGrace.start(m_config.quitGraceMs);
    });
}

void UpdateChecker::failInstall(const QString& sentence, bool tampered, const QString& detail)
{
    // Every failure goes to the log as well as the badge, so a refusal is on record even after
    // the badge has moved on.
    const QString version = m_install ? m_install->manifest.version.text()
                                      : (m_manifest ? m_manifest->version.text() : QString());
    qCWarning(lcUpdate).noquote() << "Corvantis: update to" << version << "failed:" << sentence
                                  << (detail.isEmpty() ? QString() : QStringLiteral("(%1)").arg(detail));
    finishInstall();
    setStatus(UpdateStatus::failed(sentence, tampered));
}

void UpdateChecker::finishInstall()
{
    if (!m_install)
        return;
    if (m_install->download) {
        m_install->download->disconnect(this);
        m_install->download->deleteLater();
    }
    if (!m_install->staging.isEmpty())
        QDir(m_install->staging).removeRecursively();
    m_install.reset(); // releases the lock
}

QString UpdateChecker::rollBack()
{
    if (m_status.busy() || m_install)
        return QStringLiteral("an update is being installed");
    if (m_layout.kind() != InstallKind::selfUpdating)
        return QStringLiteral("this copy doesn't update itself");
    const QString error = m_layout.rollBack();
    if (!error.isEmpty())
        return error;
    qCInfo(lcUpdate).noquote() << "Corvantis: went back to version" << installedVersion();
    setStatus(UpdateStatus::installed(
        QStringLiteral("version %1 is back in place — quit Corvantis and open it again to use it").arg(installedVersion())));
    emit changed();
    return {};
}

} // namespace corvantis
