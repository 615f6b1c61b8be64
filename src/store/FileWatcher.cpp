/*
 * Feeds two sources of change, inotify events and a timed stat comparison, into one single-shot
 * debounce timer whose timeout runs the callback. The constructor resolves each path to a folder
 * and entry name, arms the watches, then records a stat signature per path as the baseline for the
 * poll. Without an inotify descriptor the poll alone reports changes. Only the time of the last
 * own write is shared between threads, under the mutex.
 */
#include "store/FileWatcher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvantis {
namespace {

constexpr uint32_t folderMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE
                                | IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

} // namespace

FileWatcher::FileWatcher(const QStringList& paths, Callback onChange, QObject* parent, int debounceMs,
                         int pollMs)
    : QObject(parent), m_paths(paths), m_onChange(std::move(onChange))
{
    // An existing folder "/v" becomes folder "/v" with an empty name, while "/v/a.md" becomes
    // folder "/v" with name "a.md". A symlink, or a path that does not exist yet, takes the second
    // form, and the choice is not made again later.
    for (const QString& path : paths) {
        const QFileInfo info(path);
        Target t;
        t.path = QDir::cleanPath(info.absoluteFilePath());
        if (info.isDir() && !info.isSymLink()) {
            t.folder = t.path;
        } else {
            t.folder = QDir::cleanPath(info.absolutePath());
            t.name = QFile::encodeName(info.fileName());
        }
        m_targets.append(t);
    }

    m_debounce.setSingleShot(true);
    m_debounce.setInterval(debounceMs);
    connect(&m_debounce, &QTimer::timeout, this, &FileWatcher::deliver);

    // Non-blocking, because readEvents reads until nothing is left and would otherwise hang its
    // thread.
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd >= 0) {
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &FileWatcher::readEvents);
    }
    armWatches();
    // Without this baseline the first poll would compare against empty values and report a change
    // for every path.
    refreshSignatures();

    m_poll.setInterval(pollMs);
    connect(&m_poll, &QTimer::timeout, this, &FileWatcher::poll);
    m_poll.start();
}

FileWatcher::~FileWatcher()
{
    m_poll.stop();
    m_debounce.stop();
    // The notifier is a child object and outlives this body, so it must stop monitoring the
    // descriptor before that is closed.
    if (m_notifier)
        m_notifier->setEnabled(false);
    if (m_fd >= 0)
        ::close(m_fd); // closes every watch with it
}

void FileWatcher::markSelfWrite()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    std::lock_guard guard(m_lock);
    m_lastSelfWrite = now;
}

QDateTime FileWatcher::lastSelfWrite() const
{
    std::lock_guard guard(m_lock);
    return m_lastSelfWrite;
}

void FileWatcher::armWatches()
{
    if (m_fd < 0)
        return;
    for (const Target& t : std::as_const(m_targets)) {
        // Targets in the same folder share one watch. This set and m_folderOfWatch are updated
        // together, so a folder dropped from both is armed again.
        if (m_watchedFolders.contains(t.folder))
            continue;
        const int wd = ::inotify_add_watch(m_fd, QFile::encodeName(t.folder).constData(), folderMask);
        if (wd < 0)
            continue; // the folder does not exist yet: the poll tries again
        m_folderOfWatch.insert(wd, t.folder);
        m_watchedFolders.insert(t.folder);
    }
}

void FileWatcher::readEvents()
{
    alignas(inotify_event) char buffer[8192];
    bool relevant = false;
    bool lostFolder = false;
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t offset = 0; offset < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            // Advanced before any continue below, so every branch moves on to the next event; the
            // length includes the name's padding.
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            const QString folder = m_folderOfWatch.value(event->wd);
            if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
                // The folder itself went away; its watch is dead and is set up again once a
                // folder stands there again.
                if (event->mask & IN_IGNORED) {
                    m_folderOfWatch.remove(event->wd);
                    m_watchedFolders.remove(folder);
                }
                lostFolder = true;
                relevant = true;
                continue;
            }
            // Events were lost and this one names no folder, so it counts as a change to the
            // targets.
            if (event->mask & IN_Q_OVERFLOW) {
                relevant = true;
                continue;
            }
            // Stops at the first null byte, dropping the padding that would break the comparison
            // with the target's name.
            const QByteArray name = event->len > 0 ? QByteArray(event->name) : QByteArray();
            for (const Target& t : std::as_const(m_targets)) {
                if (t.folder != folder)
                    continue;
                if (t.name.isEmpty() || t.name == name) {
                    relevant = true;
                    break;
                }
            }
        }
    }
    if (lostFolder)
        armWatches();
    if (relevant)
        scheduleChange();
}

QByteArray FileWatcher::signature(const QString& path) const
{
    // A missing path yields "-", so appearing and vanishing both count as changes. Inode 12, size
    // 340, modified at 1700 s and 25 ns, changed at 30 ns gives "12:340:1700.25:30".
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QByteArrayLiteral("-");
    return QByteArray::number(static_cast<qulonglong>(st.st_ino)) + ':' + QByteArray::number(static_cast<qlonglong>(st.st_size))
           + ':' + QByteArray::number(static_cast<qlonglong>(st.st_mtim.tv_sec)) + '.'
           + QByteArray::number(static_cast<qlonglong>(st.st_mtim.tv_nsec)) + ':'
           + QByteArray::number(static_cast<qlonglong>(st.st_ctim.tv_nsec));
}

void FileWatcher::refreshSignatures()
{
    for (const Target& t : std::as_const(m_targets))
        m_signatures.insert(t.path, signature(t.path));
}

void FileWatcher::poll()
{
    armWatches();
    bool changed = false;
    for (const Target& t : std::as_const(m_targets)) {
        const QByteArray now = signature(t.path);
        if (m_signatures.value(t.path) != now) {
            m_signatures.insert(t.path, now);
            changed = true;
        }
    }
    // A delivery already waiting covers this change; restarting the timer would only delay it.
    if (changed && !m_debounce.isActive())
        scheduleChange();
}

void FileWatcher::scheduleChange()
{
    QDateTime last;
    {
        std::lock_guard guard(m_lock);
        last = m_lastSelfWrite;
    }
    // Each event overwrites the flag, so the last one in a burst decides: 400 ms after an own
    // write gives true, 1200 ms gives false.
    m_pendingFlag = last.isValid() && last.msecsTo(QDateTime::currentDateTimeUtc()) < selfWriteWindowMs;
    // Restarts a running timer: with a 250 ms delay, events at 0, 100 and 200 ms are delivered
    // together at about 450 ms.
    m_debounce.start();
}

void FileWatcher::deliver()
{
    // What was just reported must not be reported again by the next stat check.
    refreshSignatures();
    if (m_onChange)
        m_onChange(m_pendingFlag);
}

} // namespace corvantis
