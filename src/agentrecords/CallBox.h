#pragma once

#include "agentrecords/CallRecord.h"
#include "util/SharedFile.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>
#include <functional>
#include <optional>

namespace corvantis {

// What resolving a call left behind: this caller's answer stored, an earlier answer that
// holds instead, or nothing stored at all (bad id, folder or disk trouble, a damaged
// answer file; or, `busy`, another writer kept the calls folder's lock through the whole
// wait, so try again shortly), so that no caller reports a failure as success.
struct CallResolution {
    enum class Status { stored, alreadyAnswered, notStored, busy };
    Status status = Status::notStored;
    std::optional<CallAnswer> answer; // present unless notStored

    bool stored() const { return status == Status::stored; }
    friend bool operator==(const CallResolution&, const CallResolution&) = default;
};

// The calls folder: the one mailbox through which agents call the person, shared by the app
// and any number of MCP server processes. Records are replaced whole and atomically, and a
// call's answer is created once by a hard link, so the first one wins. Placing a call reads
// the whole folder to decide (a call of the same session to wait on, the limits) and then
// writes: every such decision, every rewrite of a record, every answer and every prune is made
// under the folder's lock (lockPath), or two agents deciding at once would both place the same
// call, and an answer or a prune landing between a decision's read and its write would leave
// it made on calls that no longer stand as it counted them (what rings, the last hour's calls).
class CallBox {
public:
    explicit CallBox(QString directory);

    const QString& directory() const { return m_directory; }

    // CORVANTIS_CALLS, else a private scratch folder when CORVANTIS_VAULT is set, else "calls"
    // in the support folder. Not created here.
    static QString defaultDirectory();

    static constexpr QStringView changedNotification = u"app.corvantis.calls.changed";
    // The platform layer installs the real poster; without one posting does nothing. The
    // notification is only a wake-up: readers also watch the folder and poll it.
    static void setChangePoster(std::function<void()> poster);
    static void postChanged();

    // An id names a call only when it is a plain file name: not empty, not "." or "..", no
    // leading ".", no separator, NUL or other control character.
    static bool isUsableID(QStringView id);

    bool ensureDirectory(QString* error = nullptr) const;
    // The folder's lock file (hidden, so never listed as a call).
    QString lockPath() const { return m_directory + QStringLiteral("/.lock"); }
    // The only write that reports failure. The caller holds the lock over what it read to
    // decide this record.
    [[nodiscard]] bool write(const CallRecord& record, QString* error = nullptr) const;
    // A missing, unreadable or undecodable file, or one whose id is not its name, is absent.
    std::optional<CallRecord> record(const QString& id) const;
    std::optional<CallAnswer> answer(const QString& id) const;
    // Stores `answer` unless the call already has one; never replaces an answer file. Waits at
    // most `waitMs` for the folder's lock, and stores nothing without it (`busy`).
    CallResolution resolve(const QString& id, const CallAnswer& answer,
                           int waitMs = SharedFile::Lock::defaultWaitMs) const;
    // Every readable call, oldest first.
    QList<CallEntry> all() const;
    QList<CallRecord> ringing(const QDateTime& now) const;
    // Deletes calls answered (or, unanswered, expired) more than `keepSeconds` before `now`,
    // under the folder's lock (waiting at most `waitMs`; `busy` deletes nothing). A folder with
    // nothing to delete is left without taking the lock, and a missing one is not made.
    SharedFile::Update prune(const QDateTime& now, qint64 keepSeconds,
                             int waitMs = SharedFile::Lock::defaultWaitMs) const;

    // Empty for an id that names no call.
    QString recordPath(const QString& id) const;
    QString answerPath(const QString& id) const;

private:
    QString m_directory;
};

namespace detail {
// Moves `from` to `to` only when `to` does not exist yet. A hard link is tried first; where
// the file system refuses links, an exclusive rename. `forceRename` exercises the second way.
enum class PublishResult { published, exists, failed };
PublishResult publishNoReplace(const QString& from, const QString& to, bool forceRename = false);
} // namespace detail

} // namespace corvantis
