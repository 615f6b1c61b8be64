#pragma once

#include "coworkers/HandoffRecords.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

// The JSON of the service's co-worker endpoints: the replies the app reads and the three
// bodies it writes. Replies use snake_case keys; members the app does not know are ignored; a
// required member that is missing, null or of the wrong type makes the reply count as none.
// Reading is stricter than Qt's JSON reader: a raw control character inside a string, or an
// integer that a signed 64-bit value cannot hold, is refused rather than read as text or 0.
namespace corvantis {

// One linked co-worker.
struct PeerAccount {
    QString id;
    std::optional<QString> name;
    std::optional<QString> linkedAt;

    // The name to show: `name` as received unless it is absent or only blanks (spaces and tabs;
    // a line break counts as content), then "coworker".
    QString shownName() const;
    friend bool operator==(const PeerAccount&, const PeerAccount&) = default;
};

struct PeersResponse {
    QString code;
    QList<PeerAccount> peers;
    friend bool operator==(const PeersResponse&, const PeersResponse&) = default;
};

struct CodeResponse {
    QString code;
    friend bool operator==(const CodeResponse&, const CodeResponse&) = default;
};

struct HandoffPayload {
    QString title;
    std::optional<QString> project;
    std::optional<qint64> effortMinutes;
    std::optional<qint64> priority;
    std::optional<QString> note;
    friend bool operator==(const HandoffPayload&, const HandoffPayload&) = default;
};

// One row of the hand-off feed, and the reply to a send. `origin` and `status` stay words: a
// row with a word this version does not know still reads (the feed skips it).
struct HandoffRow {
    QUuid id;
    QString fromUser;
    QString toUser;
    std::optional<QString> fromName;
    std::optional<QString> toName;
    HandoffPayload payload;
    QString origin;
    QString status;
    qint64 seq = 0;
    friend bool operator==(const HandoffRow&, const HandoffRow&) = default;
};

// One page of the feed. `rows` are the rows that read; a row that does not read is left out on
// its own instead of spoiling the page (and with it every later poll), and its position is kept
// in `unreadableSeqs` when that much of it could be read, so the cursor still passes it.
// `rowCount` counts every row of the page, read or not, for the full-page rule.
struct HandoffFeedPage {
    QList<HandoffRow> rows;
    QList<qint64> unreadableSeqs;
    qint64 seq = 0;
    int rowCount = 0;
    friend bool operator==(const HandoffFeedPage&, const HandoffFeedPage&) = default;
};

namespace CollabWire {

std::optional<PeersResponse> readPeers(const QByteArray& body);
std::optional<CodeResponse> readCode(const QByteArray& body);
std::optional<HandoffRow> readRow(const QByteArray& body);
// Nothing when the page itself is unusable: not an object, no "handoffs" array, no top-level
// "seq".
std::optional<HandoffFeedPage> readFeed(const QByteArray& body);

// {"id": upper-case id, "origin": word, "payload": {...}} with absent members left out; the
// sender's name is never sent.
QByteArray sendBody(const SharedTask& task, TaskOrigin origin);
QByteArray linkBody(const QString& code);
QByteArray statusBody(TaskStatus status);

} // namespace CollabWire
} // namespace corvantis
