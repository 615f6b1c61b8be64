/*
 * Supplies the starter text of the core documents and writes the missing ones into a vault folder.
 */
#include "store/StarterFiles.h"

#include "store/VaultFiles.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

namespace corvantis::StarterFiles {

QString todos()
{
    return QStringLiteral("# Todos\n\n"
                          "- [ ] Welcome to Corvantis — try editing this list | project: Corvantis | effort: 5m\n"
                          "- [ ] Open ~/scheduler/memory.md and set your projects + capacity | project: Corvantis | effort: 10m\n");
}

QString memory()
{
    return QStringLiteral("# Memory\n\n## Projects\n- Corvantis | priority: 1\n\n## Settings\ndaily_capacity: 4h\n\n"
                          "## Energy pattern\nBest focus 9am-12pm, lighter work afternoons, admin in the evening.\n\n"
                          "## Current focus\nGetting set up with Corvantis.\n");
}

const QSet<QString>& titles()
{
    static const QSet<QString> titles{QStringLiteral("Welcome to Corvantis — try editing this list"),
                                      QStringLiteral("Open ~/scheduler/memory.md and set your projects + capacity")};
    return titles;
}

void bootstrap(const QString& vaultDir, const QSet<QString>& holds)
{
    // A vault folder that is a link belongs to whatever it points at; creating files through
    // it could fill a cloud folder that is only half mounted.
    if (QFileInfo(vaultDir).isSymLink())
        return;
    if (!QFileInfo::exists(vaultDir))
        QDir().mkpath(vaultDir);
    const QList<std::pair<QString, QString>> documents{{QStringLiteral("todos.md"), todos()},
                                                       {QStringLiteral("memory.md"), memory()},
                                                       {QStringLiteral("done.md"), QString()},
                                                       {QStringLiteral("ideas.md"), QStringLiteral("# Ideas\n")}};
    for (const auto& [name, text] : documents) {
        const QString path = vaultDir + u'/' + name;
        // exists() follows links and answers false for one whose target is missing, so the link
        // test is needed as well: without it the write could go through a dangling link. Held
        // names are skipped even though their file is absent.
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink() || holds.contains(name))
            continue;
        VaultFiles::write(path, text);
    }
}

} // namespace corvantis::StarterFiles
