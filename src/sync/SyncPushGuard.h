#pragma once

#include <QHash>
#include <QSet>
#include <QString>

namespace corvantis {

// Stops a document whose pushes the service keeps accepting with the same content under a
// rising revision: something is echoing it, and pushing again would loop for ever. Held in
// memory for the engine's life, keyed by state key.
struct SyncPushGuard {
    struct Success {
        QString hash;     // of the accepted content
        qint64 rev = 0;   // the revision the service gave it
        int repeats = 0;  // how often in a row the same content was accepted again
        friend bool operator==(const Success&, const Success&) = default;
    };

    QHash<QString, Success> successes;
    QSet<QString> stopped;

    // Records an accepted push; true exactly when this call stopped the key (the fourth
    // acceptance in a row of the same content, each under a higher revision).
    bool accepted(const QString& scope, const QString& content, qint64 rev);

    friend bool operator==(const SyncPushGuard&, const SyncPushGuard&) = default;
};

} // namespace corvantis
