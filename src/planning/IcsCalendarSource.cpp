#include "planning/IcsCalendarSource.h"

#include "planning/IcsFunctions.h"
#include "util/LoadableModule.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSet>

#include <algorithm>
#include <sys/stat.h>

Q_LOGGING_CATEGORY(lcCalendar, "corvantis.calendar")

namespace corvantis {

namespace {

// Anything bigger is not a calendar a person keeps by hand, and reading it would stall the day.
constexpr qint64 kMaxFileBytes = 32 * 1024 * 1024;

// What a file is on disk now; a file written since (in place or replaced by a rename, even to
// the same size within the same second) answers differently. Empty when it can't be looked at.
QByteArray identityOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    QByteArray out;
    for (const long long n : {(long long)st.st_dev, (long long)st.st_ino, (long long)st.st_size,
                              (long long)st.st_mtim.tv_sec, (long long)st.st_mtim.tv_nsec,
                              (long long)st.st_ctim.tv_sec, (long long)st.st_ctim.tv_nsec})
        out += QByteArray::number(n) + ':';
    return out;
}

} // namespace

const IcsFunctions* IcsFunctions::load()
{
    return static_cast<const IcsFunctions*>(LoadableModule::functions("ics"));
}

IcsCalendarSource::IcsCalendarSource(QSettings& settings, QObject* parent)
    : CalendarSource(parent)
    , m_settings(settings)
{
}

CalendarSource::Status IcsCalendarSource::statusOf(const QString& folder)
{
    if (folder.isEmpty())
        return Status::undecided;
    // Listing the folder takes both read and search permission on it.
    const QFileInfo info(folder);
    if (!info.isDir() || !info.isReadable() || !info.isExecutable())
        return Status::denied;
    return Status::fullAccess;
}

void IcsCalendarSource::takeSettings() const
{
    const QString folder = m_settings.value(folderKey()).toString();
    const QString address = m_settings.value(userAddressKey()).toString();
    bool moved = false;
    {
        QMutexLocker lock(&m_mutex);
        moved = folder != m_folder;
        m_folder = folder;
        m_userAddress = address;
    }
    // Another folder chosen: its files are the ones whose edits count now.
    if (moved && m_watcher)
        watchFolderAnew();
}

CalendarSource::Status IcsCalendarSource::status() const
{
    takeSettings();
    QMutexLocker lock(&m_mutex);
    return statusOf(m_folder);
}

void IcsCalendarSource::requestFullAccess(std::function<void(bool)> done)
{
    // Access is the folder the person chose in the settings (choosing one is the question asked);
    // there is nobody else to ask.
    done(status() == Status::fullAccess);
}

void IcsCalendarSource::startWatching()
{
    if (m_watcher)
        return;
    m_watcher = std::make_unique<QFileSystemWatcher>();
    connect(m_watcher.get(), &QFileSystemWatcher::directoryChanged, this, &IcsCalendarSource::folderChanged);
    connect(m_watcher.get(), &QFileSystemWatcher::fileChanged, this, &IcsCalendarSource::folderChanged);
    watchFolderAnew();
}

void IcsCalendarSource::stopWatching()
{
    {
        QMutexLocker lock(&m_mutex);
        ++m_watchRound;
    }
    m_walkWanted = false;
    // The watcher goes with its inotify instance and every watch in it.
    m_watcher.reset();
}

void IcsCalendarSource::watchFolderAnew() const
{
    QString folder;
    {
        QMutexLocker lock(&m_mutex);
        folder = m_folder;
        ++m_watchRound;
    }
    const QStringList held = m_watcher->files() + m_watcher->directories();
    if (!held.isEmpty())
        m_watcher->removePaths(held);
    // The folder alone for now: the fetch that follows walks it on the reader's worker and
    // hands back its subfolders and calendar files.
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        m_watcher->addPath(folder);
    m_walkWanted = true;
}

void IcsCalendarSource::folderChanged()
{
    // A file added, removed, replaced or edited: the fetch this change starts walks the folder
    // again and brings the watch up to date.
    m_walkWanted = true;
    emit changed();
}

