#pragma once

#include "util/SharedFile.h"

#include <functional>

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace corvantis {
class VaultLock;
}

// How the tools read and write vault documents.
namespace corvantis::mcp {

// A document's lines before a tool writes it, judged as the app judges it (VaultFolder): an
// empty list, and `missing` set, when there is no file; nothing when it cannot be used now (a
// cloud placeholder beside it, text that is not UTF-8, no plain file), and the caller must then
// refuse to write rather than overwrite what it cannot see.
std::optional<QStringList> readLinesStrict(const QString& path, bool* missing = nullptr);
// The file's text; nothing when missing or unreadable.
std::optional<QString> readText(const QString& path);
// The file's lines; none when missing or unreadable.
QStringList readLinesLenient(const QString& path);

// Creates the vault folder when missing; failures show up in the write that follows.
void ensureDir();

// Joins the lines with the file's own line break ("\n", or CR LF for a CR LF file) and replaces
// the file atomically; nothing on success, otherwise the sentence the tool replies with.
std::optional<QString> writeLines(const QStringList& lines, const QString& path);

// What one tool call did to the vault, so that the server can tell the app who wrote it.
namespace CallTrace {
// A call starts: nothing written yet, no event left.
void begin();
// Whether the call has written a vault document (through writeLines).
bool wrote();
// Whether the call has left its own event (recordEvent).
bool leftEvent();
} // namespace CallTrace

// Leaves the app an event of this call (McpEvents) naming the tool, the task and the agent: the
// app takes it with the change it sees in the vault and names the agent in the vault's history.
void recordEvent(const QString& action, const QString& title, const QDateTime& now);

// The MCP tool result holding one text.
QJsonObject textContent(const QString& text);

// The dates the tools write, in the local zone.
namespace Stamp {
QString day(const QDateTime& t);     // yyyy-MM-dd
QString clock(const QDateTime& t);   // HH:mm
QString dayTime(const QDateTime& t); // yyyy-MM-dd'T'HH:mm
} // namespace Stamp

// Holds the vault's advisory lock for one tool call, first finishing a change a killed
// writer left half-done (CompletionJournal).
class VaultLockGuard {
public:
    VaultLockGuard();
    ~VaultLockGuard();
    VaultLockGuard(const VaultLockGuard&) = delete;
    VaultLockGuard& operator=(const VaultLockGuard&) = delete;

    // Another writer kept the vault through the whole wait: the call must write nothing.
    bool busy() const;
    // The tool result a call refused for that is answered with.
    static QJsonObject busyResult();
    // Settles a change left half-done, taking the lock only when one waits: the tools that
    // only read see the vault as it would be after the next write.
    static void settleLeft();

private:
    std::unique_ptr<VaultLock> m_lock;
};

// Entries of the agents' shared files (the app's events, the agent log, the activity clock) this
// server could not write, because another program kept the file's lock through the whole wait
// or the file could not be written. Each is kept, in order, and written on the next try: before
// every tool call, and as the session ends, when what is still not written is named on standard
// error rather than dropped unsaid; "busy" only for a file whose lock's wait ran out.
namespace AgentRecordBacklog {
// `write` says how writing its entry to `file` went: `done` also when there is nothing to
// write, ever (an activity mark for a session that has no clock file). One that was not done
// is kept, and so is one behind an entry still kept for the same file, so each file takes its
// entries in order.
void writeOrKeep(const QString& file, const QString& what, std::function<SharedFile::Update()> write);
// Tries every kept entry once, oldest first, keeping those refused again.
void retry();
qsizetype size();
// The last try as the server ends; what is left is reported on standard error.
void finish();
} // namespace AgentRecordBacklog

} // namespace corvantis::mcp
