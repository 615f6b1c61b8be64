#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <mutex>

class QSocketNotifier;

namespace corvantis {

// Watches a fixed list of paths (files, or a folder) and tells its owner, once per burst,
// that something changed and whether the change followed the owner's own write within a
// second. It never reads what it watches.
//
// A file is watched through its parent folder (inotify), filtered to its name: editors and
// atomic writers replace the file, and a watch on the old inode would go deaf after the first
// save. A folder path reports any entry added, removed or renamed in it. A periodic stat check
// catches what inotify cannot see (network and FUSE file systems, a folder created later).
//
// Lives on the thread that creates it; the callback runs there too.
class FileWatcher : public QObject {
    Q_OBJECT
public:
    using Callback = std::function<void(bool selfWrite)>;

    static constexpr int defaultDebounceMs = 250;
    static constexpr int defaultPollMs = 5000;
    static constexpr qint64 selfWriteWindowMs = 1000;

    FileWatcher(const QStringList& paths, Callback onChange, QObject* parent = nullptr,
                int debounceMs = defaultDebounceMs, int pollMs = defaultPollMs);
    ~FileWatcher() override;
    FileWatcher(const FileWatcher&) = delete;
    FileWatcher& operator=(const FileWatcher&) = delete;

    // Called by the owner right before it writes a watched file, from any thread.
    void markSelfWrite();
    QDateTime lastSelfWrite() const;

    const QStringList& paths() const { return m_paths; }
    bool usesInotify() const { return m_fd >= 0; }

private:
    struct Target {
        QString path;
        QString folder;   // the folder watched for it
        QByteArray name;  // the entry name in that folder; empty when the path is the folder
    };

    void armWatches();
    void readEvents();
    void poll();
    QByteArray signature(const QString& path) const;
    void refreshSignatures();
    // Computes the own-write flag now, at the event, and (re)starts the debounce.
    void scheduleChange();
    void deliver();

    QStringList m_paths;
    Callback m_onChange;
    QList<Target> m_targets;
    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
    QHash<int, QString> m_folderOfWatch;   // watch descriptor -> folder
    QSet<QString> m_watchedFolders;
    QHash<QString, QByteArray> m_signatures;
    QTimer m_debounce;
    QTimer m_poll;
    bool m_pendingFlag = false;

    mutable std::mutex m_lock;  // guards m_lastSelfWrite
    QDateTime m_lastSelfWrite;
};

} // namespace corvantis
