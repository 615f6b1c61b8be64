#pragma once

#include "util/SharedFile.h"

#include <QDateTime>
#include <QList>
#include <QString>

// What an agent just did, dropped by the MCP server after each change it makes to the vault,
// for the app to announce and to name in the vault's history: a JSON array in the home folder
// that the app takes and deletes after it sees an outside change.
namespace corvantis::McpEvents {

struct Event {
    QString action; // the MCP tool that did it, such as "complete_task"
    QString title;
    double at = 0;  // milliseconds since 1970, with fraction
    QString agent;  // the agent whose server did it; empty when the event names none

    friend bool operator==(const Event&, const Event&) = default;
};

// "~/.corvantis-mcp-events.json"; every operation takes another file in `file` when given.
QString path();
// Appends the event under the file's lock. `busy` when another writer kept the lock through
// the wait: nothing is written, and the caller keeps the event to try again.
SharedFile::Update record(const Event& event, const QDateTime& now, const QString& file = {},
                          int waitMs = SharedFile::Lock::defaultWaitMs);
SharedFile::Update record(const QString& action, const QString& title, const QDateTime& now, const QString& file = {},
                          const QString& agent = {});
// Deletes the file and returns its events younger than `windowSeconds`, in file order. The
// read and the deletion happen under the file's lock, so an event recorded meanwhile is not
// deleted unseen. When the lock stays with another writer through `waitMs`, the file is left
// as it is, nothing comes back and `busy` is set: the events wait for the next try.
QList<Event> consumeFresh(double windowSeconds, const QDateTime& now, const QString& file = {},
                          bool* busy = nullptr, int waitMs = 2500);

} // namespace corvantis::McpEvents
