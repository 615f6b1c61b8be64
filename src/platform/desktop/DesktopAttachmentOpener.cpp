#include "platform/desktop/DesktopAttachmentOpener.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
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

bool DesktopAttachmentOpener::open(const QString& absolutePath)
{
    return launchUrl(QUrl::fromLocalFile(absolutePath));
}

void DesktopAttachmentOpener::reveal(const QString& absolutePath)
{
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(absolutePath).absolutePath());
    auto openFolder = [this, alive = std::weak_ptr<int>(m_alive), folder] {
        if (alive.expired())
            return;
        if (!launchUrl(folder))
            qCWarning(lcOpener) << "could not open the folder" << folder.toLocalFile();
    };
    if (!askFileManager(absolutePath, openFolder))
        openFolder();
}

bool DesktopAttachmentOpener::launchUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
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
    call << QStringList{QUrl::fromLocalFile(absolutePath).toString()} << QString();
    // Asked without waiting: starting a file manager can take a while.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call));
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
