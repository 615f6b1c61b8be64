/*
 * Turns three separate system sources into the signals woke, zoneChanged and clockChanged. The
 * constructor subscribes to logind's sleep signal, watches /etc and arms a real-time timer, each
 * only if asked for. A folder change reaches onEtcChanged(), which compares fingerprints before it
 * reports; a readable timer descriptor reaches onClockFd(), which arms the timer anew before it
 * reports. The C library's zone is reloaded before zoneChanged goes out, so receivers already
 * convert with the new one.
 */
#include "platform/SystemTimeEvents.h"

#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSocketNotifier>

#include <cerrno>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

namespace corvantis::platform {
namespace {

const QString localtimePath = QStringLiteral("/etc/localtime");
const QString timezonePath = QStringLiteral("/etc/timezone");

} // namespace

SystemTimeEvents::SystemTimeEvents(QObject* parent)
    : SystemTimeEvents(Sources{}, QDBusConnection::systemBus(), parent)
{
}

SystemTimeEvents::SystemTimeEvents(Sources sources, QDBusConnection systemBus, QObject* parent)
    : QObject(parent)
{
    if (sources.sleep && systemBus.isConnected()) {
        systemBus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                          QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                          SLOT(onPrepareForSleep(bool)));
    }
    if (sources.zone) {
        // The zone file is usually a link that tools replace, which a watch on the file itself
        // would lose; the folder sees the replacement, and the fingerprint filters the rest of
        // what happens in /etc.
        m_zone = zoneFingerprint();
        m_etc = std::make_unique<QFileSystemWatcher>();
        m_etc->addPath(QStringLiteral("/etc"));
        connect(m_etc.get(), &QFileSystemWatcher::directoryChanged, this, [this] { onEtcChanged(); });
    }
    if (sources.clock)
        armClock();
}

SystemTimeEvents::~SystemTimeEvents()
{
    // The notifier goes first, so that it never watches a descriptor that is closed or reused.
    m_clockNotifier.reset();
    if (m_clockFd >= 0)
        ::close(m_clockFd);
}

void SystemTimeEvents::resetZoneCache()
{
    ::tzset();
}

void SystemTimeEvents::onPrepareForSleep(bool starting)
{
    // logind sends true before sleep and false after waking; only the second is reported.
    if (!starting)
        emit woke();
}

void SystemTimeEvents::armClock()
{
    if (m_clockFd < 0) {
        m_clockFd = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
        if (m_clockFd < 0)
            return;
        m_clockNotifier = std::make_unique<QSocketNotifier>(m_clockFd, QSocketNotifier::Read);
        connect(m_clockNotifier.get(), &QSocketNotifier::activated, this, [this] { onClockFd(); });
    }
    // A timer far ahead on the real-time clock that the kernel cancels whenever the clock is
    // set: the cancellation is the report.
    itimerspec farAhead{};
    // An absolute time, 315360000 seconds from now: the kernel honours the cancel flag only
    // together with TFD_TIMER_ABSTIME.
    farAhead.it_value.tv_sec = std::time(nullptr) + 10L * 365 * 24 * 3600;
    if (::timerfd_settime(m_clockFd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &farAhead, nullptr) != 0) {
        m_clockNotifier.reset();
        ::close(m_clockFd);
        // watchingClock() answers false from here on.
        m_clockFd = -1;
    }
}

void SystemTimeEvents::onClockFd()
{
    quint64 expirations = 0;
    const ssize_t n = ::read(m_clockFd, &expirations, sizeof expirations);
    if (n < 0 && errno == EAGAIN)
        return;
    const bool cancelled = n < 0 && errno == ECANCELED;
    // Armed before the signal, so that a clock set while receivers run is caught too. A plain
    // expiry also arms again, but reports nothing.
    armClock();
    if (cancelled)
        emit clockChanged();
}

QByteArray SystemTimeEvents::zoneFingerprint()
{
    // The link's target, up to 64 KiB of zone data and up to 256 bytes of the zone's name, joined
    // by '|'. A file that cannot be opened adds nothing, so its coming or going also changes the
    // result.
    QByteArray print = QFileInfo(localtimePath).symLinkTarget().toUtf8();
    QFile zone(localtimePath);
    if (zone.open(QIODevice::ReadOnly))
        print += '|' + zone.read(1 << 16);
    QFile name(timezonePath);
    if (name.open(QIODevice::ReadOnly))
        print += '|' + name.read(256);
    return print;
}

void SystemTimeEvents::onEtcChanged()
{
    const QByteArray now = zoneFingerprint();
    if (now == m_zone)
        return;
    m_zone = now;
    resetZoneCache();
    emit zoneChanged();
}

} // namespace corvantis::platform
