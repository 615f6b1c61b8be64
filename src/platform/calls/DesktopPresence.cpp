/*
 * Collects idle time, lock state, screen saver and display power into cached fields, which
 * current() combines on demand. The constructor starts four independent chains. The idle chain
 * tries its sources in turn and, once one is found, starts the timer behind sample(); the others
 * subscribe to change signals and ask for the present value. What arrives is stored and announced
 * through changed(). A failed call leaves its field as it was, so the initial values stand for an
 * unlocked desktop with its displays on.
 */
#include "platform/calls/DesktopPresence.h"

#include "platform/calls/X11Idle.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QLoggingCategory>

namespace corvantis::platform {
namespace {

Q_LOGGING_CATEGORY(lcPresence, "corvantis.platform.presence")

const QString kProps = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kMutterIdle = QStringLiteral("org.gnome.Mutter.IdleMonitor");
const QString kMutterIdlePath = QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core");
const QString kSaver = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kGnomeSaver = QStringLiteral("org.gnome.ScreenSaver");
const QString kGnomeSaverPath = QStringLiteral("/org/gnome/ScreenSaver");
const QString kLogin = QStringLiteral("org.freedesktop.login1");
const QString kLoginPath = QStringLiteral("/org/freedesktop/login1");
const QString kLoginSession = QStringLiteral("org.freedesktop.login1.Session");
const QString kDisplays = QStringLiteral("org.gnome.Mutter.DisplayConfig");
const QString kDisplaysPath = QStringLiteral("/org/gnome/Mutter/DisplayConfig");

// Past this a sample is not carried forward: a source that stopped answering must not make
// the person look more and more absent.
constexpr qint64 staleAfterMs = 10000;
constexpr int callTimeoutMs = 5000;

// Sends without waiting; the answer arrives later on this thread.
void ask(QObject* context, const QDBusConnection& bus, const QDBusMessage& message,
         std::function<void(const QDBusMessage&)> ok, std::function<void()> failed = {})
{
    if (!bus.isConnected()) {
        // Queued instead of called directly, so `failed` never runs inside ask(): the constructor
        // is done before a fallback starts, just as with a real reply.
        if (failed)
            QMetaObject::invokeMethod(context, failed, Qt::QueuedConnection);
        return;
    }
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, callTimeoutMs), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [watcher, ok, failed] {
        // Deleted later because this runs inside the watcher's own signal.
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        // A reply without arguments counts as failed, which is why the handlers may take first()
        // unchecked.
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            ok(reply);
        else if (failed)
            failed();
    });
}

QDBusMessage propertyCall(const QString& service, const QString& path, const QString& interface, const QString& name)
{
    QDBusMessage m = QDBusMessage::createMethodCall(service, path, kProps, QStringLiteral("Get"));
    m << interface << name;
    return m;
}

// Takes off the one variant layer that a Get reply has; a plain value passes unchanged, so values
// from a change signal can go through it too.
QVariant unwrap(const QVariant& v)
{
    return v.canConvert<QDBusVariant>() ? v.value<QDBusVariant>().variant() : v;
}

} // namespace

DesktopPresence::DesktopPresence(QObject* parent)
    : DesktopPresence(QDBusConnection::sessionBus(), QDBusConnection::systemBus(), true, parent)
{
}

DesktopPresence::DesktopPresence(QDBusConnection session, QDBusConnection system, bool useX11, QObject* parent)
    : QObject(parent)
    , m_session(std::move(session))
    , m_system(std::move(system))
    , m_useX11(useX11)
{
    // Only prepared here: the timer starts once an idle source is found.
    m_sampler.setInterval(sampleMs);
    connect(&m_sampler, &QTimer::timeout, this, &DesktopPresence::sample);
    findIdleSource();
    watchLock();
    watchDisplays();
    watchScreenSaver();
}

// Defined here, where X11Idle is a complete type, as the unique_ptr needs to delete it.
DesktopPresence::~DesktopPresence() = default;

