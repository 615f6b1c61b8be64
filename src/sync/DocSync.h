#pragma once

#include "sync/BlockMerge.h"
#include "util/DocSyncHash.h"

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The per-document rules every part of document sync applies: which documents sync and in
// which order, what is remembered of the last agreement, what a document needs in a cycle,
// the base-less merges and the check that a merge reads back as it was assembled.
namespace corvantis::DocSync {

// The synced documents, in the order a cycle visits them.
const QStringList& names();

// What this device last agreed with the server for one document; stored in sync-state.json.
struct DocState {
    qint64 rev = 0;
    QString lastSyncedHash;
    std::optional<QString> baseHash; // hash of the stored merge base

    // {"rev", "lastSyncedHash", "baseHash" (left out when absent)}
    QJsonObject toJson() const;
    // None when "rev" is not an integer or "lastSyncedHash" not a string, or a present
    // "baseHash" is not a string.
    static std::optional<DocState> fromJson(const QJsonObject& o);

    friend bool operator==(const DocState&, const DocState&) = default;
};

struct AgreedRevs {
    qint64 todos = 0;
    qint64 memory = 0;
    friend bool operator==(const AgreedRevs&, const AgreedRevs&) = default;
};

enum class Action { inStep, push, adopt, merge };

Action plan(const std::optional<QString>& localContent, const std::optional<DocState>& state,
            std::optional<qint64> serverRev);

// The base-less merge, by document: the unions for todos.md, done.md, learned.md and
// ideas.md, the server's text for briefing.md, the heavier version for anything else. With
// the base (the last agreed text) the task and done-log unions keep what either side deleted
// deleted. Texts that are equal merge to that text, byte for byte. Never carries blocks;
// `overrides` lists what was set aside, `overridden` the local part of it.
BlockMerge::Result merge(const QString& name, const QString& local, const QString& server,
                         const QString& base = {});

// The revisions of todos.md and memory.md both sides agree on, read only while both files
// still hold their agreed text (memory.md is read only after todos.md matched).
std::optional<AgreedRevs> agreedRevs(const QHash<QString, DocState>& states,
                                     const std::function<QString(const QString&)>& scope,
                                     const std::function<std::optional<QString>(const QString&)>& read);

// Whether the merged text, cut again the way a later reading cuts it, gives back the result's
// blocks in order: the same lines as written (blank lines and trailing spaces and tabs aside;
// a line break's CR counts) and the same day. A result without blocks verifies.
bool verifies(const QString& name, const BlockMerge::Result& result);

} // namespace corvantis::DocSync
