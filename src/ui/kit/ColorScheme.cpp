/*
 * Decides between dark and light from three sources: a forced value wins, then the desktop
 * portal's preference, then the lightness of the palette. Both desktop sources end in
 * setSystemDark(), while m_portalAnswers keeps palette changes out as long as the portal states a
 * preference. changed() is emitted only when the effective answer flips, whichever source moved.
 */
#include "ui/kit/ColorScheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace corvantis {

namespace {
const char* const kService = "org.freedesktop.portal.Desktop";
const char* const kPath = "/org/freedesktop/portal/desktop";
const char* const kInterface = "org.freedesktop.portal.Settings";
const char* const kNamespace = "org.freedesktop.appearance";
const char* const kKey = "color-scheme";
} // namespace

ColorScheme& ColorScheme::shared()
{
    // Created on first use and never deleted, so it stays valid for code that runs during
    // shutdown.
    static ColorScheme* instance = new ColorScheme();
    return *instance;
}

ColorScheme::ColorScheme()
{
    // The palette gives a first answer that stands if the portal is absent or has no preference.
    // Only an application object that already exists gets the event filter, so palette changes are
    // followed only if shared() is first called after it is built.
    readPalette();
    readPortal();
    if (qApp)
        qApp->installEventFilter(this);
}

void ColorScheme::setForced(std::optional<bool> dark)
{
    // Compares what callers see, not the stored fields: forcing dark on a dark desktop emits
    // nothing, and neither does a desktop change while a value is forced.
    const bool before = isDark();
    m_forced = dark;
    if (before != isDark())
        emit changed(isDark());
}

void ColorScheme::setSystemDark(bool dark)
{
    const bool before = isDark();
    m_systemDark = dark;
    if (before != isDark())
        emit changed(isDark());
}

bool ColorScheme::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange && !m_portalAnswers)
        readPalette();
    return false;
}

void ColorScheme::readPalette()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    // Lightness runs from 0 to 255, so the split is at the middle: 127 counts as dark, 128 as
    // light.
    setSystemDark(window.lightness() < 128);
}

void ColorScheme::readPortal()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                       QStringLiteral("Read"));
    call << QString::fromLatin1(kNamespace) << QString::fromLatin1(kKey);
    // A short wait: a desktop without the portal must not hold up the first window.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 400);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        QVariant v = reply.arguments().constFirst();
        // The portal wraps the value in one or two variants depending on its version.
        while (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
            v = qvariant_cast<QDBusVariant>(v).variant();
        bool ok = false;
        const uint scheme = v.toUInt(&ok);
        if (ok)
            applyPortalValue(scheme);
    }
    // Subscribes even when the read above failed or timed out, so a later change signal can still
    // bring the preference in.
    bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
}

void ColorScheme::portalSettingChanged(const QString& ns, const QString& key,
                                       const QDBusVariant& value)
{
    if (ns != QLatin1String(kNamespace) || key != QLatin1String(kKey))
        return;
    bool ok = false;
    const uint scheme = value.variant().toUInt(&ok);
    if (ok)
        applyPortalValue(scheme);
}

void ColorScheme::applyPortalValue(uint value)
{
    // 1 prefers dark, 2 prefers light; 0 is no preference, where the palette still decides.
    if (value == 1 || value == 2) {
        m_portalAnswers = true;
        setSystemDark(value == 1);
    } else {
        // Palette changes were ignored while the portal answered, so read the palette again now
        // instead of keeping the portal's last value.
        m_portalAnswers = false;
        readPalette();
    }
}

} // namespace corvantis
