/*
 * Opens files and folders through DesktopOpen, and shows a file in its folder by asking the file
 * manager over D-Bus. reveal() falls back to opening the containing folder, either at once when
 * there is no file manager to ask, or later when its reply is an error.
 */
#include "platform/desktop/DesktopAttachmentOpener.h"

#include "platform/DesktopOpen.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QLoggingCategory>

namespace corvantis::platform {
namespace {

Q_LOGGING_CATEGORY(lcOpener, "corvantis.platform.opener")

const QString fileManagerService = QStringLiteral("org.freedesktop.FileManager1");

} // namespace

DesktopAttachmentOpener::DesktopAttachmentOpener(QDBusConnection bus)
    : m_bus(std::move(bus))
{
}

bool DesktopAttachmentOpener::open(const QString& absolutePath, std::function<void()> failed)
{
    return launchUrl(QUrl::fromLocalFile(absolutePath), std::move(failed));
}

void DesktopAttachmentOpener::reveal(const QString& absolutePath, std::function<void()> failed)
{
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(absolutePath).absolutePath());
    // The pending call does not belong to this opener, so its reply can come after the opener is
    // destroyed. The weak pointer has expired by then, and `this` is not touched.
    auto openFolder = [this, alive = std::weak_ptr<int>(m_alive), folder, failed = std::move(failed)] {
        if (alive.expired())
            return;
        launchUrl(folder, failed);
    };
    if (!askFileManager(absolutePath, openFolder))
        openFolder();
}

bool DesktopAttachmentOpener::launchUrl(const QUrl& url, std::function<void()> failed)
{
    DesktopOpen::open(url, nullptr, [url, failed = std::move(failed)] {
        qCInfo(lcOpener) << "nothing opened" << url.toDisplayString();
        if (failed)
            failed();
    });
    // True means only that the request was handed over; a failure is told through `failed`.
    return true;
}

bool DesktopAttachmentOpener::askFileManager(const QString& absolutePath, std::function<void()> fallback)
{
    if (!m_bus.isConnected() || !m_bus.interface())
        return false;
    QDBusConnectionInterface* bus = m_bus.interface();
    // File managers are usually started by the bus on the first call, so an activatable name
    // counts as much as a running one.
    const bool running = bus->isServiceRegistered(fileManagerService).value();
    if (!running && !bus->activatableServiceNames().value().contains(fileManagerService))
        return false;

    QDBusMessage call = QDBusMessage::createMethodCall(fileManagerService, QStringLiteral("/org/freedesktop/FileManager1"),
                                                       fileManagerService, QStringLiteral("ShowItems"));
    // The list takes URLs, not paths; the second argument is the startup id, left empty.
    call << QStringList{QUrl::fromLocalFile(absolutePath).toString()} << QString();
    // Asked without waiting: starting a file manager can take a while.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call));
    // The watcher has no parent, so it deletes itself after the reply, and later rather than at
    // once because it is still emitting the signal.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [fallback = std::move(fallback)](QDBusPendingCallWatcher* finished) {
                         if (finished->isError()) {
                             qCInfo(lcOpener) << "file manager refused to show the file:" << finished->error().message();
                             fallback();
                         }
                         finished->deleteLater();
                     });
    return true;
}

} // namespace corvantis::platform
