#pragma once

#include <QString>

class QWidget;

// What the settings window asks of the desktop.
namespace corvantis::SettingsDesktop {

// Shows the folder in the file manager (org.freedesktop.FileManager1, which opens it with its
// first document selected), else opens the folder with the desktop's default handler; where
// nothing opens it, a note at `from`, the control pressed, says so.
void revealFolder(const QString& folder, QWidget* from);
// The desktop's folder chooser, starting at `from`; empty when cancelled.
QString chooseFolder(QWidget* parent, const QString& from);

} // namespace corvantis::SettingsDesktop
