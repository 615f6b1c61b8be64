#pragma once

#include "sync/DocSync.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace corvantis {

// The merge base of every synced document: the text both sides last agreed on, with the block
// ids it had, one JSON file per document in "sync-bases" beside sync-state.json. A base counts
// only while its text still hashes to the baseHash the agreement recorded. The files hold
// whole documents, so they are private to the user: 0600 files in a 0700 folder.
struct SyncBaseStore {
    QString directory; // the folder that holds sync-state.json

    // The store in the app's support folder, where sync-state.json lives.
    static SyncBaseStore inSupportFolder();

    struct Read {
        QString content;                // empty when there is no valid base
        std::optional<QStringList> ids; // none when there is no valid base or none were stored
        bool lost = false;              // a base was recorded but is missing, damaged or changed
        friend bool operator==(const Read&, const Read&) = default;
    };

    // <directory>/sync-bases/<hash of the state key>.json: any key maps to one flat name.
    QString fileFor(const QString& scope) const;

    Read read(const QString& scope, const std::optional<DocSync::DocState>& state) const;
    // Stores the base atomically and answers the hash to record as the state's baseHash; none
    // (logged) when it could not be stored, leaving any earlier file as it was.
    std::optional<QString> write(const QString& scope, const QString& content,
                                 const std::optional<QStringList>& ids) const;
    // Deletes the scope's base; true when none is left.
    bool remove(const QString& scope) const;

    // A base whose agreement was cleared (a sign-out keeps them), read without the hash check
    // of a recorded agreement; none when there is no such file or it does not decode.
    std::optional<Read> readKept(const QString& scope) const;
    // The bases belong to one account at a time: when `userId` is not the account they were
    // kept for, every base no agreement in `agreedScopes` names is deleted. Signing out and
    // back in to the same account keeps them, so the first merge back has its base.
    void keepFor(const QString& userId, const QSet<QString>& agreedScopes) const;

private:
    std::optional<Read> readFile(const QString& scope) const;
};

} // namespace corvantis
