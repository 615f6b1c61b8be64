#include "planning/IcsCalendarSource.h"

#include "planning/IcsFunctions.h"
#include "util/LoadableModule.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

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
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        rewatch();
        emit changed();
    });
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this] {
        rewatch();
        emit changed();
    });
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
    if (moved && m_watching)
        rewatch();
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
    m_watching = true;
    rewatch();
}

void IcsCalendarSource::rewatch() const
{
    QString folder;
    {
        QMutexLocker lock(&m_mutex);
        folder = m_folder;
    }
    if (!m_watcher.files().isEmpty())
        m_watcher.removePaths(m_watcher.files());
    if (!m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    QStringList paths {folder};
    QDirIterator it(folder, {QStringLiteral("*.ics")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << it.next();
    QDirIterator dirs(folder, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (dirs.hasNext())
        paths << dirs.next();
    m_watcher.addPaths(paths);
}

QList<Commitments::Event> IcsCalendarSource::events(const QDateTime& start, const QDateTime& end) const
{
    QString folder;
    QString address;
    {
        QMutexLocker lock(&m_mutex);
        folder = m_folder;
        address = m_userAddress;
    }
    if (folder.isEmpty())
        return {};
    QStringList files;
    QDirIterator it(folder, {QStringLiteral("*.ics")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();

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
