/*
 * Turns the desktop's enable-animations value into a reduced-motion flag. The constructor
 * subscribes to changes and then sends an asynchronous read; answered() takes the reply, falls
 * back from ReadOne to Read, or gives up. Replies and change signals both end in take(), which
 * emits changed() only when the flag really flips. Once m_answered is set, replies still on their
 * way are ignored.
 */
#include "platform/DesktopMotionSetting.h"

#include "platform/PortalSettings.h"

#include <QDBusError>
#include <QDBusPendingCallWatcher>
#include <QLoggingCategory>

namespace corvantis::platform {

namespace {

Q_LOGGING_CATEGORY(lcMotion, "corvantis.platform.motion")

const QString kGroup = QStringLiteral("org.gnome.desktop.interface");
const QString kKey = QStringLiteral("enable-animations");
const QString kReadOne = QStringLiteral("ReadOne");
const QString kRead = QStringLiteral("Read");

} // namespace

DesktopMotionSetting::DesktopMotionSetting(QDBusConnection session, int readTimeoutMs, QObject* parent)
    : MotionSetting(parent), m_session(std::move(session)), m_readTimeoutMs(readTimeoutMs)
{
    if (!m_session.isConnected()) {
        m_answered = true;
        return;
    }
    // Subscribed before the read goes out, so that a change made in between is not missed.
    if (!PortalSettings::followChanges(m_session, this, SLOT(onSettingChanged(QString, QString, QDBusVariant))))
        qCWarning(lcMotion, "Corvantis: can't follow the desktop's animations setting: %s",
                  qPrintable(m_session.lastError().message()));
    ask(kReadOne);
}

void DesktopMotionSetting::ask(const QString& method)
{
    // answered() compares its method with this to drop replies to an earlier question.
    m_asking = method;
    m_pending = m_session.asyncCall(PortalSettings::readCall(method, kGroup, kKey), m_readTimeoutMs);
    auto* watcher = new QDBusPendingCallWatcher(*m_pending, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, method] {
        watcher->deleteLater();
        answered(*watcher, method);
    });
}

void DesktopMotionSetting::answered(const QDBusPendingCall& call, const QString& method)
{
    // An answer already taken (waited for, then delivered again), or one to a question since
    // replaced.
    if (m_answered || method != m_asking)
        return;
    const QDBusMessage reply = call.reply();
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        m_answered = true;
        take(PortalSettings::innermost(reply.arguments().constFirst()));
        return;
    }
    // Portals before version 2 have only Read.
    if (method == kReadOne && reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")) {
        ask(kRead);
        return;
    }
    // Any other error, a timeout or an empty reply ends the asking and leaves m_reduce as it was.
    m_answered = true;
}

void DesktopMotionSetting::waitForFirstAnswer()
{
    while (!m_answered && m_pending) {
        const QDBusPendingCall call = *m_pending;
        const QString method = m_asking;
        // Copies share one pending call, so waiting on this temporary also finishes `call`.
        QDBusPendingCall(call).waitForFinished();
        // If ReadOne is unknown, this asks Read and changes m_asking, so the loop runs a second
        // time, with a fresh timeout. It never runs a third.
        answered(call, method);
        // Nothing asked again: the answer, or its absence, stands.
        if (m_asking == method)
            break;
    }
}

void DesktopMotionSetting::onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    if (group != kGroup || key != kKey)
        return;
    // A signal is newer than a read still under way, so it counts as the answer and the older
    // reply can't overwrite it.
    m_answered = true;
    take(PortalSettings::innermost(value.variant()));
}

void DesktopMotionSetting::take(const QVariant& value)
{
    if (value.typeId() != QMetaType::Bool)
        return;
    // The sense is inverted: enable-animations false gives reduce true. m_reduce starts false, so
    // a first value of true emits nothing.
    const bool reduce = !value.toBool();
    if (reduce == m_reduce)
        return;
    m_reduce = reduce;
    emit changed(reduce);
}

} // namespace corvantis::platform
