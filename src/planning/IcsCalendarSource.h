#pragma once

#include "planning/CalendarSource.h"

#include <QFileSystemWatcher>
#include <QHash>
#include <QMutex>
#include <QSettings>
#include <QString>

#include <atomic>
#include <memory>

namespace corvantis {

// A calendar kept as iCalendar (.ics) files in a folder (a calendar export, or a folder a sync
// tool mirrors): the desktop's counterpart of the system calendar. Settings: `folderKey()` is
// the folder, and choosing it is what giving access means here: no folder chosen yet is access
// not asked for, a folder that is missing or can't be listed is access denied. `userAddressKey()`
// is the person's calendar address, so invitations they declined can be told apart.
class IcsCalendarSource final : public CalendarSource {
    Q_OBJECT
public:
    static QString folderKey() { return QStringLiteral("calendarFolder"); }
    static QString userAddressKey() { return QStringLiteral("calendarUserAddress"); }

    explicit IcsCalendarSource(QSettings& settings, QObject* parent = nullptr);

    // What a folder gives: undecided when none is chosen, denied when it can't be listed.
    static Status statusOf(const QString& folder);

    Status status() const override;
    void requestFullAccess(std::function<void(bool)> done) override;
    QList<Commitments::Event> events(const QDateTime& start, const QDateTime& end) const override;
    void startWatching() override;
    void stopWatching() override;

    // Whether edits in the folder are watched, and how many paths (the folder, its subfolders
    // and its calendar files) the watch holds: none, and no watcher at all, while stopped.
    bool isWatching() const { return m_watcher != nullptr; }
    int watchedPaths() const;

    // The events of one calendar text overlapping [start, end), recurrences expanded. Empty when
    // the iCalendar module can't be loaded.
    static QList<Commitments::Event> eventsIn(const QByteArray& ics, const QDateTime& start, const QDateTime& end,
                                              const QString& userAddress);

    // How many files the fetches so far have parsed (an unchanged file is parsed once).
    int filesParsed() const { return m_filesParsed.load(); }

private:
    // One file as a fetch last read it: what it was on disk and the events it gave for a span.
    struct Parsed {
        QByteArray identity; // device, inode, size, modification and change times
        QDateTime start;
        QDateTime end;
        QString address;
        QList<Commitments::Event> events;
    };

    void takeSettings() const;
    void watchFolderAnew() const;
    void folderChanged();
    void watchWalked(int round, const QStringList& paths);

    QSettings& m_settings;
    // Copied from the settings on the main thread and read by the worker.
    mutable QMutex m_mutex;
    mutable QString m_folder;
    mutable QString m_userAddress;
    // Counted up on the main thread each time the watch starts over (started, stopped, another
    // folder): the paths a fetch walked for an earlier round are not watched.
    mutable int m_watchRound = 0;
    // Made when watching starts and gone when it stops, so a calendar nobody counts holds no
    // inotify instance. Main thread only; the paths in it beyond the folder itself come from
    // the fetches' walks, which run on the reader's worker.
    mutable std::unique_ptr<QFileSystemWatcher> m_watcher;
    // Set on the main thread when the watch starts over or reports a change; the next fetch
    // hands the paths its walk found back to the watch.
    mutable std::atomic<bool> m_walkWanted {false};
    // Fetches run one at a time on the reader's worker; kept between them so a read pass over
    // an unchanged folder parses nothing.
    mutable QMutex m_parsedMutex;
    mutable QHash<QString, Parsed> m_parsed;
    mutable std::atomic<int> m_filesParsed {0};
};

} // namespace corvantis
