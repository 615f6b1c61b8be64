/*
 * Finds the installed desktop entry that carries a given application name and has a launcher start
 * it. dataFolders() gives the search order, entryFor() walks those folders and judges each file
 * through readEntry(), and bringForward() passes the result to `gio` or `gtk-launch`. The caller's
 * name is only compared and logged; what the launcher receives is derived from the path of the
 * file found.
 */
#include "platform/calls/DesktopApps.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>

namespace corvantis::platform::DesktopApps {
namespace {

Q_LOGGING_CATEGORY(lcApps, "corvantis.platform.apps")

struct Entry {
    QString name;
    bool application = false;
    bool hidden = false;
};

// A file that cannot be opened or is larger than 1 MiB gives a default Entry, whose `application`
// is false, so entryFor() passes over it.
Entry readEntry(const QString& path)
{
    Entry e;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text) || f.size() > 1 << 20)
        return e;
    bool inMain = false;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            inMain = line == u"[Desktop Entry]";
            continue;
        }
        if (!inMain)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        // Keys are compared whole, so a translated one such as Name[de] does not replace Name.
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == u"Type")
            e.application = value == u"Application";
        else if (key == u"Name")
            e.name = value;
        else if (key == u"Hidden")
            e.hidden = value == u"true";
    }
    return e;
}

} // namespace

QStringList dataFolders()
{
    QStringList out;
    const QString home = qEnvironmentVariable("XDG_DATA_HOME");
    // An unset, empty or relative value falls back to the default folder.
    out << (QDir::isAbsolutePath(home) ? home : QDir::homePath() + QStringLiteral("/.local/share"));
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& d : dirs.split(u':', Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(d))
            out << d;
    }
    return out;
}

std::optional<QString> entryFor(const QString& app, const QStringList& folders)
{
    const QString wanted = app.trimmed().toCaseFolded();
    if (wanted.isEmpty())
        return std::nullopt;
    QSet<QString> seen; // an id found in an earlier folder shadows the later ones
    for (const QString& folder : folders) {
        const QString apps = folder + QStringLiteral("/applications");
        QDirIterator it(apps, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QString id = QDir(apps).relativeFilePath(path);
            // Subfolders become part of the id: kde/viewer.desktop has the id kde-viewer.desktop.
            id.replace(u'/', u'-');
            if (seen.contains(id))
                continue;
            // Noted before the entry is judged, so a hidden entry in an earlier folder also keeps
            // a later one with the same id from matching.
            seen.insert(id);
            const Entry e = readEntry(path);
            if (!e.application || e.hidden)
                continue;
            const QString stem = id.chopped(8); // without ".desktop"
            // org.example.Player.desktop gives the stem org.example.Player and the last part
            // Player; either matches "player".
            const QString last = stem.section(u'.', -1);
            for (const QString& candidate : {e.name, stem, last}) {
                if (!candidate.isEmpty() && candidate.toCaseFolded() == wanted)
                    return path;
            }
        }
    }
    return std::nullopt;
}

bool bringForward(const QString& app, const QStringList& folders, const Launch& launch)
{
    const auto entry = entryFor(app, folders);
    if (!entry) {
        qCInfo(lcApps) << "no installed application is called" << app;
        return false;
    }
    const Launch start = launch ? launch : Launch([](const QString& program, const QStringList& args) {
        return QProcess::startDetached(program, args);
    });
    // A supplied `launch` gets the gio form whether or not gio is installed.
    if (!QStandardPaths::findExecutable(QStringLiteral("gio")).isEmpty() || launch)
        return start(QStringLiteral("gio"), {QStringLiteral("launch"), *entry});
    // gtk-launch is given a name instead of a path: the file's name without its last suffix.
    if (!QStandardPaths::findExecutable(QStringLiteral("gtk-launch")).isEmpty())
        return start(QStringLiteral("gtk-launch"), {QFileInfo(*entry).completeBaseName()});
    return false;
}

} // namespace corvantis::platform::DesktopApps