void IcsCalendarSource::watchWalked(int round, const QStringList& paths)
{
    {
        QMutexLocker lock(&m_mutex);
        if (!m_watcher || round != m_watchRound)
            return;
    }
    // Only the difference is removed and added: a change in a folder of thousands of files
    // costs the main thread names compared in memory, never a walk of the folder.
    QSet<QString> wanted(paths.cbegin(), paths.cend());
    QStringList gone;
    for (const QStringList& held : {m_watcher->files(), m_watcher->directories()})
        for (const QString& path : held)
            if (!wanted.remove(path))
                gone << path;
    if (!gone.isEmpty())
        m_watcher->removePaths(gone);
    if (!wanted.isEmpty())
        m_watcher->addPaths(QStringList(wanted.cbegin(), wanted.cend()));
}

int IcsCalendarSource::watchedPaths() const
{
    return m_watcher ? int(m_watcher->files().size() + m_watcher->directories().size()) : 0;
}

QList<Commitments::Event> IcsCalendarSource::events(const QDateTime& start, const QDateTime& end) const
{
    // Taken before the folder and the round are: a change reported from here on is walked by
    // the next fetch, and a watch started over before it is this walk's round.
    const bool handBack = m_walkWanted.exchange(false);
    QString folder;
    QString address;
    int round = 0;
    {
        QMutexLocker lock(&m_mutex);
        folder = m_folder;
        address = m_userAddress;
        round = m_watchRound;
    }
    if (folder.isEmpty())
        return {};
    // One walk finds the calendars to read and, when the watch asked for them, the subfolders
    // to watch beside them.
    QStringList files;
    QStringList folders;
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileInfo().isDir()) {
            if (handBack)
                folders << path;
        } else if (path.endsWith(QLatin1String(".ics"), Qt::CaseInsensitive)) {
            files << path;
        }
    }
    files.sort();
    if (handBack) {
        if (QFileInfo(folder).isDir())
            folders.prepend(folder);
        // The source lives on the main thread, where the watch is; gone by then, the call goes
        // with it.
        auto* self = const_cast<IcsCalendarSource*>(this);
        QMetaObject::invokeMethod(
            self, [self, round, paths = folders + files] { self->watchWalked(round, paths); }, Qt::QueuedConnection);
    }

    QMutexLocker parsedLock(&m_parsedMutex);
    QHash<QString, Parsed> kept;
    QList<Commitments::Event> out;
    for (const QString& path : files) {
        const QFileInfo info(path);
        // A FIFO or device would block the read forever; only plain files are calendars.
        if (!QFileInfo(info.canonicalFilePath()).isFile() || info.size() > kMaxFileBytes)
            continue;
        // Looked at before it is read: a write landing in between leaves the file answering
        // differently next time, so it is read again then.
        const QByteArray identity = identityOf(path);
        if (identity.isEmpty())
            continue;
        const auto known = m_parsed.constFind(path);
        if (known != m_parsed.cend() && known->identity == identity && known->start == start && known->end == end
            && known->address == address) {
            out += known->events;
            kept.insert(path, *known);
            continue;
        }
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            qCWarning(lcCalendar) << "cannot read" << path << file.errorString();
            continue;
        }
        Parsed parsed {identity, start, end, address, eventsIn(file.readAll(), start, end, address)};
        ++m_filesParsed;
        out += parsed.events;
        kept.insert(path, std::move(parsed));
    }
    // Files gone from the folder are forgotten with it.
    m_parsed = std::move(kept);
    std::stable_sort(out.begin(), out.end(), [](const Commitments::Event& a, const Commitments::Event& b) {
        return a.start < b.start;
    });
    return out;
}

QList<Commitments::Event> IcsCalendarSource::eventsIn(const QByteArray& ics, const QDateTime& start,
                                                      const QDateTime& end, const QString& userAddress)
{
    const IcsFunctions* ical = IcsFunctions::load();
    if (!ical) {
        qCWarning(lcCalendar, "Corvantis: no iCalendar module, so no calendar events are read");
        return {};
    }
    return ical->eventsIn(ics, start, end, userAddress);
}

} // namespace corvantis
