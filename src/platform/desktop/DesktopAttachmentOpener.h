#pragma once

#include "store/AttachmentService.h"

#include <QDBusConnection>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace corvantis::platform {

// Hands attachments to the desktop: a file to its default application, and a file to the file
// manager with the file selected (org.freedesktop.FileManager1), or its folder when no file
// manager answers. It only ever receives paths the attachment service has approved.
class DesktopAttachmentOpener : public AttachmentOpener {
public:
    explicit DesktopAttachmentOpener(QDBusConnection bus = QDBusConnection::sessionBus());

    bool open(const QString& absolutePath, std::function<void()> failed = {}) override;
    void reveal(const QString& absolutePath, std::function<void()> failed = {}) override;

protected:
    // The seams that reach the desktop. `failed` runs later when nothing opened the address.
    virtual bool launchUrl(const QUrl& url, std::function<void()> failed);
    // Asks the file manager to show the file; false when there is none to ask. When the one
    // asked fails later, `fallback` runs.
    virtual bool askFileManager(const QString& absolutePath, std::function<void()> fallback);

private:
    QDBusConnection m_bus;
    // Lets a late answer of the file manager find out that this opener is gone.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace corvantis::platform
