#pragma once

#include "support/TestEnvironment.h"
#include "support/TestVault.h"
#include "store/ScheduleStore.h"
#include "store/StoreNeighbours.h"
#include "vault/TodoParser.h"
#include "util/Text.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <SQLiteCpp/Database.h>

#include <functional>
#include <memory>

// What the kill and concurrency runs share: one home with a vault, private state and index
// folders, the app's store on it, real agent servers started against it, and the checks of
// what the files and the index hold afterwards.
namespace corvantis::test {

inline bool spinUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// The environment every process of one run shares (a child started by the run inherits it): the
// home's HOME, state, data and index folders, as a TestVault with both set keeps them.
constexpr TestVault::Environment runEnvironment{.home = true, .ledger = true};

// The app's store on ~/scheduler of `home`. Its history is kept by a git that does nothing:
// a git left running by a killed store would hold the vault's git lock for the next one.
class RigStore {
public:
    explicit RigStore(const QString& home)
        : m_settings(home + QStringLiteral("/settings.ini"), QSettings::IniFormat)
    {
        ScheduleStoreOptions o;
        o.home = home;
        o.vaultOverride = QString();
        o.defaults = &m_settings;
        o.neighbours = &m_neighbours;
        o.eventsFile = home + QStringLiteral("/events.json");
        o.gitProgram = QStandardPaths::findExecutable(QStringLiteral("true"));
        o.watcherPollMs = 200;
        m_store = std::make_unique<ScheduleStore>(std::move(o));
        m_store->start();
    }

    ScheduleStore& store() { return *m_store; }
    bool started() { return spinUntil([this] { return m_store->fileWatcher() != nullptr; }, 20000); }

    // The open task with this title, as a screen would hand it over.
    std::optional<TodoItem> openTask(const QString& title)
    {
        for (const TodoItem& t : TodoParser::parse(m_store->rawTodoLines()))
            if (t.title == title)
                return t;
        return std::nullopt;
    }

private:
    QSettings m_settings;
    StoreNeighbours m_neighbours;
    std::unique_ptr<ScheduleStore> m_store;
};

inline QByteArray toolCall(int id, const QString& tool, const QJsonObject& arguments)
{
    const QJsonObject call{{"jsonrpc", "2.0"}, {"id", id}, {"method", "tools/call"},
                           {"params", QJsonObject{{"name", tool}, {"arguments", arguments}}}};
    return QJsonDocument(call).toJson(QJsonDocument::Compact) + '\n';
}

// An agent server on the shared environment, fed `requests` at once.
inline std::unique_ptr<QProcess> startAgent(const QByteArray& requests, const QString& stateFolder = {})
{
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!stateFolder.isEmpty())
        env.insert(QStringLiteral("XDG_STATE_HOME"), stateFolder);
    p->setProcessEnvironment(env);
    p->start(QStringLiteral(CORVANTIS_MCP_BINARY), QStringList{});
    if (p->waitForStarted(10000)) {
        p->write(requests);
        p->closeWriteChannel();
    }
    return p;
}

// The index database of the run's one vault (under CORVANTIS_LEDGER), or nothing yet.
inline QString ledgerDatabase(const QString& home)
{
    QDirIterator it(home + QStringLiteral("/.ledger"), {QStringLiteral("ledger.sqlite")}, QDir::Files,
                    QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

// What SQLite's own check says of the database: "ok" when it is sound.
inline QString integrity(const QString& database)
{
    try {
        SQLite::Database db(database.toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement check(db, "PRAGMA integrity_check");
        QStringList said;
        while (check.executeStep())
            said.append(QString::fromStdString(check.getColumn(0).getString()));
        return said.join(u'\n');
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

inline QStringList documentLines(const QString& path)
{
    return Text::splitLines(QString::fromUtf8(readFile(path)));
}

// How often each line that starts with `prefix` stands in `lines`, keyed by the line's title.
inline QMap<QString, int> titlesStarting(const QStringList& lines, const QString& prefix)
{
    QMap<QString, int> seen;
    for (const TodoItem& t : TodoParser::parseAll(lines))
        if (t.title.startsWith(prefix))
            ++seen[t.title];
    return seen;
}

} // namespace corvantis::test