MacPresence DesktopPresence::current()
{
    MacPresence p;
    if (m_idleMs) {
        // A sample of 4000 ms taken 1500 ms ago gives 5.5 seconds. Taken 12000 ms ago it gives
        // 4.0, as its age is no longer added.
        const qint64 age = m_idleAge.isValid() ? m_idleAge.elapsed() : 0;
        // Idle time grows with the clock until the next sample says otherwise.
        p.secondsSinceInput = double(*m_idleMs + (age < staleAfterMs ? age : 0)) / 1000.0;
    }
    p.locked = m_lockedHint || m_saverActive;
    p.displayAsleep = m_displaysOff;
    return p;
}

bool DesktopPresence::knowsPresence() const
{
    // Asks whether the lock state is known, not whether the screen is locked: a known unlocked
    // session counts as well.
    return m_idleSource != IdleSource::none || m_lockKnown;
}

void DesktopPresence::takeIdle(qint64 ms)
{
    m_idleMs = ms;
    // Restarted with every sample, because current() adds this age to the value stored above.
    m_idleAge.start();
    emit changed();
}

void DesktopPresence::findIdleSource()
{
    // The probe is also the first sample: a good reply both selects Mutter and delivers an idle
    // time, in milliseconds.
    ask(this, m_session,
        QDBusMessage::createMethodCall(kMutterIdle, kMutterIdlePath, kMutterIdle, QStringLiteral("GetIdletime")),
        [this](const QDBusMessage& reply) {
            m_idleSource = IdleSource::mutter;
            takeIdle(qint64(reply.arguments().first().toULongLong()));
            m_sampler.start();
        },
        [this] { tryScreenSaverIdle(); });
}

void DesktopPresence::tryScreenSaverIdle()
{
    ask(this, m_session, QDBusMessage::createMethodCall(kSaver, kSaverPath, kSaver, QStringLiteral("GetSessionIdleTime")),
        [this](const QDBusMessage& reply) {
            m_idleSource = IdleSource::screenSaver;
            // The reply is taken as seconds while m_idleMs holds milliseconds: 90 becomes 90000.
            takeIdle(qint64(reply.arguments().first().toUInt()) * 1000);
            m_sampler.start();
        },
        [this] {
            // The last resort; without it m_x11 stays null, the source stays `none` and the timer
            // is never started.
            if (m_useX11)
                m_x11 = X11Idle::open();
            if (!m_x11) {
                qCInfo(lcPresence) << "no idle source on this desktop; the person counts as present";
                return;
            }
            // Must be set before sample(), which returns at once for `none`. The direct call gives
            // a first value now instead of after the first interval.
            m_idleSource = IdleSource::x11;
            sample();
            m_sampler.start();
        });
}

void DesktopPresence::sample()
{
    switch (m_idleSource) {
    case IdleSource::none:
        return;
    case IdleSource::x11:
        if (const auto s = m_x11->sample()) {
            // The X11 sample carries the screen saver's state too; it is passed on only when it
            // differs, so that an unchanged state is not announced every two seconds.
            if (m_saverActive != s->saverOn)
                onScreenSaverActive(s->saverOn);
            takeIdle(s->idleMs);
        }
        return;
    case IdleSource::mutter:
    case IdleSource::screenSaver:
        break;
    }
    // One call at a time: the timer fires every 2000 ms, but a call may take 5000 ms to time out,
    // so ticks in between are skipped. Both handlers below clear the flag; if the failure did not,
    // a single error would end the sampling.
    if (m_sampling)
        return;
    m_sampling = true;
    // Captured by the reply handler, which must read the answer in the type and unit of the source
    // that was asked.
    const bool mutter = m_idleSource == IdleSource::mutter;
    const QDBusMessage m = mutter
        ? QDBusMessage::createMethodCall(kMutterIdle, kMutterIdlePath, kMutterIdle, QStringLiteral("GetIdletime"))
        : QDBusMessage::createMethodCall(kSaver, kSaverPath, kSaver, QStringLiteral("GetSessionIdleTime"));
    ask(this, m_session, m,
        [this, mutter](const QDBusMessage& reply) {
            m_sampling = false;
            const QVariant v = reply.arguments().first();
            takeIdle(mutter ? qint64(v.toULongLong()) : qint64(v.toUInt()) * 1000);
        },
        [this] { m_sampling = false; });
}

