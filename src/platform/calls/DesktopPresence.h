#pragma once

#include "calls/CallSeams.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <memory>
#include <optional>

namespace corvantis::platform {

class X11Idle;

// Whether the person is at the computer, from what the desktop tells:
// - input idle time from the desktop's idle monitor (GNOME's Mutter, or the freedesktop screen
//   saver's session idle time), else from the X11 screen-saver extension;
// - a locked screen from logind's LockedHint, and a screen saver that is active;
// - displays asleep from the display configuration's power-save mode.
// Every value is fetched without waiting and kept from replies and change signals, so reading
// it never blocks: the calls desk reads it while it rings. With no source at all the person
// counts as at the desktop.
class DesktopPresence : public QObject, public PresenceReading {
    Q_OBJECT
public:
    static constexpr int sampleMs = 2000;

    // The session and system buses of this process, and X11 where the session is X11.
    explicit DesktopPresence(QObject* parent = nullptr);
    DesktopPresence(QDBusConnection session, QDBusConnection system, bool useX11, QObject* parent = nullptr);
    ~DesktopPresence() override;

    MacPresence current() override;
    bool knowsPresence() const override;

    enum class IdleSource { none, mutter, screenSaver, x11 };
    IdleSource idleSource() const { return m_idleSource; }

signals:
    // A reply or a signal changed what is known.
    void changed();

private slots:
    void onLogindProperties(const QString& interface, const QVariantMap& values, const QStringList& invalidated);
    void onDisplayProperties(const QString& interface, const QVariantMap& values, const QStringList& invalidated);
    void onScreenSaverActive(bool active);

private:
    void findIdleSource();
    void tryScreenSaverIdle();
    void sample();
    void takeIdle(qint64 ms);
    void watchLock();
    void watchSession(const QString& path);
    void watchDisplays();
    void watchScreenSaver();
    void setLocked(bool locked);

    QDBusConnection m_session;
    QDBusConnection m_system;
    bool m_useX11;
    std::unique_ptr<X11Idle> m_x11;
    IdleSource m_idleSource = IdleSource::none;
    std::optional<qint64> m_idleMs;
    QElapsedTimer m_idleAge;
    bool m_lockedHint = false;
    bool m_saverActive = false;
    bool m_displaysOff = false;
    bool m_lockKnown = false;
    bool m_sampling = false;
    QTimer m_sampler;
};

} // namespace corvantis::platform
