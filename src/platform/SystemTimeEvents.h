#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QObject>
#include <memory>

class QFileSystemWatcher;
class QSocketNotifier;

// Moments when clock-driven work must look again: the machine woke from sleep, the system's
// time zone changed, or someone set the clock. Each source is optional; where one is missing
// (no system bus, no timerfd), its signal simply never comes.
namespace corvantis::platform {

class SystemTimeEvents : public QObject {
    Q_OBJECT
public:
    struct Sources {
        bool sleep = true; // logind's PrepareForSleep on the system bus
        bool zone = true;  // /etc/localtime and /etc/timezone
        bool clock = true; // a timer cancelled by any setting of the real-time clock
    };

    explicit SystemTimeEvents(QObject* parent = nullptr);
    SystemTimeEvents(Sources sources, QDBusConnection systemBus, QObject* parent = nullptr);
    ~SystemTimeEvents() override;

    bool watchingClock() const { return m_clockFd >= 0; }

    // Makes the C library and so every local-time conversion read the zone again.
    static void resetZoneCache();

signals:
    void woke();
    void zoneChanged();
    void clockChanged();

private slots:
    void onPrepareForSleep(bool starting);

private:
    void armClock();
    void onClockFd();
    void onEtcChanged();
    static QByteArray zoneFingerprint();

    int m_clockFd = -1;
    std::unique_ptr<QSocketNotifier> m_clockNotifier;
    std::unique_ptr<QFileSystemWatcher> m_etc;
    QByteArray m_zone;
};

} // namespace corvantis::platform
