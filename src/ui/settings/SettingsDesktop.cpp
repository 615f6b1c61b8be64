#include "ui/settings/SettingsDesktop.h"

#include "platform/desktop/DesktopAttachmentOpener.h"
#include "ui/controls/OpenForPerson.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

namespace corvantis::SettingsDesktop {

void revealFolder(const QString& folder, QWidget* from)
{
    // The file manager is asked to show a document inside the folder, so it opens the folder
    // itself rather than its parent; when no file manager answers, the folder is opened.
    static platform::DesktopAttachmentOpener opener;
    const QString inside = folder + QStringLiteral("/todos.md");
    if (!QFileInfo(inside).isFile()) {
        OpenForPerson::folder(from, folder);
        return;
    }
    const QPointer<QWidget> anchor(from);
    opener.reveal(inside, [anchor, folder] {
        if (anchor)
            OpenForPerson::tellNotOpened(anchor, OpenForPerson::folderNotOpened(folder));
    });
}

QString chooseFolder(QWidget* parent, const QString& from)
{
    return QFileDialog::getExistingDirectory(parent, QStringLiteral("Choose your calendar folder"), from);
}

} // namespace corvantis::SettingsDesktop
