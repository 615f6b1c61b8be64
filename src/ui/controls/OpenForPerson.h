#pragma once

#include <QString>
#include <QUrl>

class QWidget;

namespace corvantis {

// Opening a file, a folder or a web page for the person, from the control they pressed. Where
// the desktop has nothing that opens it, a note under that control says so and where to find
// it, instead of the press doing nothing anyone can see. Every place the app opens something
// for the person goes through here.
namespace OpenForPerson {

void file(QWidget* from, const QString& path);
void folder(QWidget* from, const QString& path);
void link(QWidget* from, const QUrl& url);

// Says at `from` that what it opens couldn't be opened (for openers of their own: attachments).
void tellNotOpened(QWidget* from, const QString& text);

// What the notes say.
QString fileNotOpened(const QString& path);
QString folderNotOpened(const QString& path);
QString linkNotOpened(const QUrl& url);

// The note standing at `from`'s window for `from` now, if any (tests and the accessibility tree).
QString shownNote(const QWidget* from);
// The note's widget for `from`, if one stands (tests measure where it is).
QWidget* noteWidget(const QWidget* from);

} // namespace OpenForPerson
} // namespace corvantis
