/*
 * Gives the tool handlers their way into the vault: reading documents, replacing them and wrapping
 * reply text. A writing call holds a VaultLockGuard, reads the lines and passes the changed ones
 * to writeLines, while recordEvent leaves the app word of the change. Two function-local statics
 * outlive a call, the trace of what it did and the backlog of entries not yet written; neither is
 * locked, so they belong to one thread. CallTrace::begin must come first in a call, or the last
 * call's flags show through.
 */
#include "mcp/VaultAccess.h"

#include "mcp/ServerValues.h"
#include "agentrecords/McpEvents.h"
#include "records/CompletionJournal.h"
#include "util/Clock.h"
#include "util/DateText.h"
#include "util/SharedFile.h"
#include "util/Text.h"
#include "util/VaultLock.h"
#include "util/VaultWrite.h"
#include "vault/VaultFolder.h"

#include <QDir>
#include <QJsonArray>
#include <algorithm>
#include <cstdio>

namespace corvantis::mcp {

// Documents are read as the app reads them: a pipe or device where a document should be is
// unreadable, like a folder there, and never holds the server (and the vault lock) waiting.
std::optional<QStringList> readLinesStrict(const QString& path, bool* missing)
{
    VaultFolder::Document document = VaultFolder::document(path);
    if (missing)
        *missing = document.status == VaultFolder::FileStatus::missing;
    switch (document.status) {
    case VaultFolder::FileStatus::missing:
        return QStringList();
    case VaultFolder::FileStatus::unreadable:
        return std::nullopt;
    case VaultFolder::FileStatus::present:
        break;
    }
    return Text::splitLines(*document.text);
}

std::optional<QString> readText(const QString& path)
{
    return SharedFile::readUtf8(path);
}

QStringList readLinesLenient(const QString& path)
{
    // Missing and unreadable files both come out empty here, so these lines must not be the base
    // of a write.
    const auto text = SharedFile::readUtf8(path);
    return text ? Text::splitLines(*text) : QStringList();
}

void ensureDir()
{
    QDir().mkpath(values().schedulerDir);
}

namespace {

struct Trace {
    bool wrote = false;
    bool leftEvent = false;
};

Trace& trace()
{
    static Trace t;
    return t;
}

} // namespace

namespace CallTrace {
void begin() { trace() = Trace{}; }
bool wrote() { return trace().wrote; }
bool leftEvent() { return trace().leftEvent; }
} // namespace CallTrace

void recordEvent(const QString& action, const QString& title, const QDateTime& now)
{
    // The event is captured by value because retry() may run the write long after this function
    // has returned. Its time stays that of the call, while Clock::current() is asked anew at each
    // try.
    const McpEvents::Event event{action, title, double(now.toMSecsSinceEpoch()), values().agentName};
    AgentRecordBacklog::writeOrKeep(McpEvents::path(), QStringLiteral("event ") + action,
                                    [event] { return McpEvents::record(event, Clock::current().now(), {}, values().lockWaitMs); });
    // Set even when the entry was only kept, since the backlog still holds it for a later try.
    trace().leftEvent = true;
}

std::optional<QString> writeLines(const QStringList& lines, const QString& path)
{
    // The file is read again for its line break rather than handed one: every tool reads the
    // document it writes under the same vault lock, so this is the text it just read.
    auto failure = VaultWrite::lines(lines, path, VaultWrite::lineBreakAt(path)).message();
    if (!failure)
        trace().wrote = true;
    return failure;
}

QJsonObject textContent(const QString& text)
{
    return QJsonObject{{QLatin1String("content"),
                        QJsonArray{QJsonObject{{QLatin1String("type"), QStringLiteral("text")},
                                               {QLatin1String("text"), text}}}}};
}

namespace Stamp {
QString day(const QDateTime& t) { return DateText::day(t.toLocalTime().date()); }
QString clock(const QDateTime& t) { return DateText::clock(t.toLocalTime().time()); }
QString dayTime(const QDateTime& t) { return DateText::isoMinute(t.toLocalTime()); }
} // namespace Stamp

VaultLockGuard::VaultLockGuard() : m_lock(std::make_unique<VaultLock>(values().schedulerDir, values().lockWaitMs))
{
    // Settling finishes another writer's change, so it needs the lock; a busy guard leaves the
    // journal alone.
    if (m_lock->held())
        CompletionJournal::settle(values().schedulerDir);
}

// Defined here because the header only declares VaultLock, and unique_ptr needs the full type to
// delete it.
VaultLockGuard::~VaultLockGuard() = default;

bool VaultLockGuard::busy() const
{
    return m_lock->busy();
}

QJsonObject VaultLockGuard::busyResult()
{
    QJsonObject result = textContent(
        QStringLiteral("Error: the vault is busy — another program is writing it; nothing was written, retry shortly"));
    result.insert(QLatin1String("isError"), true);
    return result;
}

void VaultLockGuard::settleLeft()
{
    // The guard's constructor does the settling, and the closing brace ends its hold. If the vault
    // is busy nothing is settled, and the caller reads it as it stands.
    if (CompletionJournal::pending(values().schedulerDir)) {
        const VaultLockGuard settling;
    }
}

namespace AgentRecordBacklog {
namespace {

struct Kept {
    QString file;
    QString what;
    std::function<SharedFile::Update()> write;
    SharedFile::Update last = SharedFile::Update::busy; // how its latest try went
};

bool keeps(const QList<Kept>& list, const QString& file)
{
    return std::any_of(list.cbegin(), list.cend(), [&](const Kept& k) { return k.file == file; });
}

QList<Kept>& kept()
{
    static QList<Kept> list;
    return list;
}

} // namespace

void writeOrKeep(const QString& file, const QString& what, std::function<SharedFile::Update()> write)
{
    // Behind anything kept earlier for the same file, so it takes entries in the order made.
    retry();
    Kept entry{file, what, std::move(write)};
    // While an older entry for this file is still kept, the new one is not even tried, or it would
    // overtake it.
    if (!keeps(kept(), file)) {
        entry.last = entry.write();
        if (entry.last == SharedFile::Update::done)
            return;
    }
    kept().append(std::move(entry));
}

void retry()
{
    // With A1, B1 and A2 kept for files A and B, if A1 is refused and B1 done, A2 is not tried and
    // the list becomes A1, A2. A write must not call writeOrKeep or retry itself, as the loop is
    // walking the live list.
    QList<Kept> left;
    for (Kept& k : kept()) {
        if (!keeps(left, k.file)) {
            k.last = k.write();
            if (k.last == SharedFile::Update::done)
                continue;
        }
        left.append(std::move(k));
    }
    kept() = std::move(left);
}

qsizetype size()
{
    return kept().size();
}

void finish()
{
    retry();
    for (const Kept& k : std::as_const(kept())) {
        if (k.last == SharedFile::Update::busy)
            std::fprintf(stderr, "corvantis: not written, its file stayed busy: %s\n", qPrintable(k.what));
        else
            std::fprintf(stderr, "corvantis: not written: %s\n", qPrintable(k.what));
    }
    kept().clear();
}

} // namespace AgentRecordBacklog

} // namespace corvantis::mcp
