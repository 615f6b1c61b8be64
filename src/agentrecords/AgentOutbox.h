#pragma once

#include "util/SharedFile.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

// Hand-off requests an agent prepared for the user's approval, and the co-worker list the
// app publishes for agents: two JSON arrays in the home folder shared by both programs.
namespace corvantis::AgentOutbox {

struct Request {
    QUuid id;
    QString peerID;
    QString peerName;
    QString title;
    std::optional<QString> project;
    std::optional<QString> effort;
    std::optional<qint64> priority;
    std::optional<QString> note;
    double at = 0; // milliseconds since 1970, with fraction

    friend bool operator==(const Request&, const Request&) = default;
};

// "~/.corvantis-mcp-outbox.json". Every operation takes another file in `file` when given.
QString path();

// Appends the request under the file's lock. A file that exists but cannot be read, or is not
// a JSON array, holds requests nobody can see yet; it is left alone and `failed` comes back,
// so nothing pending is ever overwritten. Elements this version cannot read are kept as they
// are. `busy` when another writer kept the lock through the wait: nothing was queued.
SharedFile::Update queue(const Request& request, const QString& file = {}, int waitMs = SharedFile::Lock::defaultWaitMs);
// The readable requests in file order; a bad element is skipped, never the whole list.
QList<Request> pending(const QString& file = {});
// Removes every request with this id under the file's lock; the file goes when nothing is
// left in it. Anything but `done` leaves the request in the file: the caller tries again.
SharedFile::Update resolve(const QUuid& id, const QString& file = {},
                           int waitMs = SharedFile::Lock::defaultWaitMs);

namespace PeerCache {

struct Peer {
    QString id;
    QString name;

    friend bool operator==(const Peer&, const Peer&) = default;
};

// "~/.corvantis-peers.json".
QString path();
void write(const QList<Peer>& peers, const QString& file = {});
// Empty when the file is missing or not an array of peers.
QList<Peer> read(const QString& file = {});

} // namespace PeerCache
} // namespace corvantis::AgentOutbox
