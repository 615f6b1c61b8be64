#include "util/LoadableModule.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>
#include <QLoggingCategory>
#include <QMutex>
#include <QStringList>

namespace corvantis::LoadableModule {

namespace {

Q_LOGGING_CATEGORY(lcModules, "corvantis.modules")

// Whether `folder` is `root` or lies inside it.
bool within(const QString& folder, const QString& root)
{
    return folder == root || folder.startsWith(root + QLatin1Char('/'));
}

QStringList folders(Search search)
{
    QStringList out;
    const QString chosen = search == Search::anywhere ? qEnvironmentVariable("CORVANTIS_MODULE_DIR") : QString();
    if (!chosen.isEmpty())
        out << chosen;
    // The program's own folder, whatever name it was started by (a link, the per-user
    // install's "current" path): the modules are installed beside it.
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QString programFolder = program.isEmpty() ? QString() : QFileInfo(program).absolutePath();
    if (!programFolder.isEmpty())
        out << programFolder;
    // An installed program whose build tree has gone (or was never this user's) must not take
    // a secrets module from whatever now lies at that path.
    const QString buildRoot = QFileInfo(QStringLiteral(CORVANTIS_BUILD_ROOT)).canonicalFilePath();
    if (search == Search::anywhere || (!buildRoot.isEmpty() && within(programFolder, buildRoot)))
        out << QStringLiteral(CORVANTIS_MODULE_BUILD_DIR);
    return out;
}

using Entry = const void* (*)();

const void* load(const QString& name, Search search)
{
    const QString file = QStringLiteral("corvantis-%1.so").arg(name);
    const QString symbol = QStringLiteral("corvantis_%1_functions").arg(name);
    for (const QString& folder : folders(search)) {
        const QString path = QDir(folder).filePath(file);
        if (!QFileInfo::exists(path))
            continue;
        // Never unloaded: objects the module made live as long as the process.
        auto* library = new QLibrary(path);
        if (!library->load()) {
            qCWarning(lcModules) << "Corvantis: the module" << path << "did not load:" << library->errorString();
            delete library;
            continue;
        }
        if (auto entry = reinterpret_cast<Entry>(library->resolve(symbol.toLatin1().constData())))
            return entry();
        qCWarning(lcModules) << "Corvantis: the module" << path << "has no" << symbol;
    }
    qCWarning(lcModules) << "Corvantis: no module" << file << "in" << folders(search);
    return nullptr;
}

} // namespace

const void* functions(const char* name, Search search)
{
    static QMutex mutex;
    static QHash<QString, const void*> loaded;
    const QMutexLocker lock(&mutex);
    const QString key = QString::fromLatin1(name);
    auto it = loaded.constFind(key);
    if (it == loaded.cend())
        it = loaded.insert(key, load(key, search));
    return *it;
}

} // namespace corvantis::LoadableModule