void DesktopPresence::watchLock()
{
    QDBusMessage m = QDBusMessage::createMethodCall(kLogin, kLoginPath, QStringLiteral("org.freedesktop.login1.Manager"),
                                                    QStringLiteral("GetSession"));
    // logind resolves "auto" itself, so no session id has to be known here.
    m << QStringLiteral("auto");
    ask(this, m_system, m, [this](const QDBusMessage& reply) {
        const QString path = reply.arguments().first().value<QDBusObjectPath>().path();
        if (!path.isEmpty())
            watchSession(path);
    });
}

void DesktopPresence::watchSession(const QString& path)
{
    // Subscribed before asking, so that a lock between the two is not missed.
    m_system.connect(kLogin, path, kProps, QStringLiteral("PropertiesChanged"), this,
                     SLOT(onLogindProperties(QString, QVariantMap, QStringList)));
    ask(this, m_system, propertyCall(kLogin, path, kLoginSession, QStringLiteral("LockedHint")),
        [this](const QDBusMessage& reply) {
            // Set before setLocked() emits changed(), so that a receiver asking knowsPresence()
            // already gets true.
            m_lockKnown = true;
            setLocked(unwrap(reply.arguments().first()).toBool());
        });
}

void DesktopPresence::onLogindProperties(const QString& interface, const QVariantMap& values, const QStringList&)
{
    // The signal lists only what changed, so a missing LockedHint means no news, not unlocked.
    if (interface != kLoginSession || !values.contains(QStringLiteral("LockedHint")))
        return;
    m_lockKnown = true;
    setLocked(unwrap(values.value(QStringLiteral("LockedHint"))).toBool());
}

void DesktopPresence::setLocked(bool locked)
{
    m_lockedHint = locked;
    emit changed();
}

void DesktopPresence::watchDisplays()
{
    // The same order as for the lock: subscribe, then ask for the present mode.
    m_session.connect(kDisplays, kDisplaysPath, kProps, QStringLiteral("PropertiesChanged"), this,
                      SLOT(onDisplayProperties(QString, QVariantMap, QStringList)));
    ask(this, m_session, propertyCall(kDisplays, kDisplaysPath, kDisplays, QStringLiteral("PowerSaveMode")),
        [this](const QDBusMessage& reply) {
            m_displaysOff = unwrap(reply.arguments().first()).toInt() != 0;
            emit changed();
        });
}

void DesktopPresence::onDisplayProperties(const QString& interface, const QVariantMap& values, const QStringList&)
{
    // Without this check a change of some other display property would read as mode 0 and mark the
    // displays as on.
    if (interface != kDisplays || !values.contains(QStringLiteral("PowerSaveMode")))
        return;
    // 0 is on; standby, suspend and off all leave the person in front of a dark screen.
    m_displaysOff = unwrap(values.value(QStringLiteral("PowerSaveMode"))).toInt() != 0;
    emit changed();
}

void DesktopPresence::watchScreenSaver()
{
    // Both names are followed because a desktop may offer either one; they share one slot and one
    // flag.
    for (const auto& [service, path] : {std::pair{kSaver, kSaverPath}, std::pair{kGnomeSaver, kGnomeSaverPath}}) {
        m_session.connect(service, path, service, QStringLiteral("ActiveChanged"), this, SLOT(onScreenSaverActive(bool)));
        ask(this, m_session, QDBusMessage::createMethodCall(service, path, service, QStringLiteral("GetActive")),
            [this](const QDBusMessage& reply) {
                // Only a yes is taken over. The two replies come in either order, and a no from
                // one service must not wipe out the yes of the other.
                if (reply.arguments().first().toBool())
                    onScreenSaverActive(true);
            });
    }
}

void DesktopPresence::onScreenSaverActive(bool active)
{
    // Written by both services' signals, their first replies and the X11 samples; the latest one
    // counts.
    m_saverActive = active;
    emit changed();
}

} // namespace corvantis::platform
