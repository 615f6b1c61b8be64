#pragma once

#include "util/SharedFile.h"

#include <QDateTime>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <optional>

// Which agent session declared which task: a session declares a task when it starts it and
// releases it when it completes or gives it up. One JSON array in the home folder, shared by
// every MCP server and hook process.
namespace corvantis::AgentLog {

struct Entry {
    enum class Kind { started, reminded, released };
    Kind kind = Kind::started;
    QString session;
    QString client;
    std::optional<QString> cwd;
    QString title;
    double at = 0; // milliseconds since 1970, with fraction

    friend bool operator==(const Entry&, const Entry&) = default;
};

QString word(Entry::Kind kind);
std::optional<Entry::Kind> kindFromWord(QStringView word);

// Who the running agent session is.
struct Session {
    QString id;
    QString client;
    std::optional<QString> cwd;

    friend bool operator==(const Session&, const Session&) = default;
};

// A task this session started that is still open.
struct Dangling {
    QString title;
    QDateTime startedAt;
    qint64 effortMinutes = 15;
    bool remindedBefore = false;

    friend bool operator==(const Dangling&, const Dangling&) = default;
};

struct Declaration {
    QString session;
    QDateTime at;

    friend bool operator==(const Declaration&, const Declaration&) = default;
};

inline constexpr qint64 retention = 2592000; // seconds: 30 days
inline constexpr int maxPerReminder = 3;
inline constexpr qint64 minimumElapsed = 1200; // seconds before a Stop reminder

Session session(const QProcessEnvironment& environment);

// "~/.corvantis-agent-log.json"; `file` points an operation elsewhere when given.
QString path();
// Entries in file order; elements that do not decode are skipped.
QList<Entry> entries(const QString& file = {});
// Appends the entry under the file's lock and drops those older than 30 days. `busy` when
// another writer kept the lock through the wait, and nothing is written: the caller keeps the
// entry to try again, or says so.
SharedFile::Update record(const Entry& entry, const QDateTime& now, const QString& file = {},
                          int waitMs = SharedFile::Lock::defaultWaitMs);

// The session that started the task most recently and the start of its open stretch.
std::optional<Declaration> openDeclaration(const QString& title, const QList<Entry>& entries);
bool hasOpenDeclaration(const QString& session, const QList<Entry>& entries, const QDateTime& now);
QList<Dangling> dangling(const QList<Entry>& entries, const QString& session, const QStringList& todoLines);
QList<Dangling> dueForStopReminder(const QList<Dangling>& tasks, const QDateTime& now);
// The sentence handed back to the agent; the title is cleaned of control characters so it
// cannot forge further lines of context.
QString reminderLine(const Dangling& task, const QDateTime& now, bool estimateElapsed);

// The open ("- [ ] ") task line with exactly this title, trimmed.
std::optional<QString> openLine(const QString& title, const QStringList& todoLines);
// The value of the first "key:" token after the title, case-insensitive key.
std::optional<QString> token(const QString& key, const QString& line);

} // namespace corvantis::AgentLog
