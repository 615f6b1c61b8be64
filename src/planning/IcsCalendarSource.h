#pragma once

#include "planning/CalendarSource.h"

#include <QFileSystemWatcher>
#include <QMutex>
#include <QSettings>
#include <QString>

namespace corvantis {

// A calendar kept as iCalendar (.ics) files in a folder (a calendar export, or a folder a sync
// tool mirrors). Settings: `folderKey()` is the folder; without one the calendar counts as
// not accessible. `userAddressKey()` is the person's calendar address, so invitations they
// declined can be told apart.
class IcsCalendarSource final : public CalendarSource {
    Q_OBJECT
public:
    static QString folderKey() { return QStringLiteral("calendarFolder"); }
    static QString userAddressKey() { return QStringLiteral("calendarUserAddress"); }

    explicit IcsCalendarSource(QSettings& settings, QObject* parent = nullptr);

    Status status() const override;
    void requestFullAccess(std::function<void(bool)> done) override;
    QList<Commitments::Event> events(const QDateTime& start, const QDateTime& end) const override;
    void startWatching() override;

    // The events of one calendar text overlapping [start, end), recurrences expanded.
    static QList<Commitments::Event> eventsIn(const QByteArray& ics, const QDateTime& start, const QDateTime& end,
                                              const QString& userAddress);

private:
    void rewatch();

    QSettings& m_settings;
    // Copied from the settings on the main thread and read by the worker.
    mutable QMutex m_mutex;
    mutable QString m_folder;
    mutable QString m_userAddress;
    QFileSystemWatcher m_watcher;
};

} // namespace corvantis
