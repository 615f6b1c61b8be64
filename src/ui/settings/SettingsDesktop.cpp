#include "ui/settings/SettingsDesktop.h"

#include "platform/desktop/DesktopAttachmentOpener.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

namespace corvantis::SettingsDesktop {

void revealFolder(const QString& folder)
{
    // The file manager is asked to show a document inside the folder, so it opens the folder
    // itself rather than its parent; when no file manager answers, the folder is opened.
    static platform::DesktopAttachmentOpener opener;
    const QString inside = folder + QStringLiteral("/todos.md");
    if (QFileInfo(inside).isFile())
        opener.reveal(inside);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

QString chooseFolder(QWidget* parent, const QString& from)
{
    return QFileDialog::getExistingDirectory(parent, QStringLiteral("Choose your calendar folder"), from);
}

} // namespace corvantis::SettingsDesktop
